/*
 * Draws the contents of the small pane-header menus: the layout menu, the kind list, and the track
 * range and map bearing popups. Each click appends its action through append_and_close. The popups
 * draw nothing unless already open.
 */
#include "tavio/app/panes/pane_menus.h"

#include <imgui.h>

#include "present/panes/pane_header_layout.h"
#include "tavio/app/panes/header_badges.h"
#include "tavio/app/widgets/traced_items.h"

namespace tavio {
namespace {

// Popup headings use an 11-point label.
void popup_title(const char* title, const platform::GuiFonts* fonts) {
  FontScope font(fonts, 11.0f);
  traced_label(title);
}

}  // namespace

// The same four choices as the row's layout buttons, as menu buttons. The media key goes with
// NewWindow and is absent for non-media panes.
void pane_layout_menu(PaneId pane, const std::optional<std::string>& media_key, std::vector<Action>& actions) {
  if (traced_button("Split top / bottom")) append_and_close(actions, action::SplitPane{pane, present::SplitDir::V});
  if (traced_button("Split left / right")) append_and_close(actions, action::SplitPane{pane, present::SplitDir::H});
  if (traced_button("Open this view in a new window")) append_and_close(actions, action::NewWindow{media_key});
  ImGui::Separator();
  if (traced_button("Close pane")) append_and_close(actions, action::ClosePane{pane});
}

void pane_kind_menu(const std::vector<present::MediaRef>& media_refs, const present::PaneContent& content,
                    PaneId pane, std::vector<Action>& actions) {
  for (std::size_t i = 0; i < media_refs.size(); ++i) {
    const present::MediaRef& ref = media_refs[i];
    // A media entry is ticked only when the pane shows media and that media is this entry.
    const bool ticked = content.is_media() && content.media() == ref.key;
    // Pushing the index gives each entry its own ID, so two media with the same label stay
    // distinct items.
    ImGui::PushID(static_cast<int>(i));
    if (traced_check_item(ref.label.c_str(), ticked)) {
      append_and_close(actions, action::SetPaneContent{present::PaneContent::media(ref.key), pane});
    }
    ImGui::PopID();
  }
  ImGui::Separator();
  // The fixed kinds follow the media entries. Each is ticked when the pane's kind matches.
  for (present::PaneKind kind :
       {present::PaneKind::Map, present::PaneKind::Chart, present::PaneKind::Number, present::PaneKind::Comments}) {
    const std::string label(present::pane_kind_name(kind));
    if (traced_check_item(label.c_str(), content.kind() == kind)) {
      append_and_close(actions, action::SetPaneContent{present::PaneContent(kind), pane});
    }
  }
}

void track_range_popup(const char* popup_id, PaneId pane, present::MapRange range, double before, double after,
                       const platform::GuiFonts* fonts, std::vector<Action>& actions) {
  // Set before BeginPopup so it applies to this popup's window: at least 170 points wide, no upper
  // limit.
  ImGui::SetNextWindowSizeConstraints(ImVec2(170, 0), ImVec2(FLT_MAX, FLT_MAX));
  // Returns at once when the popup is closed, so calling every frame draws nothing until the badge
  // opens it.
  if (!ImGui::BeginPopup(popup_id)) return;
  popup_title("Track range", fonts);
  track_range_choices(pane, range, before, after, actions);
  ImGui::EndPopup();
}

void map_bearing_popup(const char* popup_id, PaneId pane, const present::BearingChoices& bearing,
                       const platform::GuiFonts* fonts, std::vector<Action>& actions) {
  // The bearing popup is at least 190 points wide, set the same way.
  ImGui::SetNextWindowSizeConstraints(ImVec2(190, 0), ImVec2(FLT_MAX, FLT_MAX));
  if (!ImGui::BeginPopup(popup_id)) return;
  popup_title("Map bearing", fonts);
  map_bearing_choices(pane, bearing, actions);
  ImGui::EndPopup();
}

}  // namespace tavio
