/*
 * Draws one pane header's controls row with ImGui and reports each click by appending an action to
 * the caller's vector. own_controls lists the pane's optional controls and measures their widths.
 * plan_row adds the fixed widths of the picker and the layout buttons and hands them all to
 * present::plan_header_row. The resulting plan sets the picker's width, which badges show and how
 * many controls fit. The left group is drawn from the row's left edge. layout_controls then works
 * inward from the right edge: either the layout buttons, or a "…" popup holding the layout items,
 * the kind list and every control past the shown prefix. row_control and menu_control build the
 * 360 buttons from the same TextControl values, so a control reads and acts alike in the row and
 * in the menu.
 */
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

// Point sizes handed to FontScope: the icon buttons draw at 12, while the picker, its list and the
// 360 buttons draw at 11. Each width is measured under the same size it is drawn at.
constexpr float kIconTextSize = 12.0f;
constexpr float kSmallTextSize = 11.0f;
// The picker's preferred width; the plan may give it less, down to picker_least, or nothing.
constexpr float kKindPickerWidth = 130.0f;
// ImGui hides the "##" suffix, so the button shows "…" while its ID stays distinct.
// text_button_width measures only the visible part.
constexpr const char* kLayoutMenuButton = "…##pane-layout";
constexpr const char* kViewMenuButton = "⚙";
constexpr const char* kViewMenuItem = "⚙ View settings";
constexpr const char* kViewMenuHover = "Configure metrics and picture fit";

// Only a media pane has a key. NewWindow and the layout menu get std::nullopt for the other kinds.
std::optional<std::string> media_key_of(const present::PaneContent& content) {
  if (content.is_media()) return content.media();
  return std::nullopt;
}

// Rows lay out left to right only: the right-hand buttons are placed by measuring from the
// row's right edge.
class RightToLeft {
 public:
  // right_ starts at the row's right edge and only moves left as items are placed.
  RightToLeft(const present::Rect& row) : row_(row), right_(row.x + row.width) {}

  // Puts the cursor where an item of this width ends at the current right edge.
  void place(float width, float height) {
    // For example, with row.x 100 and width 300, right_ starts at 400. place(20, h) puts the item
    // at x 380. With the row's pushed 3-point spacing, right_ then becomes 377 for the next item.
    right_ -= width;
    // The item is centred vertically: a 20-high frame in a 30-high row sits 5 points below row.y.
    ImGui::SetCursorScreenPos(ImVec2(right_, row_.y + (row_.height - height) * 0.5f));
    right_ -= ImGui::GetStyle().ItemSpacing.x;
  }

 private:
  present::Rect row_;
  float right_;
};

// This matches ImGui's button width: the visible label (the third argument hides text after "##")
// plus the frame padding on both sides. Under the row's 4-point padding, a 10-point label gives
// 18.
float text_button_width(const char* label) {
  return ImGui::CalcTextSize(label, nullptr, true).x + ImGui::GetStyle().FramePadding.x * 2;
}

// Places the button first, so the next ImGui item is drawn at the measured spot. The hover text is
// shown as for an enabled item.
bool text_button(RightToLeft& row, const char* label, const char* hover) {
  row.place(text_button_width(label), ImGui::GetFrameHeight());
  const bool clicked = traced_button(label);
  item_hover_text(true, hover);
  return clicked;
}

// The pane's controls right of the kind picker and the badges, in drawing order: each is drawn
// in the row where it fits, else offered in the "…" menu.
enum class OwnControl { Audible, Recentre360, Horizon, ViewMenu, Offset, MediaFiles };

// The width is measured in own_controls. plan.controls_shown counts a prefix of the list these
// form, and the rest fold into the "…" menu.
struct RowControl {
  OwnControl control;
  float width;
};

// A text button of the 360-degree controls, drawn alike in the row and in the "…" menu.
struct TextControl {
  // Used both for drawing and, in own_controls, only to measure the label's width.
  std::string label;
  // While false the button is drawn disabled, shows disabled_hover instead of hover, and a click
  // appends nothing.
  bool enabled = false;
  std::string hover;
  std::string disabled_hover;
  Action action;
};

