#include "tavio/app/panes/pane_header_row.h"

#include <imgui.h>

#include <fmt/format.h>

#include "present/panes/pane_header_layout.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/widgets/speaker_icon.h"
#include "tavio/app/panes/header_badges.h"
#include "tavio/app/panes/media/media_header_controls.h"
#include "tavio/app/panes/pane_menus.h"
#include "tavio/app/widgets/traced_items.h"
#include "tavio/platform/vector_icons.h"

namespace tavio {
namespace {

constexpr float kIconTextSize = 12.0f;
constexpr float kSmallTextSize = 11.0f;

std::optional<std::string> media_key_of(const present::PaneContent& content) {
  if (content.is_media()) return content.media();
  return std::nullopt;
}

// Rows lay out left to right only: the right-hand buttons are placed by measuring from the
// row's right edge.
class RightToLeft {
 public:
  RightToLeft(const present::Rect& row) : row_(row), right_(row.x + row.width) {}

  // Puts the cursor where an item of this width ends at the current right edge.
  void place(float width, float height) {
    right_ -= width;
    ImGui::SetCursorScreenPos(ImVec2(right_, row_.y + (row_.height - height) * 0.5f));
    right_ -= ImGui::GetStyle().ItemSpacing.x;
  }

 private:
  present::Rect row_;
  float right_;
};

float text_button_width(const char* label) {
  return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

bool text_button(RightToLeft& row, const char* label, const char* hover) {
  row.place(text_button_width(label), ImGui::GetFrameHeight());
  const bool clicked = traced_button(label);
  item_hover_text(true, hover);
  return clicked;
}

constexpr const char* kLayoutMenuButton = "…##pane-layout";

// The x where the pane's own controls must end: left of the "…" menu button, or of the four
// layout buttons.
float controls_right_edge(const PaneHeaderInput& input, bool layout_menu) {
  FontScope font(input.fonts, kIconTextSize);
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float right = input.row_rect.x + input.row_rect.width;
  if (layout_menu) return right - text_button_width(kLayoutMenuButton) - spacing;
  return right - text_button_width("✖") - ImGui::GetFrameHeight() - text_button_width("⬌") - text_button_width("⬍") -
         4 * spacing;
}

// The layout buttons, or the "…" menu that holds them; with `media_items` the menu also holds
// a media pane's files button and "⬇", for which the row had no room.
void layout_controls(const PaneHeaderInput& input, bool layout_menu, bool media_items, std::vector<Action>& actions) {
  RightToLeft row(input.row_rect);
  FontScope font(input.fonts, kIconTextSize);
  if (layout_menu) {
    if (text_button(row, kLayoutMenuButton, "Split, move or close this pane")) ImGui::OpenPopup("pane-layout-menu");
    if (ImGui::BeginPopup("pane-layout-menu")) {
      pane_layout_menu(input.pane, media_key_of(input.content), actions);
      if (media_items) media_controls_menu_items(input.content.media(), input.export_state, actions);
      ImGui::EndPopup();
    }
    return;
  }
  if (text_button(row, "✖", "Close pane")) actions.push_back(action::ClosePane{input.pane});
  row.place(ImGui::GetFrameHeight(), ImGui::GetFrameHeight());
  const bool new_window = platform::vector_icon_button("##new-window", platform::kOverlapWindows);
  note_item("🗗");
  if (new_window) actions.push_back(action::NewWindow{media_key_of(input.content)});
  item_hover_text(true, "Open this view in a new window");
  if (text_button(row, "⬌", "Split left / right")) actions.push_back(action::SplitPane{input.pane, present::SplitDir::H});
  if (text_button(row, "⬍", "Split top / bottom")) actions.push_back(action::SplitPane{input.pane, present::SplitDir::V});
}

void kind_picker(const PaneHeaderInput& input, std::vector<Action>& actions) {
  FontScope font(input.fonts, kSmallTextSize);
  ImGui::SetNextItemWidth(130.0f);
  const bool open = ImGui::BeginCombo("##pane-picker", input.title.c_str());
  note_item("pane-picker");
  record_control("pane:showing:" + input.title);
  if (open) {
    static const std::vector<present::MediaRef> kNoMedia;
    pane_kind_menu(input.media_refs ? *input.media_refs : kNoMedia, input.content, input.pane, actions);
    ImGui::EndCombo();
  }
}

void map_zoom(const PaneHeaderInput& input, std::vector<Action>& actions) {
  FontScope font(input.fonts, kIconTextSize);
  ImGui::SameLine();
  if (traced_button("−")) actions.push_back(action::ZoomMap{input.pane, 0.5});
  item_hover_text(true, "Zoom out (or scroll / pinch on the map)");
  ImGui::SameLine();
  if (traced_button("+")) actions.push_back(action::ZoomMap{input.pane, 2.0});
  item_hover_text(true, "Zoom in (or scroll / pinch on the map)");
}

void window_badges(const PaneHeaderInput& input, std::vector<Action>& actions) {
  for (int side = 0; side < 2; ++side) {
    ImGui::SameLine();
    time_window_badge(input.pane, input.window, side, input.fonts, actions);
  }
}

void audible_toggle(const AudibleState& audible, std::vector<Action>& actions) {
  ImGui::SameLine();
  const bool clicked = speaker_toggle_button("##audible", audible.audible);
  note_item(audible.audible ? "speaker on" : "speaker off");
  if (clicked) actions.push_back(action::ToggleGroupAudible{audible.key});
  item_hover_text(true, audible.audible ? "Audible — click to mute this media group"
                                        : "Muted — click to make this media group audible");
}

void view360_buttons(const PaneHeaderInput& input, const present::HeaderView360& view, std::vector<Action>& actions) {
  FontScope font(input.fonts, kSmallTextSize);
  const std::string lens =
      view.partner_name ? fmt::format("\nFull sphere: second lens from {}", *view.partner_name) : std::string();
  ImGui::SameLine();
  const bool can_recentre = !view.view_is_default;
  ImGui::BeginDisabled(!can_recentre);
  if (traced_button(view.partner_name ? "360°+" : "360°")) actions.push_back(action::Recentre360{input.pane});
  item_hover_text(can_recentre, "Recentre the 360 view (or double-click the pane)" + lens,
                  "360 video — drag to look around, scroll to zoom" + lens);
  ImGui::EndDisabled();

  const std::string gravity =
      view.tilt_deg ? fmt::format("\nGravity is {:.0f}° off vertical right now", *view.tilt_deg) : std::string();
  const bool camera = view.levelling.horizon == datasource::kHorizonCamera;
  const bool can_level = view.levelling.fallback == datasource::kFallbackNone;
  ImGui::SameLine();
  ImGui::BeginDisabled(!can_level);
  if (traced_button(camera ? "⌖ camera" : "⌖ level")) {
    actions.push_back(action::SetPaneHorizon{input.pane, camera ? present::HorizonMode::Gravity
                                                                : present::HorizonMode::Camera});
  }
  const std::string enabled_hover =
      camera ? "Camera horizon: the view is tilted exactly as the camera was held.\nClick to level it from gravity." +
                   gravity
             : "Gravity horizon: the view is levelled from the camera's own gravity stream.\nClick for the camera's "
               "horizon." + gravity;
  item_hover_text(can_level, enabled_hover,
                  fmt::format("Camera horizon: {}.\nThe view is tilted exactly as the camera was held.{}",
                              datasource::levelling_unavailable_reason(view.levelling.fallback), gravity));
  ImGui::EndDisabled();
}

bool has_view_menu(present::PaneKind kind) {
  return kind == present::PaneKind::Media || kind == present::PaneKind::Map || kind == present::PaneKind::Chart ||
         kind == present::PaneKind::Number;
}

// The pane's own controls; true when the header has no room for a media pane's files button
// and "⬇", which are then left to the "…" menu.
bool pane_header_controls(const PaneHeaderInput& input, float right_edge, std::vector<Action>& actions) {
  kind_picker(input, actions);
  const float available = right_edge - (ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x);
  const bool is_map = input.content.kind() == present::PaneKind::Map;
  const present::HeaderBadgeSlots slots =
      present::header_badge_slots(available, input.bearing.has_value(), input.window.which.has_value(), is_map);

  // What the ⚙ menu shows itself because the header has no room for it.
  const present::BearingChoices* menu_bearing = input.bearing ? &*input.bearing : nullptr;
  if (slots.bearing) {
    ImGui::SameLine();
    map_bearing_badge(input.pane, *input.bearing, input.fonts, actions);
    menu_bearing = nullptr;
  }
  if (slots.map_zoom) map_zoom(input, actions);

  present::PaneTimeWindow menu_window = input.window;
  if (slots.window && input.window.which) {
    if (input.colouring && input.colouring->span_label) {
      ImGui::SameLine();
      track_range_badge(input.pane, *input.colouring->span_label, input.colouring->range, input.window, input.fonts,
                        actions);
    } else {
      window_badges(input, actions);
      menu_window.which.reset();
    }
  }

  if (input.audible) audible_toggle(*input.audible, actions);
  if (input.view360) view360_buttons(input, *input.view360, actions);

  if (has_view_menu(input.content.kind())) {
    FontScope font(input.fonts, kIconTextSize);
    ImGui::SameLine();
    if (traced_button("⚙")) ImGui::OpenPopup("pane-view-menu");
    item_hover_text(true, "Configure metrics and picture fit");
    if (ImGui::BeginPopup("pane-view-menu")) {
      PaneViewMenuContext menu;
      menu.pane = input.pane;
      menu.input = &input.view_menu;
      menu.colouring = input.colouring ? &*input.colouring : nullptr;
      menu.track_range_window = input.window;
      menu.window_editor = menu_window;
      menu.bearing = menu_bearing;
      menu.fonts = input.fonts;
      pane_view_menu(menu, actions);
      ImGui::EndPopup();
    }
  }
  if (input.fonts != nullptr && input.offset_toggle) {
    ImGui::SameLine();
    time_offset_toggle(*input.fonts, input.pane, input.title, input.offset_toggle->open, input.offset_toggle->enabled,
                       actions);
  }
  if (!input.content.is_media()) return false;
  ImGui::SameLine();
  const bool export_control = input.fonts != nullptr && input.export_state;
  const float room = right_edge - ImGui::GetCursorScreenPos().x;
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const bool fit =
      export_control
          ? present::controls_fit(room, {kMediaFilesIconWidth, media_export_control_width(*input.fonts)}, spacing)
          : present::controls_fit(room, {kMediaFilesIconWidth}, spacing);
  if (!fit) return true;
  media_files_button(input.pane, input.content.media(), actions);
  if (export_control) {
    ImGui::SameLine();
    media_export_control(*input.fonts, *input.export_state, input.content.media(), actions);
  }
  return false;
}

}  // namespace

void pane_header_row(const PaneHeaderInput& input, std::vector<Action>& actions) {
  ImGui::BeginDisabled(!input.active);
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, ImGui::GetStyle().ItemSpacing.y));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, 1.0f));
  // The pane's own controls take what is left, from the left edge, centred vertically; the
  // layout buttons follow at the right edge. A media pane's controls may take the room of the
  // layout buttons, which then fold into the "…" menu; its files button and "⬇" join that menu
  // when even that room is too little.
  const bool narrow = !present::layout_buttons_fit(input.row_rect.width);
  const float layout_edge = controls_right_edge(input, narrow);
  const float right_edge = input.content.is_media() ? controls_right_edge(input, true) : layout_edge;
  const present::Rect& row = input.row_rect;
  bool media_items = false;
  float used = 0;
  {
    ImGui::PushClipRect(rect_min(row), ImVec2(right_edge, row.y + row.height), true);
    FontScope font(input.fonts, kSmallTextSize);
    ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + (row.height - ImGui::GetFrameHeight()) * 0.5f));
    ImGui::BeginGroup();
    media_items = pane_header_controls(input, right_edge, actions);
    ImGui::EndGroup();
    used = ImGui::GetItemRectMax().x;
    ImGui::PopClipRect();
  }
  layout_controls(input, narrow || media_items || used > layout_edge, media_items, actions);

  ImGui::PopStyleVar(2);
  ImGui::EndDisabled();
}

}  // namespace tavio
