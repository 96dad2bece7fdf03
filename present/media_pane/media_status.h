#pragma once
// What a pane body shows when it has no picture: a short centred message and, for some
// reasons, one button. The texts, colours and sizes, where message and button sit in the body,
// and what a press of the button asks for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "present/boat_colours.h"
#include "present/layout/geometry.h"

namespace present {

namespace media_status {

struct Loading {
  bool operator==(const Loading&) const = default;
};
struct StartingVideo {
  bool operator==(const StartingVideo&) const = default;
};
struct NotInDocument {
  std::string key;
  bool operator==(const NotInDocument&) const = default;
};
struct DecoderError {
  std::string group;
  std::string message;
  bool operator==(const DecoderError&) const = default;
};
struct MissingFile {
  std::string group;
  std::string file;
  std::filesystem::path expected;
  bool audio = false;  // the file's kind, which chooses the relink dialog's filter
  bool operator==(const MissingFile&) const = default;
};
struct NoFootage {
  std::string group;
  std::string key;
  bool operator==(const NoFootage&) const = default;
};
struct Empty {
  bool document_open = false;
  bool operator==(const Empty&) const = default;
};

}  // namespace media_status

using MediaPaneStatus =
    std::variant<media_status::Loading, media_status::StartingVideo, media_status::NotInDocument,
                 media_status::DecoderError, media_status::MissingFile, media_status::NoFootage, media_status::Empty>;

namespace status_request {

// Open the media window, on this group or on the document's groups in general.
struct OpenMediaGroups {
  std::optional<std::string> key;
  bool operator==(const OpenMediaGroups&) const = default;
};
// Ask where a missing file went.
struct Relink {
  std::filesystem::path path;
  bool audio = false;
  bool operator==(const Relink&) const = default;
};

}  // namespace status_request

using StatusRequest = std::variant<status_request::OpenMediaGroups, status_request::Relink>;

struct StatusLook {
  std::string message;
  float font_size = 14.0f;
  Rgb colour = 0;
  bool background = false;  // the body filled and outlined first
};

StatusLook status_look(const MediaPaneStatus& status);

// The status background: fill and 1-point outline, corner radius 2.
inline constexpr Rgb kStatusFill = pack_rgb(28, 28, 28);
inline constexpr Rgb kStatusOutline = pack_rgb(55, 55, 55);

enum class StatusButtonKind : std::uint8_t { InstallHevc, Locate, GroupMedia, DocumentMedia };

struct StatusButton {
  StatusButtonKind kind = StatusButtonKind::Locate;
  std::string label;
  std::string hover;
  float label_size = 0.0f;  // 0: the GUI's default text size
  Rect rect;
};

struct StatusLayout {
  // The message's top-left corner and wrap width; a one-line message is centred on the body's
  // centre as it is painted.
  bool wrapped = false;
  float text_x = 0.0f;
  float text_top = 0.0f;
  float wrap_width = 0.0f;
  std::optional<StatusButton> button;
};

// Multi-line messages wrap at max(body width - 24, 80) points.
float status_wrap_width(const Rect& body);
bool status_message_wraps(const MediaPaneStatus& status);

// Where the message (of laid-out size `text_width` × `text_height`) and the button lie in
// `body`. Buttons that do not fit are left out for "no footage" and empty panes; the others
// are placed regardless.
StatusLayout layout_media_status(const MediaPaneStatus& status, const Rect& body, float text_width,
                                 float text_height);

// What pressing the status's button asks for; none for a status whose button acts itself
// (the HEVC decoder's package page) or has no button.
std::optional<StatusRequest> status_button_request(const MediaPaneStatus& status);

}  // namespace present
