/*
 * Draws the ⚙ view menu of a pane as sections separated by lines, each only when the context
 * carries its input. The exception is the metric set section, which pane_view_menu draws every
 * time. Each choice appends its action with append_and_close. The context's pointers come from the
 * header's input, and its window_editor may be empty when the header shows the window badges
 * itself.
 */
#include "tavio/app/panes/pane_view_menu.h"

#include <imgui.h>

#include <array>
#include <string>

#include <fmt/format.h>

#include "present/layout/view_values.h"
#include "present/panes/pane_header_layout.h"
#include "tavio/app/panes/header_badges.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

using present::MapMode;

void section_label(const char* text, const platform::GuiFonts* fonts) {
  FontScope font(fonts, 11.0f);
  traced_label(text);
}

void overlay_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  // Called only when show_overlay is present, so the dereference holds.
  bool on = *menu.input->show_overlay;
  if (traced_checkbox("Show metric overlay", &on)) append_and_close(actions, action::SetShowOverlay{menu.pane, on});
  item_hover_text(true,
                  "Draw the selected boats' metrics over this map. The pane's metric selection is kept either way.");
}

void metric_set_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  // Panes without an overlay toggle always show their metrics.
  const bool on_screen = menu.input->show_overlay.value_or(true);
  ImGui::BeginDisabled(!on_screen);
  const struct {
    const char* text;
    std::uint8_t which;
  } buttons[] = {{"Edit before-gun metrics", 0}, {"Edit after-gun metrics", 1}};
  for (const auto& button : buttons) {
    // Button 1 is in force when after_gun is set, and button 0 when it is not. The "showing now"
    // note marks it only while the overlay is on screen.
    const bool in_force = (button.which == 1) == menu.input->after_gun;
    const std::string label =
        on_screen && in_force ? fmt::format("{} — showing now", button.text) : std::string(button.text);
    if (traced_button(label.c_str())) append_and_close(actions, action::EditPaneMetrics{menu.pane, button.which});
    // Only the disabled hover is given, explaining why the buttons are greyed out.
    item_hover_text(on_screen, {}, "Turn the metric overlay on to choose what it shows.");
  }
  ImGui::EndDisabled();
}

void fit_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  ImGui::Separator();
  section_label("Picture fit", menu.fonts);
  // The current fit ticks one of the two items.
  const present::PaneFit fit = *menu.input->fit;
  if (traced_check_item("Fit (whole frame)", fit == present::PaneFit::Fit)) {
    append_and_close(actions, action::SetPaneFit{menu.pane, present::PaneFit::Fit});
  }
  if (traced_check_item("Fill (crop to pane)", fit == present::PaneFit::Fill)) {
    append_and_close(actions, action::SetPaneFit{menu.pane, present::PaneFit::Fill});
  }
}

void rotation_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  ImGui::Separator();
  // For example, 90 reads "Rotation: 90° clockwise", and 0 reads "Rotation: none".
  const std::uint32_t rotation = *menu.input->rotation;
  const std::string label = rotation != 0 ? fmt::format("Rotation: {}° clockwise", rotation) : "Rotation: none";
  section_label(label.c_str(), menu.fonts);
  const struct {
    const char* text;
    const char* key;
    std::int32_t degrees;
  } buttons[] = {{"Rotate Left", "L", -90}, {"Rotate Right", "R", 90}, {"Rotate 180°", "F", 180}};
  for (const auto& button : buttons) {
    // Each item carries its key hint and appends a rotation of -90, 90 or 180 degrees.
    if (traced_menu_item(button.text, button.key)) append_and_close(actions, action::RotateMedia{menu.pane, button.degrees});
  }
}

