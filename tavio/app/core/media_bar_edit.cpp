/*
 * Works out what one pass of the media bar asks for. It picks a single time change from the filled
 * slots by a fixed priority. It also settles a field's typed text by parsing it, so the text can
 * be applied or kept for more editing.
 */
#include "tavio/app/core/media_bar_edit.h"

#include "base/unicode_space.h"
#include "present/media_window/media_bar_grammar.h"

namespace tavio {
namespace {

template <typename Parse>
auto settle(std::optional<std::string>& typed, Parse parse) -> decltype(parse(std::string_view())) {
  if (!typed) return std::nullopt;
  auto value = parse(*typed);
  // A parse that fails on non-blank text leaves `typed` as it was, so the field keeps showing what
  // the user wrote.
  if (value || base::trim_unicode_white_space(*typed).empty()) typed.reset();
  return value;
}

}  // namespace

std::optional<action::MediaTimeChange> first_media_time_change(const MediaBarSlots& slots) {
  if (slots.source) return *slots.source;
  if (slots.custom_time) return action::CustomTimeChange{};
  if (slots.file_time) return action::FileTimeChange{*slots.file_time};
  if (slots.zone) return action::TimeZoneChange{*slots.zone};
  if (slots.offset) return action::OffsetChange{*slots.offset};
  return std::nullopt;
}

std::optional<base::TimeComponents> settle_file_time_input(std::optional<std::string>& typed) {
  return settle(typed, present::parse_file_time);
}

std::optional<double> settle_offset_input(std::optional<std::string>& typed) {
  return settle(typed, present::parse_offset_text);
}

}  // namespace tavio