// The label gains a "+" when a partner lens exists, and the lens note is added to both hovers. The
// button is enabled only once the view has left its default, so the disabled hover explains how to
// move it.
TextControl recentre_control(PaneId pane, const present::HeaderView360& view) {
  const std::string lens =
      view.partner_name ? fmt::format("\nFull sphere: second lens from {}", *view.partner_name) : std::string();
  return {view.partner_name ? "360°+" : "360°", !view.view_is_default,
          "Recentre the 360 view (or double-click the pane)" + lens,
          "360 video — drag to look around, scroll to zoom" + lens, action::Recentre360{pane}};
}

// The label names the current horizon mode, and a click asks for the other one. The button is
// enabled only when fallback is kFallbackNone. Otherwise the disabled hover gives
// levelling_unavailable_reason for that fallback.
TextControl horizon_control(PaneId pane, const present::HeaderView360& view) {
  // The gravity note is appended only when a tilt reading is present.
  const std::string gravity =
      view.tilt_deg ? fmt::format("\nGravity is {:.0f}° off vertical right now", *view.tilt_deg) : std::string();
  const bool camera = view.levelling.horizon == datasource::kHorizonCamera;
  const std::string hover =
      camera ? "Camera horizon: the view is tilted exactly as the camera was held.\nClick to level it from gravity." +
                   gravity
             : "Gravity horizon: the view is levelled from the camera's own gravity stream.\nClick for the camera's "
               "horizon." + gravity;
  return {camera ? "⌖ camera" : "⌖ level", view.levelling.fallback == datasource::kFallbackNone, hover,
          fmt::format("Camera horizon: {}.\nThe view is tilted exactly as the camera was held.{}",
                      datasource::levelling_unavailable_reason(view.levelling.fallback), gravity),
          action::SetPaneHorizon{pane, camera ? present::HorizonMode::Gravity : present::HorizonMode::Camera}};
}

// A click appends the control's action, and in a menu closes the menu.
void text_control(const TextControl& control, bool in_menu, std::vector<Action>& actions) {
  // The disabled scope wraps the button and its hover, so a disabled control still shows its
  // disabled_hover.
  ImGui::BeginDisabled(!control.enabled);
  const bool clicked = traced_button(control.label.c_str());
  item_hover_text(control.enabled, control.hover, control.disabled_hover);
  ImGui::EndDisabled();
  // A click on a disabled button is dropped here as well, so no action is appended for it.
  if (!clicked || !control.enabled) return;
  if (in_menu) {
    append_and_close(actions, control.action);
  } else {
    actions.push_back(control.action);
  }
}

// Shared by the row's speaker toggle and the menu's check item.
std::string audible_hover(bool audible) {
  return audible ? "Audible — click to mute this media group" : "Muted — click to make this media group audible";
}

// Only these four kinds get a ⚙ button. For Comments panes the ViewMenu control is never listed.
bool has_view_menu(present::PaneKind kind) {
  return kind == present::PaneKind::Media || kind == present::PaneKind::Map || kind == present::PaneKind::Chart ||
         kind == present::PaneKind::Number;
}

// Each control is listed only when its input is present, so row_control and menu_control may
// dereference those optionals. The order follows OwnControl, and folding takes controls off the
// end. Each width is measured under the font size the control draws with.
std::vector<RowControl> own_controls(const PaneHeaderInput& input) {
  std::vector<RowControl> controls;
  // FontScope lives only for this call, so each label is measured at its own size.
  const auto text_width = [&](float size, const std::string& label) {
    FontScope font(input.fonts, size);
    return text_button_width(label.c_str());
  };
  // The speaker toggle has a fixed width, independent of font.
  if (input.audible) controls.push_back({OwnControl::Audible, kSpeakerToggleWidth});
  if (input.view360) {
    controls.push_back(
        {OwnControl::Recentre360, text_width(kSmallTextSize, recentre_control(input.pane, *input.view360).label)});
    controls.push_back(
        {OwnControl::Horizon, text_width(kSmallTextSize, horizon_control(input.pane, *input.view360).label)});
  }
  if (has_view_menu(input.content.kind())) {
    controls.push_back({OwnControl::ViewMenu, text_width(kIconTextSize, kViewMenuButton)});
  }
  // The offset toggle needs a fonts reference to measure and draw. Without fonts it is left out
  // entirely.
  if (input.fonts != nullptr && input.offset_toggle) {
    controls.push_back({OwnControl::Offset, time_offset_toggle_width(*input.fonts)});
  }
  if (input.content.is_media()) {
    // The files button and "⬇" go together.
    float width = kMediaFilesIconWidth;
    if (input.fonts != nullptr && input.export_state) {
      width += ImGui::GetStyle().ItemSpacing.x + media_export_control_width(*input.fonts);
    }
    controls.push_back({OwnControl::MediaFiles, width});
  }
  return controls;
}