void tracking_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  ImGui::Separator();
  section_label("Map tracking", menu.fonts);
  // The tracking is compared by its numeric value with follow 0, 1 and 2, the same numbers sent in
  // SetMapFollow.
  const auto tracking = static_cast<std::uint8_t>(*menu.input->tracking);
  const struct {
    const char* text;
    std::uint8_t follow;
    const char* hover;
  } items[] = {{"Track boats and course", 0, ""},
               {"Track boats only", 1, ""},
               {"Free view (no tracking)", 2, "Pan and zoom freely. Double-clicking the map tracks again."}};
  for (const auto& item : items) {
    if (traced_check_item(item.text, tracking == item.follow)) {
      append_and_close(actions, action::SetMapFollow{menu.pane, item.follow});
    }
    item_hover_text(true, item.hover);
  }
}

void colouring_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  const present::MapColouringChoices& colouring = *menu.colouring;
  ImGui::Separator();
  section_label("Track colour", menu.fonts);
  const struct {
    const char* text;
    MapMode mode;
  } modes[] = {{"Plain tails", MapMode::Tails},
               {"Performance (metric)", MapMode::Perf},
               {"Performance + wind angle", MapMode::Wind},
               {"Tactical (wind shifts)", MapMode::Tactical}};
  for (const auto& item : modes) {
    // A mode with an unavailability reason is drawn disabled, and the reason becomes its hover.
    const std::optional<std::string>& reason = colouring.reason(item.mode);
    ImGui::BeginDisabled(reason.has_value());
    if (traced_check_item(item.text, colouring.mode == item.mode)) {
      append_and_close(actions, action::SetMapMode{menu.pane, item.mode});
    }
    item_hover_text(!reason, {}, reason.value_or(""));
    ImGui::EndDisabled();
  }
  // Plain tails, or a current mode that is unavailable, gets no sub-choices and no track range
  // section.
  if (colouring.mode == MapMode::Tails || colouring.reason(colouring.mode)) return;
  if (colouring.mode == MapMode::Tactical) {
    section_label("Shift colouring", menu.fonts);
    const struct {
      const char* text;
      present::MapColorMode value;
      const char* hover;
    } items[] = {{"Port / starboard", present::MapColorMode::PortStbd,
                  "The raw wind shift against the mean. One tack reads green and the other red."},
                 {"Lifts and headers", present::MapColorMode::Lifts,
                  "The shift signed by tack and point of sail, so green always means lifted. Needs TWA."}};
    for (const auto& item : items) {
      if (traced_check_item(item.text, colouring.colour == item.value)) {
        append_and_close(actions, action::SetMapColorMode{menu.pane, item.value});
      }
      item_hover_text(true, item.hover);
    }
  } else {
    section_label("Colour metric", menu.fonts);
    // The static_assert ties the channel list's length to the enum's word count. Index k is then
    // used directly as the metric's value.
    const auto& words = present::EnumWords<present::PerformanceMetric>::words;
    static constexpr std::array<const char*, 7> kChannels = {"VMGPercOfTarget", "BoatSpeedPercOfTarget",
                                                             "BoatSpeedPercOfPolar", "BoatSpeed", "SOG", "VMG", "VMC"};
    static_assert(kChannels.size() == words.size());
    for (std::size_t k = 0; k < kChannels.size(); ++k) {
      const auto metric = static_cast<present::PerformanceMetric>(k);
      // A metric the primary boat lacks is disabled, and its hover names the missing channel.
      const bool available = colouring.metric_available[k];
      ImGui::BeginDisabled(!available);
      if (traced_check_item(kChannels[k], colouring.metric == metric)) {
        append_and_close(actions, action::SetMapMetric{menu.pane, metric});
      }
      item_hover_text(available, {},
                      fmt::format("The primary boat has no {} channel in this document.", kChannels[k]));
      ImGui::EndDisabled();
    }
    const char* chosen = kChannels[static_cast<std::size_t>(colouring.metric)];
    // When the document colours by a different performance channel than the chosen metric's name,
    // a small note says which one is used.
    if (colouring.performance_channel && *colouring.performance_channel != chosen) {
      FontScope font(menu.fonts, 10.0f);
      const std::string note = fmt::format("using {} on this document", *colouring.performance_channel);
      ImGui::TextDisabled("%s", note.c_str());
      note_item(note);
    }
  }
  // track_range_window keeps its `which` even when the header shows the window badge, so the range
  // stays offered here.
  if (menu.track_range_window.which) {
    section_label("Track range", menu.fonts);
    track_range_choices(menu.pane, colouring.range, menu.track_range_window.before, menu.track_range_window.after,
                        actions);
  }
}

