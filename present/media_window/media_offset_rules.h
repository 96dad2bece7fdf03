#pragma once
// The rules of the media offset adjuster that need no window: the press-and-hold schedule of
// its nudge buttons, the nudges a frame produces, the frame step and its hint, the group's
// offset line and where the panel is first placed, inside its window.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace present {

using SteadyInstant = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::milliseconds kNudgeRepeatDelay{400};
inline constexpr std::chrono::milliseconds kNudgeRepeatInterval{80};
inline constexpr std::uint32_t kMostRepeatsPerFrame = 4;

// The press-and-hold state of the nudge buttons.
struct NudgeHold {
  std::optional<SteadyInstant> next_repeat;  // none while no button is held
  double held_seconds = 0;
  bool repeated = false;

  // Advances the schedule to `now` with the amount of the button held (none: released) and
  // gives the number of repeats due: the first 400 ms after the press, then one every 80 ms,
  // at most four per frame (repeats that fell further behind are dropped).
  std::uint32_t due_repeats(std::optional<double> held, SteadyInstant now);

  bool operator==(const NudgeHold&) const = default;
};

// The nudges of one frame: the click (unless it ends a hold that already repeated), then the
// held amount once per due repeat.
std::vector<double> collect_nudges(std::optional<double> clicked, bool suppress_click, std::optional<double> held,
                                   std::uint32_t repeats);

// 1/fps for a finite rate of at least 1, else 0.04 s (25 fps assumed).
double frame_step(double fps);
std::string frame_step_hint(double fps);

// "Offset: +1.500 s", "Offset: mixed, -2.000 s to +0.250 s", "Offset: none" without assets;
// NaN values are left out.
std::string group_offset_line(const std::vector<double>& offsets);

// "Moves every asset in “{group}”." or "Moves “{clip}” alone, not the rest of “{group}”."
std::string offset_scope_line(bool group_of_document, bool all_assets, const std::optional<std::string>& clip_name,
                              std::string_view group_label);
std::string offset_scope_checkbox_label(const std::optional<std::string>& clip_name);

// The panel's first place: centred on the area, its bottom 8 points above the area's bottom,
// never above the area's top. Given as the point that a panel of any width and of the given
// height is put at by its share (`pivot`) of its own size: the horizontal centre on the area's,
// and its bottom edge (pivot 1) or, for a panel too tall for that, its top edge (pivot 0).
struct PanelBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};
struct PanelAnchor {
  float x = 0;
  float y = 0;
  float pivot_y = 0;
  float pivot_x = 0.5f;
  bool operator==(const PanelAnchor&) const = default;
};
PanelAnchor offset_panel_anchor(const PanelBox& area, float height);

// The same place moved inside `bounds` (the window below its menu bar) for a panel of the
// given size: a panel that would reach past an edge is put against that edge. Where the bounds
// are narrower than the panel its left edge stays on theirs, where lower its top (the title it
// is dragged by) stays on theirs. An edge is held by the pivot (0 or 1) rather than by the size,
// so that the panel stays against it at whatever size it takes in the pass that shows it.
PanelAnchor keep_panel_inside(const PanelAnchor& at, float width, float height, const PanelBox& bounds);

// Whether a measured size lies within half a point of the size the panel was placed with.
bool panel_size_settled(float width, float height, float placed_width, float placed_height);

}  // namespace present
