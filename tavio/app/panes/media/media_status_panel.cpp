/*
 * Draws the status panel a pane body shows instead of a picture, and turns a press of its button
 * into a request or an action. draw_media_pane_status takes the message, font size, colour and
 * background from status_look and measures the text. layout_media_status then places the text and
 * an optional button, and both are drawn. A pressed InstallHevc button opens a constant link
 * itself; a press of any other kind gives status_button_request's request. status_request_action
 * maps a Relink request to RelinkMedia and any other request to OpenMediaWindow for its group key.
 */
#include "tavio/app/panes/media/media_status_panel.h"

#include <cfloat>
#include <string>

#include "media-ffmpeg/availability.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/widgets/hover_text.h"
#include "tavio/platform/shell.h"

namespace tavio {
namespace {

ImU32 colour_of(present::Rgb c) {
  // The status colours are opaque: alpha is fixed at 255.
  return IM_COL32(present::red_of(c), present::green_of(c), present::blue_of(c), 255);
}

// True when pressed.
bool status_button(const platform::GuiFonts& fonts, const present::StatusButton& button) {
  ImGui::SetCursorScreenPos(ImVec2(button.rect.x, button.rect.y));
  const ImVec2 size(button.rect.width, button.rect.height);
  bool pressed = false;
  // A label size of zero or less keeps the current font.
  if (button.label_size > 0) {
    FontScope font(fonts, button.label_size);
    pressed = ImGui::Button(button.label.c_str(), size);
  } else {
    pressed = ImGui::Button(button.label.c_str(), size);
  }
  // AllowWhenDisabled shows the hover text even over a disabled button.
  hover_text(button.hover, ImGuiHoveredFlags_AllowWhenDisabled);
  return pressed;
}

}  // namespace

std::optional<present::StatusRequest> draw_media_pane_status(const platform::GuiFonts& fonts, const present::Rect& body,
                                                             const present::MediaPaneStatus& status) {
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 min(body.x, body.y);
  const ImVec2 max(body.x + body.width, body.y + body.height);
  const present::StatusLook look = present::status_look(status);
  if (look.background) {
    list->AddRectFilled(min, max, colour_of(present::kStatusFill), 2.0f);
    list->AddRect(min, max, colour_of(present::kStatusOutline), 2.0f, 0, 1.0f);
  }

  ImFont* font = fonts.font(platform::FontStyle::Proportional, look.font_size);
  // Without a font of that size, only the background is drawn and no button is offered.
  if (font == nullptr) return std::nullopt;
  const bool wraps = present::status_message_wraps(status);
  // A wrap width of 0 means no wrapping to ImGui, both for measuring and for drawing.
  const float wrap = wraps ? present::status_wrap_width(body) : 0.0f;
  const char* text = look.message.c_str();
  const ImVec2 size = font->CalcTextSizeA(look.font_size, FLT_MAX, wrap, text);
  const present::StatusLayout layout = present::layout_media_status(status, body, size.x, size.y);
  list->AddText(font, look.font_size, ImVec2(layout.text_x, layout.text_top), colour_of(look.colour), text, nullptr,
                wrap);

  // No button, or a button not pressed this frame, gives no request.
  if (!layout.button || !status_button(fonts, *layout.button)) return std::nullopt;
  if (layout.button->kind == present::StatusButtonKind::InstallHevc) {
    // Only the program's own constant is ever opened, never text from the failure message.
    platform::open_with_shell(media::kHevcStoreLink, kHevcPageDescription);
    return std::nullopt;
  }
  return present::status_button_request(status);
}

Action status_request_action(const present::StatusRequest& request) {
  if (const auto* relink = std::get_if<present::status_request::Relink>(&request)) {
    return action::RelinkMedia{relink->path.string(), relink->audio};
  }
  // Any request other than Relink is read as OpenMediaGroups.
  return action::OpenMediaWindow{std::get<present::status_request::OpenMediaGroups>(request).key};
}

}  // namespace tavio
