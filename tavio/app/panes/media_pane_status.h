#pragma once
// The centred message a pane body shows instead of a picture, with its optional button. The
// pane area uses it for the panes of a loading document and for empty panes; the media pane
// adds its own statuses.

#include <optional>
#include <string>
#include <variant>

#include "present/layout/geometry.h"
#include "tavio/platform/gui_fonts.h"

namespace tavio {

namespace pane_status {
struct Loading {};
struct Empty {
  bool has_document = false;
};
}  // namespace pane_status

using MediaPaneStatus = std::variant<pane_status::Loading, pane_status::Empty>;

namespace status_request {
struct OpenMediaGroups {
  std::optional<std::string> group;
};
}  // namespace status_request

using StatusRequest = std::variant<status_request::OpenMediaGroups>;

// Draws the status into the body rectangle; gives the request of a pressed button.
std::optional<StatusRequest> draw_media_pane_status(present::Rect body, const MediaPaneStatus& status,
                                                    const platform::GuiFonts* fonts);

}  // namespace tavio
