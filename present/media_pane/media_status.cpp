/*
 * Maps each pane status to its message styling, lays out the message and an optional button in the
 * pane body, and tells what a press of that button requests. status_look supplies the text that
 * the caller measures, and the caller passes the measured size to layout_media_status.
 * status_button_request then answers for the button the layout kept. Wrapping statuses (decoder
 * error, missing file, no footage) stack message and button as one block centred vertically; the
 * other statuses centre the message on its own.
 */
#include "present/media_pane/media_status.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "media-ffmpeg/availability.h"

namespace present {
namespace {

using namespace media_status;

// Vertical space between a wrapped message and the button below it.
constexpr float kButtonGap = 10.0f;
// Subtracted from the body width for the wrap width, which never drops below kNarrowestWrap: a
// 60-point body wraps at 80, a 200-point body at 176.
constexpr float kWrapMargin = 24.0f;
constexpr float kNarrowestWrap = 80.0f;
// The empty pane's button: its top lies below the body's centre line, and it shows only when
// it has this much room on every side.
constexpr float kEmptyButtonDrop = 11.0f;
constexpr float kEmptyButtonRoom = 4.0f;
// Room a "no footage" button needs below itself.
constexpr float kNoFootageButtonRoom = 12.0f;

constexpr Rgb kQuietGrey = pack_rgb(120, 120, 120);

// Lets std::visit take one lambda per status alternative; an alternative with no matching lambda
// fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Builds a button centred horizontally on centre_x with its top at top. Wrapped layouts pass 0 for
// the top and set it once the block height is known.
StatusButton button(StatusButtonKind kind, std::string label, std::string hover, float width, float height,
                    float label_size, float centre_x, float top) {
  return {kind, std::move(label), std::move(hover), label_size, Rect{centre_x - width / 2.0f, top, width, height}};
}

// True when inner lies wholly within outer, touching edges included.
bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

StatusLook status_look(const MediaPaneStatus& status) {
  // Only loading, not-in-document and empty draw the background; the error-like statuses instead
  // colour their text.
  return std::visit(Overloaded{
                        [](const Loading&) { return StatusLook{"Loading\u2026", 14.0f, kQuietGrey, true}; },
                        [](const StartingVideo&) {
                          return StatusLook{"Starting video\u2026", 13.0f, kQuietGrey, false};
                        },
                        [](const NotInDocument& s) {
                          return StatusLook{fmt::format("{} is not in this document", s.key), 14.0f, kQuietGrey, true};
                        },
                        [](const DecoderError& s) {
                          return StatusLook{fmt::format("{}\ndecoder error:\n{}", s.group, s.message), 14.0f,
                                            pack_rgb(255, 90, 80), false};
                        },
                        [](const MissingFile& s) {
                          return StatusLook{fmt::format("{}\ncannot find {}", s.group, s.file), 14.0f,
                                            pack_rgb(230, 170, 60), false};
                        },
                        [](const NoFootage& s) {
                          return StatusLook{fmt::format("{}\nno footage at this time", s.group), 14.0f,
                                            pack_rgb(160, 160, 160), false};
                        },
                        [](const Empty&) { return StatusLook{"Empty", 14.0f, kQuietGrey, true}; },
                    },
                    status);
}

float status_wrap_width(const Rect& body) { return std::max(body.width - kWrapMargin, kNarrowestWrap); }

bool status_message_wraps(const MediaPaneStatus& status) {
  return std::holds_alternative<DecoderError>(status) || std::holds_alternative<MissingFile>(status) ||
         std::holds_alternative<NoFootage>(status);
}

StatusLayout layout_media_status(const MediaPaneStatus& status, const Rect& body, float text_width,
                                 float text_height) {
  const float centre_x = body.x + body.width / 2.0f;
  const float centre_y = body.y + body.height / 2.0f;
  StatusLayout layout;
  // Single-line statuses centre the measured text box on the body's centre. Among them, only an
  // empty pane with an open document may add a button.
  if (!status_message_wraps(status)) {
    layout.text_x = centre_x - text_width / 2.0f;
    layout.text_top = centre_y - text_height / 2.0f;
    if (const auto* empty = std::get_if<Empty>(&status); empty != nullptr && empty->document_open) {
      StatusButton media = button(StatusButtonKind::DocumentMedia, "Media\u2026", "Open the document's media groups",
                                  120.0f, 22.0f, 12.0f, centre_x, centre_y + kEmptyButtonDrop);
      // The button's rectangle, grown by kEmptyButtonRoom on each side, must fit the body or the
      // button is dropped. The body therefore needs at least 128 points of width and 74 of height,
      // since the grown bottom lies 37 below the centre.
      const Rect room{media.rect.x - kEmptyButtonRoom, media.rect.y - kEmptyButtonRoom,
                      media.rect.width + 2 * kEmptyButtonRoom, media.rect.height + 2 * kEmptyButtonRoom};
      if (inside(room, body)) layout.button = std::move(media);
    }
    return layout;
  }

  layout.wrapped = true;
  layout.wrap_width = status_wrap_width(body);
  layout.text_x = centre_x - text_width / 2.0f;
  std::optional<StatusButton> below;
  if (const auto* error = std::get_if<DecoderError>(&status)) {
    // The HEVC button appears only when the decoder message carries a store link, and its hover
    // holds that link.
    if (media::find_store_link(error->message)) {
      below = button(StatusButtonKind::InstallHevc, "Install HEVC decoder\u2026", std::string(media::kHevcStoreLink),
                     230.0f, 24.0f, 0.0f, centre_x, 0.0f);
    }
  } else if (const auto* missing = std::get_if<MissingFile>(&status)) {
    // Missing files always get a Locate button, whatever the body size, with the expected path in
    // its hover.
    below = button(StatusButtonKind::Locate, "Locate\u2026", fmt::format("Expected at:\n{}", missing->expected.string()),
                   150.0f, 24.0f, 0.0f, centre_x, 0.0f);
  } else if (body.height >= text_height + kButtonGap + 22.0f + kNoFootageButtonRoom) {
    // Reached only for no footage, and only when the body height holds the message, the gap, the
    // 22-point button and kNoFootageButtonRoom. For example, a 40-point message needs a body 84
    // high.
    below = button(StatusButtonKind::GroupMedia, "Media\u2026", "Open this media group's files", 130.0f, 22.0f, 12.0f,
                   centre_x, 0.0f);
  }
  // Message and button are centred as one block. A 40-point message with a 24-point button makes a
  // 74-point block, so the text top sits 37 above the body centre and the button top 13 below it.
  const float block = text_height + (below ? kButtonGap + below->rect.height : 0.0f);
  layout.text_top = centre_y - block / 2.0f;
  if (below) {
    below->rect.y = layout.text_top + text_height + kButtonGap;
    layout.button = std::move(below);
  }
  return layout;
}

std::optional<StatusRequest> status_button_request(const MediaPaneStatus& status) {
  if (const auto* missing = std::get_if<MissingFile>(&status)) {
    return status_request::Relink{missing->expected, missing->audio};
  }
  // A no-footage press opens the media window on its own group, while an empty pane's press opens
  // it with no key.
  if (const auto* none = std::get_if<NoFootage>(&status)) return status_request::OpenMediaGroups{none->key};
  if (std::holds_alternative<Empty>(status)) return status_request::OpenMediaGroups{};
  return std::nullopt;
}

}  // namespace present