// Collects every width the planner needs, measured under the style pushed by pane_header_row. The
// plan then matches what is drawn.
present::HeaderRowPlan plan_row(const PaneHeaderInput& input, const std::vector<RowControl>& controls) {
  present::HeaderRowWidths widths;
  widths.row = input.row_rect.width;
  widths.spacing = ImGui::GetStyle().ItemSpacing.x;
  {
    FontScope font(input.fonts, kIconTextSize);
    // Four buttons and three gaps, as layout_controls places them. The new-window button is a
    // square one frame height wide.
    widths.layout_buttons = text_button_width("✖") + ImGui::GetFrameHeight() + text_button_width("⬌") +
                            text_button_width("⬍") + 3 * widths.spacing;
    widths.more_menu = text_button_width(kLayoutMenuButton);
  }
  {
    FontScope font(input.fonts, kSmallTextSize);
    widths.picker = kKindPickerWidth;
    // The list's arrow and a glimpse of the title.
    widths.picker_least = 2 * ImGui::GetFrameHeight();
  }
  // These flags only tell the planner which optional badges exist. Their widths are left to the
  // planner.
  widths.bearing = input.bearing.has_value();
  widths.window = input.window.which.has_value();
  widths.map_zoom = input.content.kind() == present::PaneKind::Map;
  // Widths are passed in the same order, so controls_shown indexes this list.
  for (const RowControl& control : controls) widths.controls.push_back(control.width);
  return present::plan_header_row(widths);
}

// The ⚙ menu shows the bearing and the time window itself when the header has no room for
// their badges.
PaneViewMenuContext view_menu_context(const PaneHeaderInput& input, const present::HeaderBadgeSlots& badges) {
  PaneViewMenuContext menu;
  menu.pane = input.pane;
  menu.input = &input.view_menu;
  menu.colouring = input.colouring ? &*input.colouring : nullptr;
  menu.track_range_window = input.window;
  // track_range_window keeps the window for the colouring section's track range. window_editor may
  // be cleared below.
  menu.window_editor = input.window;
  // When the row shows the two window badges, the menu's window editor is dropped. A map with a
  // span label shows a track range badge instead of those badges, so the editor stays in the menu.
  if (badges.window && !(input.colouring && input.colouring->span_label)) menu.window_editor.which.reset();
  menu.bearing = input.bearing && !badges.bearing ? &*input.bearing : nullptr;
  menu.fonts = input.fonts;
  return menu;
}

// The combo's preview text is the pane title. record_control runs every frame, whether or not the
// list is open.
void kind_picker(const PaneHeaderInput& input, float width, std::vector<Action>& actions) {
  FontScope font(input.fonts, kSmallTextSize);
  ImGui::SetNextItemWidth(width);
  const bool open = ImGui::BeginCombo("##pane-picker", input.title.c_str());
  note_item("pane-picker");
  record_control("pane:showing:" + input.title);
  if (open) {
    // A static empty list gives pane_kind_menu a reference when no media refs were supplied.
    static const std::vector<present::MediaRef> kNoMedia;
    pane_kind_menu(input.media_refs ? *input.media_refs : kNoMedia, input.content, input.pane, actions);
    ImGui::EndCombo();
  }
}

// Each click appends a zoom by a factor of 0.5 for "−" or 2.0 for "+".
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
  // One badge for each side index, 0 then 1, each placed after the previous item.
  for (int side = 0; side < 2; ++side) {
    ImGui::SameLine();
    time_window_badge(input.pane, input.window, side, input.fonts, actions);
  }
}

// Badges follow the picker in this order: bearing, map zoom, then the time window.
void badges(const PaneHeaderInput& input, const present::HeaderBadgeSlots& slots, std::vector<Action>& actions) {
  if (slots.bearing) {
    ImGui::SameLine();
    map_bearing_badge(input.pane, *input.bearing, input.fonts, actions);
  }
  if (slots.map_zoom) map_zoom(input, actions);
  if (!slots.window) return;
  // A map with a span label shows one track range badge in place of the two window badges.
  if (input.colouring && input.colouring->span_label) {
    ImGui::SameLine();
    track_range_badge(input.pane, *input.colouring->span_label, input.colouring->range, input.window, input.fonts,
                      actions);
  } else {
    window_badges(input, actions);
  }
}

