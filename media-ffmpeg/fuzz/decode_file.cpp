// Opens arbitrary bytes as a media file and decodes a little of its first video and audio
// stream, seeking once, so that the frame copy and the audio alignment meet whatever
// layouts, sizes and time stamps a damaged or hostile file makes FFmpeg produce.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "media-ffmpeg/audio_reader.h"
#include "media-ffmpeg/frame_source.h"

namespace {

void decode_video(const std::string& path) {
  auto decoder = media::open_decoder(path);
  if (!decoder) return;
  for (const auto& track : (*decoder)->tracks()) {
    if (track.kind != media::TrackKind::Video) continue;
    // The harness keeps within its memory limit; the reader itself takes any size.
    if (uint64_t(track.width) * track.height > 4096u * 4096u) return;
    auto reader = (*decoder)->open_track_reader(track.id);
    if (!reader) return;
    for (int i = 0; i < 6; ++i) {
      auto frame = (*reader)->next_frame();
      if (frame && !*frame) break;
    }
    if ((*reader)->seek(1, 2)) {
      for (int i = 0; i < 3; ++i) (void)(*reader)->next_frame();
    }
    return;
  }
}

void decode_audio(const std::string& path) {
  auto reader = media::open_audio_reader(path, media::PcmFormat{48000, 2, media::SampleType::Float32}, 0.1);
  if (!reader || !*reader) return;
  for (int i = 0; i < 6; ++i) {
    auto chunk = (*reader)->next_chunk();
    if (chunk && !*chunk) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  av_log_set_level(AV_LOG_QUIET);
  const int fd = memfd_create("media", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) == ssize_t(size)) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    decode_video(path);
    decode_audio(path);
  }
  close(fd);
  return 0;
}
