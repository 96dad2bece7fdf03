#pragma once
// Where the named controls of a GUI context were drawn in its latest pass: the popups and
// panels record their buttons and fields here, and headless tests click them by name.

#include <imgui.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavio {

// Where a control went in this pass (none when its bar or panel left it out).
struct ControlRect {
  bool shown = false;
  ImVec2 min;
  ImVec2 max;
  // Held or edited by the user in that pass (a field with the keyboard, say).
  bool active = false;
  // Shown as chosen (a selected row, a ticked box).
  bool selected = false;

  ImVec2 centre() const { return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f); }
};
// The last item's rectangle.
ControlRect last_item_rect();

// The name of a control that shows a text (a comment's row, say): `word` followed by the text's
// first 64 code points. A text megabytes long is then neither copied nor compared whole on
// every frame; controls whose texts begin alike beyond that share the name.
std::string text_control_name(std::string_view word, std::string_view text);

// Records the last item's rectangle under `name` for the current context and pass, whether the
// user holds or edits it, and whether it shows as chosen.
void record_control(std::string_view name, bool selected = false);
// Records a rectangle that is no item of its own (a mark painted on a track, say) under `name`.
void record_control_rect(std::string_view name, ImVec2 min, ImVec2 max);

// The control's rectangle when `context`'s latest pass drew it.
std::optional<ControlRect> control_place(ImGuiContext* context, std::string_view name);

// Every named control `context`'s latest pass drew where the user can see it, by name: not those
// of a popup's first pass, which lays the popup out unseen before putting it in its place.
std::vector<std::pair<std::string, ControlRect>> controls_drawn(ImGuiContext* context);

// The GUI windows of the popups and menus open in `context`, outermost first.
std::vector<std::string> open_popups(ImGuiContext* context);

// The hover texts `context`'s latest pass showed.
std::vector<std::string> shown_tooltips(ImGuiContext* context);

}  // namespace tavio