void chart_line_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  ImGui::Separator();
  section_label("Chart line", menu.fonts);
  if (const auto& line = menu.input->chart_line) {
    // Raw samples can only be drawn under a damped line. For any other sampling the checkbox is
    // disabled, and the hover names the sampling in use.
    const bool damped = std::holds_alternative<present::ValueSampling::Damped>(line->sampling.mode);
    bool raw = line->raw;
    ImGui::BeginDisabled(!damped);
    if (traced_checkbox("Also show the raw samples", &raw)) append_and_close(actions, action::SetChartRaw{menu.pane, raw});
    item_hover_text(damped,
                    "Draw the recorded samples faintly under the damped line, so a smoothed chart does not pass for "
                    "the data",
                    fmt::format("Value sampling is “{}”, so the chart line already IS the recorded samples — there "
                                "is no second line to draw under it.\nChoose Damped in Settings to smooth the line.",
                                line->sampling.label()));
    ImGui::EndDisabled();
  }
  // The average toggle appears on its own, independent of chart_line.
  if (const auto& avg = menu.input->chart_avg) {
    bool on = *avg;
    if (traced_checkbox("Always show average line(s)", &on)) append_and_close(actions, action::SetChartAvg{menu.pane, on});
    item_hover_text(true,
                    "Keep each boat's dashed average over the chart window on screen, with the axis labelled to the "
                    "data's own min, average and max. Without it they appear while the pointer is over a chart.");
  }
}

void bearing_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  ImGui::Separator();
  // The section heading shows the bearing currently in force.
  const std::string label = "Map bearing:  " + present::format_bearing_label(menu.bearing->bearing_in_force);
  section_label(label.c_str(), menu.fonts);
  map_bearing_choices(menu.pane, *menu.bearing, actions);
}

void window_section(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  ImGui::Separator();
  const present::PaneTimeWindow& window = menu.window_editor;
  // The heading depends on the window kind: a map tail reads as track length, otherwise as the
  // chart window.
  section_label(*window.which == present::TimeWindowKind::MapTail ? "Track length" : "Chart window", menu.fonts);
  const struct {
    const char* side_name;
    double secs;
  } sides[] = {{"Before", window.before}, {"After", window.after}};
  // Each side is a submenu whose label shows its current length, with the editor for that side
  // inside.
  for (int side = 0; side < 2; ++side) {
    const std::string label = fmt::format("{}:  {}", sides[side].side_name,
                                          present::format_window_length(sides[side].secs));
    const bool open = ImGui::BeginMenu(label.c_str());
    note_item(label);
    if (open) {
      time_window_editor(menu.pane, window, side, menu.fonts, actions);
      ImGui::EndMenu();
    }
  }
}

}  // namespace

void pane_view_menu(const PaneViewMenuContext& menu, std::vector<Action>& actions) {
  // menu.input must be set; overlay, metric, fit, rotation, tracking and chart sections read it
  // unconditionally.
  const PaneViewMenuInput& input = *menu.input;
  if (input.show_overlay) overlay_section(menu, actions);
  metric_set_section(menu, actions);
  if (input.fit) fit_section(menu, actions);
  if (input.rotation) rotation_section(menu, actions);
  if (input.tracking) tracking_section(menu, actions);
  if (menu.colouring) colouring_section(menu, actions);
  if (input.chart_line || input.chart_avg) chart_line_section(menu, actions);
  if (menu.bearing) bearing_section(menu, actions);
  // Skipped when the header already shows the window badges and cleared window_editor.
  if (menu.window_editor.which) window_section(menu, actions);
}

}  // namespace tavio
