/*
 * Builds the transport bar's texts and its width plan, measuring through a TextMeasurer so the
 * plan can be worked out apart from drawing. plan_transport sums the widths the bar needs and
 * drops optional parts in a fixed order until it fits. boat_slot_label and truncate_to_width then
 * shorten names to the slot width the plan chose. The remaining functions turn FrameStatistics and
 * FrameBudget into the badge label, its hover summary, and the per-pane and per-source readout
 * lines.
 */
#include "tavio/app/chrome/transport_texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/number_text.h"
#include "base/time/utc.h"
#include "base/utf8.h"

namespace tavio {
namespace {

constexpr std::string_view kEllipsis = "…";
// The smallest width a squeezed slot gets, even when the slots together then exceed the space
// available.
constexpr float kLeastSlotWidth = 56.0f;
// A label shows at most this many code points, more than any slot has room for: a name hundreds
// of MB long is then neither measured nor copied whole on every frame.
constexpr std::size_t kMostShownCodePoints = 1024;

// The byte length of the first `count` code points of valid UTF-8 `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t count) { return base::utf8_head(text, count).size(); }

// The part of a label that may be shown: its first kMostShownCodePoints code points.
std::string_view shown_head(std::string_view text) { return text.substr(0, prefix_bytes(text, kMostShownCodePoints)); }

// The number of code points of valid UTF-8 `text`, counted in place.
std::size_t code_point_count(std::string_view text) {
  // Counts bytes that are not UTF-8 continuation bytes (10xxxxxx): "é", stored as C3 A9, counts as
  // one.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

std::string audio_mix_summary(const std::vector<AudioGroupChoice>& groups) {
  // Gives "none" with no groups and "off" when none is audible. One or two heard groups are named,
  // joined by ", "; three or more give the count, such as "3".
  if (groups.empty()) return "none";
  std::vector<std::string> heard;
  for (const AudioGroupChoice& group : groups) {
    if (group.audible) heard.push_back(group.name);
  }
  if (heard.empty()) return "off";
  if (heard.size() <= 2) return fmt::format("{}", fmt::join(heard, ", "));
  return std::to_string(heard.size());
}

// The button uses fixed_number with 2 decimals, while menu items use plain_number.
std::string rate_button_text(double rate) { return base::fixed_number(rate, 2) + "×"; }
std::string rate_item_text(double rate) { return base::plain_number(rate) + "×"; }
// The tolerance lets a rate that has been through arithmetic still tick its menu item.
bool rate_item_ticked(double current, double item) { return std::fabs(current - item) < 1e-6; }

std::string frame_rate_range_label(const FrameStatistics& statistics) {
  double lo = statistics.ui_fps;
  double hi = statistics.ui_fps;
  // The range always includes ui_fps; only while playing do sources widen it, skipping those with
  // no rate or NaN. With ui 60 and sources at 24 and 30, the label is "24–60 fps".
  if (statistics.playing) {
    for (const SourceRate& source : statistics.sources) {
      if (!source.presented_fps || std::isnan(*source.presented_fps)) continue;
      lo = std::min(lo, *source.presented_fps);
      hi = std::max(hi, *source.presented_fps);
    }
  }
  const std::string low = base::fixed_number(lo, 0);
  const std::string high = base::fixed_number(hi, 0);
  // The test compares formatted text, so two values that format alike show as one number.
  if (low == high) return low + " fps";
  return low + "–" + high + " fps";
}

std::string performance_summary_text(const FrameStatistics& statistics) {
  const std::string first = fmt::format("UI {} fps in this window", base::fixed_number(statistics.ui_fps, 1));
  if (statistics.playing) {
    const SourceRate* slowest = nullptr;
    for (const SourceRate& source : statistics.sources) {
      if (source.presented_fps && (slowest == nullptr || *source.presented_fps < *slowest->presented_fps)) {
        slowest = &source;
      }
    }
    // The slowest source is named only when it presents fewer frames than the UI paints.
    if (slowest != nullptr && *slowest->presented_fps < statistics.ui_fps) {
      return fmt::format("{}\nSlowest video: {} at {} fps\nClick for detail", first, slowest->name,
                         base::fixed_number(*slowest->presented_fps, 1));
    }
  }
  return first + "\nClick for per-source and per-pane detail";
}

FrameBudget frame_budget(const FrameStatistics& statistics) {
  FrameBudget budget;
  if (statistics.refresh_known) {
    // For example, 60 Hz gives 1,000,000 / 60 = 16666.67, which rounds to 16667 µs.
    const double micros = std::round(1'000'000.0 / statistics.refresh_hz);
    // A rate of 0 or less, or not a number, gives the end of the range it falls towards.
    budget.micros = std::isnan(micros) ? 0u
                                       : static_cast<std::uint32_t>(std::clamp(micros, 0.0, 4'294'967'295.0));
    budget.hz = statistics.refresh_hz;
    // When the refresh rate is unknown, the budget keeps its default values.
    budget.source = "this window's display";
  }
  return budget;
}

std::string paint_reference_text(const FrameBudget& budget) {
  return fmt::format(
      "Worst single paint of the last second. The {} µs is one {} Hz frame ({}), shown as a reference — not this "
      "pane's share of it.",
      budget.micros, base::fixed_number(budget.hz, 0), budget.source);
}

ReadoutLine pane_paint_line(const PanePaint& pane, const FrameBudget& budget) {
  if (!pane.painted) return {pane.name + " — µs", "Not painted in the last second", true};
  // worst_paint_secs is converted to µs: 0.0042 s at a 60 Hz budget reads "name 4200/16667 µs".
  return {fmt::format("{} {}/{} µs", pane.name, base::fixed_number(pane.worst_paint_secs * 1'000'000.0, 0),
                      budget.micros),
          paint_reference_text(budget), false};
}

ReadoutLine source_rate_line(const SourceRate& source) {
  // A source with no presented rate is reported as parked.
  if (!source.presented_fps) return {source.name + " parked", "Not decoding — no pane shows this source", true};
  if (source.declared_fps) {
    return {fmt::format("{} {}/{} fps", source.name, base::fixed_number(*source.presented_fps, 1),
                        base::fixed_number(*source.declared_fps, 1)),
            "Frames presented per second, over the rate the file declares", false};
  }
  return {fmt::format("{} {} fps", source.name, base::fixed_number(*source.presented_fps, 1)),
          "Frames presented per second (file declares no rate)", false};
}

std::string truncate_to_width(const TextMeasurer& measurer, std::string_view text, FontChoice font,
                              float max_width) {
  const std::string_view head = shown_head(text);
  // The text is returned whole only if it lies within the head limit and fits the width.
  if (head.size() == text.size() && measurer.width(text, font) <= max_width) return std::string(text);
  // candidate(count) is the first count code points plus the ellipsis, and it is measured with the
  // ellipsis included.
  const auto candidate = [&](std::size_t count) { return std::string(text.substr(0, prefix_bytes(text, count))) + std::string(kEllipsis); };
  // The toolkit lays text out without kerning, so a longer prefix is never narrower: the
  // longest fitting prefix is found by halving instead of measuring every prefix.
  std::size_t fits = 0;
  // All of the head may still fit when the text goes on after it.
  std::size_t fails = code_point_count(head) + (head.size() < text.size() ? 1 : 0);
  // With fits 0 and fails 5 the first middle is 2, and each step halves the gap. The loop ends
  // when fails = fits + 1, which leaves fits as the longest prefix that fits.
  while (fails - fits > 1) {
    const std::size_t middle = fits + (fails - fits) / 2;
    if (measurer.width(candidate(middle), font) <= max_width) {
      fits = middle;
    } else {
      fails = middle;
    }
  }
  return candidate(fits);
}

const std::string& slot_name(const std::vector<BoatChoice>& boats, const std::string& key) {
  for (const BoatChoice& boat : boats) {
    // Returns a reference into boats, or the key itself when no boat matches, so an unknown key is
    // shown as the key.
    if (boat.key == key) return boat.name.str();
  }
  return key;
}

std::string boat_slot_label(const TextMeasurer& measurer, const std::string& name, const TransportPlan& plan,
                            const TransportSpacing& spacing) {
  if (!plan.squeeze) return name;
  // The room is the slot width less the padding on both sides and the popup allowance, and never
  // less than 8 points.
  const float room = std::max(plan.slot_width - (2 * spacing.padding + spacing.popup), 8.0f);
  return truncate_to_width(measurer, name, kBoatNameFont, room);
}

TransportPlan plan_transport(const TextMeasurer& measurer, const TransportSpacing& spacing, float available,
                             const WindowPassInputs& inputs) {
  const float s = spacing.item;
  const float p = spacing.padding;
  const float e = spacing.popup;
  const auto n = static_cast<float>(inputs.selection.size());
  float slots = 0;
  for (const std::string& key : inputs.selection) {
    // A name longer than a slot can show is measured by the part it shows.
    slots += measurer.width(shown_head(slot_name(inputs.boats, key)), kBoatNameFont) + 2 * p + e;
  }
  const std::string long_time = inputs.readout.value_or("");
  const std::string short_time = base::strip_date_prefix(long_time);
  const float short_width = measurer.width(short_time, kReadoutFont);
  const float glyph = std::max(measurer.width("▶", kTransportGlyphFont), measurer.width("⏸", kTransportGlyphFont));
  // fixed covers what is always shown at its shortest, including the time without its date, plus
  // spacing that grows with the slot count n.
  const float fixed = 4 * s + measurer.width("⛵", kTransportGlyphFont) + (measurer.width("+", kTransportGlyphFont) + 2 * p) +
                      short_width + (2 * p + glyph) + 18 + (n + 7) * s;
  // a, b, c and d are the extra widths of the audio summary, the badge, the rate button, and the
  // time's date part.
  const float a = measurer.width(audio_mix_summary(inputs.audio_groups), kTransportGlyphFont) + 4;
  const float b = measurer.width(frame_rate_range_label(inputs.statistics), kTransportGlyphFont) + 2 * p;
  const float c = measurer.width(rate_button_text(inputs.rate), kTransportGlyphFont) + 2 * p;
  const float d = measurer.width(long_time, kReadoutFont) - short_width;
  const float r = slots + fixed;

  TransportPlan plan;
  // Parts are dropped in this order: audio summary, badge, rate, long time, each check leaving out
  // the width just dropped. For example, if available is r + c + d + 5 and b exceeds 5, the
  // summary and badge go while the rate and long time stay.
  if (available >= r + a + b + c + d) return plan;
  plan.audio_summary = false;
  if (available >= r + b + c + d) return plan;
  plan.badge = false;
  if (available >= r + c + d) return plan;
  plan.rate = false;
  if (available >= r + d) return plan;
  plan.long_time = false;
  // Slots are squeezed only when their natural widths exceed what is left. With 3 boats and 150
  // left, max(150, 168) / 3 gives 56 each; m ≥ 1 avoids dividing by zero.
  if (slots > available - fixed) {
    const float m = std::max(n, 1.0f);
    const float width = std::max(available - fixed, kLeastSlotWidth * m) / m;
    // An infinite or NaN width leaves the slots unsqueezed.
    if (std::isfinite(width)) {
      plan.squeeze = true;
      plan.slot_width = width;
    }
  }
  return plan;
}

}  // namespace tavio