// One of the pane's own controls as the row draws it.
void row_control(const PaneHeaderInput& input, OwnControl control, const present::HeaderBadgeSlots& slots,
                 std::vector<Action>& actions) {
  // Every control begins with SameLine so it follows the previous item inside the left group.
  ImGui::SameLine();
  switch (control) {
    case OwnControl::Audible: {
      const bool clicked = speaker_toggle_button("##audible", input.audible->audible);
      note_item(input.audible->audible ? "speaker on" : "speaker off");
      if (clicked) actions.push_back(action::ToggleGroupAudible{input.audible->key});
      item_hover_text(true, audible_hover(input.audible->audible));
      return;
    }
    case OwnControl::Recentre360: {
      FontScope font(input.fonts, kSmallTextSize);
      text_control(recentre_control(input.pane, *input.view360), false, actions);
      return;
    }
    case OwnControl::Horizon: {
      FontScope font(input.fonts, kSmallTextSize);
      text_control(horizon_control(input.pane, *input.view360), false, actions);
      return;
    }
    case OwnControl::ViewMenu: {
      FontScope font(input.fonts, kIconTextSize);
      // The popup is opened and drawn under the same ID, and the ⚙ button keeps it open across
      // frames.
      if (traced_button(kViewMenuButton)) ImGui::OpenPopup("pane-view-menu");
      item_hover_text(true, kViewMenuHover);
      if (ImGui::BeginPopup("pane-view-menu")) {
        pane_view_menu(view_menu_context(input, slots), actions);
        ImGui::EndPopup();
      }
      return;
    }
    case OwnControl::Offset:
      // own_controls lists Offset only when fonts is set, so dereferencing fonts here is covered.
      time_offset_toggle(*input.fonts, input.pane, input.title, input.offset_toggle->open,
                         input.offset_toggle->enabled, actions);
      return;
    case OwnControl::MediaFiles:
      media_files_button(input.pane, input.content.media(), actions);
      // The same fonts and export_state test as in own_controls, so the drawn width matches the
      // measured width.
      if (input.fonts != nullptr && input.export_state) {
        ImGui::SameLine();
        media_export_control(*input.fonts, *input.export_state, input.content.media(), actions);
      }
      return;
  }
}

// One of the pane's own controls as an item of the "…" menu, in the menu's look.
void menu_control(const PaneHeaderInput& input, OwnControl control, const present::HeaderBadgeSlots& slots,
                  std::vector<Action>& actions) {
  // No SameLine here: menu items stack vertically, and the ⚙ menu becomes a submenu instead of a
  // popup.
  switch (control) {
    case OwnControl::Audible:
      // A check item shows the audible state as a tick, and a click appends the same toggle as the
      // row's speaker.
      if (traced_check_item("Audible", input.audible->audible)) {
        append_and_close(actions, action::ToggleGroupAudible{input.audible->key});
      }
      item_hover_text(true, audible_hover(input.audible->audible));
      return;
    case OwnControl::Recentre360: text_control(recentre_control(input.pane, *input.view360), true, actions); return;
    case OwnControl::Horizon: text_control(horizon_control(input.pane, *input.view360), true, actions); return;
    case OwnControl::ViewMenu: {
      const bool open = ImGui::BeginMenu(kViewMenuItem);
      note_item(kViewMenuItem);
      if (open) {
        pane_view_menu(view_menu_context(input, slots), actions);
        ImGui::EndMenu();
      }
      return;
    }
    case OwnControl::Offset:
      time_offset_menu_item(input.pane, input.offset_toggle->open, input.offset_toggle->enabled, actions);
      return;
    case OwnControl::MediaFiles:
      media_controls_menu_items(input.content.media(), input.export_state, actions);
      return;
  }
}

