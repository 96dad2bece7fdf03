/*
 * Turns an FFmpeg status into an MfError, using "error N" as the text when av_strerror has none
 * for the code.
 */
#include "media-ffmpeg/ffmpeg_error.h"

#include <fmt/format.h>

extern "C" {
#include <libavutil/error.h>
}

namespace media {

MfError ffmpeg_error(std::string_view context, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(code, text, sizeof text) < 0) return engine::mf_error(context, fmt::format("error {}", code), code);
  return engine::mf_error(context, text, code);
}

}  // namespace media
