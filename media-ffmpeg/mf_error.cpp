/*
 * Turns media-layer errors into text and builds them from FFmpeg status codes, using FFmpeg's own
 * wording for each code.
 */
#include "media-ffmpeg/mf_error.h"

#include <fmt/format.h>

extern "C" {
#include <libavutil/error.h>
}

namespace media {

std::string MfError::to_string() const {
  if (!status) return message;
  return fmt::format("{} (os status {})", message, *status);
}

namespace {

std::string ffmpeg_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  // When av_strerror has no description for the code, the number alone is shown.
  if (av_strerror(code, text, sizeof text) < 0) return fmt::format("error {}", code);
  return text;
}

}  // namespace

MfError ffmpeg_error(std::string_view context, int code) {
  return MfError{fmt::format("{}: {}", context, ffmpeg_error_text(code)), code};
}

}  // namespace media
