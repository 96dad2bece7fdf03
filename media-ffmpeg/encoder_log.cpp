/*
 * Counts the live holders under one mutex. The first holder saves FFmpeg's global log level and
 * lowers it to the error level. The last one restores the saved level. A level already at or below
 * the error level is left as it is.
 */
#include "media-ffmpeg/encoder_log.h"

extern "C" {
#include <libavutil/log.h>
}

#include <mutex>

namespace media {
namespace {

std::mutex g_mutex;
int g_holders = 0;
int g_saved_level = AV_LOG_INFO;

}  // namespace

EncoderLogAtErrorLevel::EncoderLogAtErrorLevel() {
  std::lock_guard lock(g_mutex);
  if (g_holders++ == 0) {
    g_saved_level = av_log_get_level();
    if (g_saved_level > AV_LOG_ERROR) av_log_set_level(AV_LOG_ERROR);
  }
}

EncoderLogAtErrorLevel::~EncoderLogAtErrorLevel() {
  std::lock_guard lock(g_mutex);
  if (--g_holders == 0) av_log_set_level(g_saved_level);
}

}  // namespace media
