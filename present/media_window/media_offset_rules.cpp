/*
 * Implements the offset adjuster's rules that need no window: a press-and-hold schedule, the
 * nudges of a frame, the frame step and its hint, the group's offset line, and the panel's first
 * place and how it is kept inside the window. A caller keeps one NudgeHold across frames and calls
 * due_repeats each frame with the held amount. It then hands that count, with any click, to
 * collect_nudges. The repeated flag becomes true once a repeat has fired for the current hold.
 */
#include "present/media_window/media_offset_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "present/media_window/media_bar_state.h"

namespace present {

std::uint32_t NudgeHold::due_repeats(std::optional<double> held, SteadyInstant now) {
  if (!held) {
    next_repeat.reset();
    return 0;
  }
  // A new press, or a different held amount, restarts the schedule with the first repeat 400 ms
  // later; because the comparison is negated, a NaN amount counts as changed on every frame.
  if (!next_repeat || !(*held == held_seconds)) {
    next_repeat = now + kNudgeRepeatDelay;
    held_seconds = *held;
    repeated = false;
  }
  std::uint32_t count = 0;
  // Example: a hold restarted at t and checked at t+600 ms has repeats due at t+400, t+480 and
  // t+560, so the count is 3 and the next one is due at t+640.
  while (now >= *next_repeat && count < kMostRepeatsPerFrame) {
    *next_repeat += kNudgeRepeatInterval;
    ++count;
  }
  // After four repeats in one frame with more still due, the schedule jumps to one interval past
  // now, so the backlog is dropped rather than spread over later frames.
  if (count == kMostRepeatsPerFrame && now >= *next_repeat) next_repeat = now + kNudgeRepeatInterval;
  if (count > 0) repeated = true;
  return count;
}

std::vector<double> collect_nudges(std::optional<double> clicked, bool suppress_click, std::optional<double> held,
                                   std::uint32_t repeats) {
  std::vector<double> nudges;
  if (clicked && !suppress_click) nudges.push_back(*clicked);
  // Inserts the held amount once per due repeat; zero repeats add nothing.
  if (held) nudges.insert(nudges.end(), repeats, *held);
  return nudges;
}

namespace {
bool usable_rate(double fps) { return std::isfinite(fps) && fps >= 1; }
}  // namespace

// 0.04 s is one frame at 25 fps; a rate below 1 or not finite falls back to it.
double frame_step(double fps) { return usable_rate(fps) ? 1 / fps : 0.04; }

std::string frame_step_hint(double fps) {
  if (!usable_rate(fps)) {
    return fmt::format("One frame = {:.4f} s. This source declares no usable frame rate, so 25 fps is assumed.", 0.04);
  }
  return fmt::format("One frame = {:.4f} s, at {} fps.", 1 / fps, offset_field_text(fps));
}

std::string group_offset_line(const std::vector<double>& offsets) {
  if (offsets.empty()) return "Offset: none";
  std::optional<double> low;
  std::optional<double> high;
  for (double value : offsets) {
    // NaN offsets are skipped; when every value is NaN, low stays empty and the line reads "none",
    // as for an empty list.
    if (std::isnan(value)) continue;
    low = low ? std::min(*low, value) : value;
    high = high ? std::max(*high, value) : value;
  }
  if (!low) return "Offset: none";
  // Equal bounds give the single form, e.g. {1.5, 1.5} gives "Offset: +1.500 s", while {-2, 0.25}
  // gives the mixed form.
  if (*low == *high) return fmt::format("Offset: {:+.3f} s", *low);
  return fmt::format("Offset: mixed, {:+.3f} s to {:+.3f} s", *low, *high);
}

std::string offset_scope_line(bool group_of_document, bool all_assets, const std::optional<std::string>& clip_name,
                              std::string_view group_label) {
  if (!group_of_document) return "This pane is not one of the document's media groups.";
  if (all_assets || !clip_name) return fmt::format("Moves every asset in “{}”.", group_label);
  return fmt::format("Moves “{}” alone, not the rest of “{}”.", *clip_name, group_label);
}

std::string offset_scope_checkbox_label(const std::optional<std::string>& clip_name) {
  if (!clip_name) return "Adjust offset for all assets in group";
  return fmt::format("Adjust offset for all assets in group (else just {})", *clip_name);
}

PanelAnchor offset_panel_anchor(const PanelBox& area, float height) {
  const float centre = area.x + area.width * 0.5f;
  const float bottom = area.y + area.height - 8.0f;
  // Example: an area at y 0 and 300 high and a 200-high panel give bottom 292, and 292 − 200 ≥ 0,
  // so pivot 1 at 292; a 295-high panel would not clear the top and hangs from y 0 with pivot 0.
  if (bottom - height >= area.y) return {centre, bottom, 1.0f};
  return {centre, area.y, 0.0f};
}

namespace {

struct AxisPlace {
  float at;
  float pivot;
};

// One axis: the panel spans [at - size * pivot, that + size]; the near edge wins over the far.
AxisPlace keep_inside(AxisPlace place, float size, float low, float extent) {
  // The far edge is checked before the near edge, so for a panel larger than the bounds the second
  // assignment wins and it starts at low. Example: low 0, extent 100, size 50, at 120 with pivot 1
  // reaches 120, past 100, so it becomes 100 with pivot 1.
  if (place.at - size * place.pivot + size > low + extent) place = {low + extent, 1.0f};
  if (place.at - size * place.pivot < low) place = {low, 0.0f};
  return place;
}

}  // namespace

PanelAnchor keep_panel_inside(const PanelAnchor& at, float width, float height, const PanelBox& bounds) {
  const AxisPlace x = keep_inside({at.x, at.pivot_x}, width, bounds.x, bounds.width);
  const AxisPlace y = keep_inside({at.y, at.pivot_y}, height, bounds.y, bounds.height);
  // PanelAnchor's member order is x, y, pivot_y, pivot_x, hence the y pivot before the x pivot.
  return {x.at, y.at, y.pivot, x.pivot};
}

bool panel_size_settled(float width, float height, float placed_width, float placed_height) {
  // Uses the distance between the two sizes, so a half-point change in both width and height
  // (about 0.71) already counts as unsettled.
  return std::hypot(width - placed_width, height - placed_height) <= 0.5f;
}

}  // namespace present