// What the row had no room for, after the layout menu's items: the kind list, then the
// controls in the row's order.
void folded_controls(const PaneHeaderInput& input, const present::HeaderRowPlan& plan,
                     const std::vector<RowControl>& controls, std::vector<Action>& actions) {
  // A picker width of 0 means the row dropped the kind picker, so its list is offered here.
  if (plan.picker == 0) {
    ImGui::Separator();
    static const std::vector<present::MediaRef> kNoMedia;
    pane_kind_menu(input.media_refs ? *input.media_refs : kNoMedia, input.content, input.pane, actions);
  }
  // When every control fitted, no separator is drawn after the kind list.
  if (plan.controls_shown >= controls.size()) return;
  ImGui::Separator();
  for (std::size_t i = plan.controls_shown; i < controls.size(); ++i) {
    menu_control(input, controls[i].control, plan.badges, actions);
  }
}

// The layout buttons, or the "…" menu that holds them and whatever the row had no room for.
void layout_controls(const PaneHeaderInput& input, const present::HeaderRowPlan& plan,
                     const std::vector<RowControl>& controls, std::vector<Action>& actions) {
  // Every item placed here is measured from the row's right edge, so the first one placed sits
  // rightmost.
  RightToLeft row(input.row_rect);
  // The icon font covers both branches, matching the widths plan_row measured under it.
  FontScope font(input.fonts, kIconTextSize);
  if (!plan.layout_buttons) {
    if (text_button(row, kLayoutMenuButton, "Split, move or close this pane")) ImGui::OpenPopup("pane-layout-menu");
    // By the pane's title as well: a window of narrow panes draws one such menu per pane.
    record_control("pane:more-menu:" + input.title);
    // The popup ID is scoped like the button, so it opens under the button's click.
    if (ImGui::BeginPopup("pane-layout-menu")) {
      pane_layout_menu(input.pane, media_key_of(input.content), actions);
      folded_controls(input, plan, controls, actions);
      ImGui::EndPopup();
    }
    return;
  }
  // From right to left: close, new window, split left/right, split top/bottom. This is the order
  // and count behind plan_row's layout_buttons width.
  if (text_button(row, "✖", "Close pane")) actions.push_back(action::ClosePane{input.pane});
  // The vector icon button is one frame height square.
  row.place(ImGui::GetFrameHeight(), ImGui::GetFrameHeight());
  const bool new_window = platform::vector_icon_button("##new-window", platform::kOverlapWindows);
  note_item("🗗");
  if (new_window) actions.push_back(action::NewWindow{media_key_of(input.content)});
  item_hover_text(true, "Open this view in a new window");
  if (text_button(row, "⬌", "Split left / right")) actions.push_back(action::SplitPane{input.pane, present::SplitDir::H});
  if (text_button(row, "⬍", "Split top / bottom")) actions.push_back(action::SplitPane{input.pane, present::SplitDir::V});
}

}  // namespace

void pane_header_row(const PaneHeaderInput& input, std::vector<Action>& actions) {
  // An inactive row still draws, but every control in it is disabled.
  ImGui::BeginDisabled(!input.active);
  // Tighter spacing and padding apply to every measurement and draw below. Both plan_row and
  // layout_controls read them through ImGui::GetStyle.
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(3.0f, ImGui::GetStyle().ItemSpacing.y));
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(4.0f, 1.0f));
  // The pane's own controls from the left edge, centred vertically, as many as fit; the layout
  // buttons, or the "…" menu with whatever did not fit, at the right edge.
  const std::vector<RowControl> controls = own_controls(input);
  // The plan is made before anything is drawn, so the left group and the right edge agree on what
  // fits.
  const present::HeaderRowPlan plan = plan_row(input, controls);
  const present::Rect& row = input.row_rect;
  // With no picker width, the whole left group is skipped. The kind list and the controls then
  // appear in the "…" menu.
  if (plan.picker > 0) {
    FontScope font(input.fonts, kSmallTextSize);
    // The group starts at the row's left edge, vertically centred for the 11-point frame height.
    ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + (row.height - ImGui::GetFrameHeight()) * 0.5f));
    ImGui::BeginGroup();
    kind_picker(input, plan.picker, actions);
    badges(input, plan.badges, actions);
    // Only the first controls_shown controls are drawn here; layout_controls folds the rest into
    // the "…" menu.
    for (std::size_t i = 0; i < plan.controls_shown; ++i) row_control(input, controls[i].control, plan.badges, actions);
    ImGui::EndGroup();
  }
  layout_controls(input, plan, controls, actions);

  // Pops the two style variables pushed above, before the disabled scope ends.
  ImGui::PopStyleVar(2);
  ImGui::EndDisabled();
}

}  // namespace tavio
