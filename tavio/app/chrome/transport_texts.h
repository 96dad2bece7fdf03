#pragma once
// The texts and the width plan of the transport bar, worked out without a GUI: the audio-mix
// summary, the rate texts, the frame-rate badge and its hover, the cut of a long boat name,
// and which optional parts fit a bar of a given width.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "tavio/app/core/frame_statistics.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/window_pass_inputs.h"

namespace tavio {

// The choices of the rate menu, in menu order.
inline constexpr std::array<double, 10> kPlaybackRates = {0.1, 0.25, 0.5, 1, 1.25, 1.5, 2, 3, 5, 10};

// "none" without groups, "off" when none is heard, the one or two heard names joined with ", ",
// else the number heard.
std::string audio_mix_summary(const std::vector<AudioGroupChoice>& groups);
// The rate button: two decimals and "×" (1.00×).
std::string rate_button_text(double rate);
// A rate menu item: the shortest decimal form and "×" (0.25×, 1×).
std::string rate_item_text(double rate);
bool rate_item_ticked(double current, double item);

// The badge: the GUI rate, widened while playing to the presented rates of the sources, as
// "lo–hi fps" or "n fps" when both round alike.
std::string frame_rate_range_label(const FrameStatistics& statistics);
// The badge's hover: the GUI rate and, while playing, the slowest video when it lags.
std::string performance_summary_text(const FrameStatistics& statistics);

// The frame budget of the display in microseconds, the rate it stands for and where it came from.
struct FrameBudget {
  std::uint32_t micros = 8333;
  double hz = 120;
  const char* source = "assumed, since the display did not report its rate";
};
FrameBudget frame_budget(const FrameStatistics& statistics);
std::string paint_reference_text(const FrameBudget& budget);
// One line of the popup per pane and per source, with its hover and whether it is dimmed.
struct ReadoutLine {
  std::string text;
  std::string hover;
  bool dimmed = false;
};
ReadoutLine pane_paint_line(const PanePaint& pane, const FrameBudget& budget);
ReadoutLine source_rate_line(const SourceRate& source);

// The longest prefix of `text` (whole code points) followed by "…" that fits `max_width`, or the
// whole text when it fits; "…" alone when no character fits. A text longer than 1,024 code points
// is never shown whole: at most its first 1,024 and "…".
std::string truncate_to_width(const TextMeasurer& measurer, std::string_view text, FontChoice font, float max_width);

// The fonts of the bar.
inline constexpr FontChoice kTransportGlyphFont = proportional(13.0f);
inline constexpr FontChoice kBoatNameFont = proportional(12.0f);
inline constexpr FontChoice kReadoutFont = monospace(12.0f);

// The toolkit's room: s between items, p between a button's edge and its label, e around a
// popup button's label.
struct TransportSpacing {
  float item = 8.0f;
  float padding = 4.0f;
  float popup = 0.0f;
};

struct TransportPlan {
  bool audio_summary = true;
  bool badge = true;
  bool rate = true;
  bool long_time = true;
  bool squeeze = false;
  float slot_width = 0;  // each slot's width while squeezing
};

// The name a selected key shows: its boat's name, else the key itself.
const std::string& slot_name(const std::vector<BoatChoice>& boats, const std::string& key);

// A boat slot's label: the whole name, or, while the plan squeezes the slots, the name cut to
// the slot's width less the button's room (at least 8 points).
std::string boat_slot_label(const TextMeasurer& measurer, const std::string& name, const TransportPlan& plan,
                            const TransportSpacing& spacing);

// Which parts of the bar fit `available` points: the audio summary goes first, then the badge,
// then the rate button, then the date of the time; only then are the boat slots squeezed,
// never below 56 points each.
TransportPlan plan_transport(const TextMeasurer& measurer, const TransportSpacing& spacing, float available,
                             const WindowPassInputs& inputs);

}  // namespace tavio
