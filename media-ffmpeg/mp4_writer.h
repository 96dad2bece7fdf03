#pragma once
// Writes the export's MP4 file: one H.264 or HEVC video stream encoded from BGRA frames and,
// optionally, one AAC stream encoded from 16-bit PCM. Frames are stamped by their index at
// the configured frame rate, and audio by the count of samples written, so neither drifts.

#include "engine/expected.h"
#include "engine/media_error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace media {

using engine::MfError;
using WriterStatus = engine::Expected<void, MfError>;

// Codec codes, first character in the most significant byte.
inline constexpr std::uint32_t kCodecH264 = 0x61766331;  // "avc1"
inline constexpr std::uint32_t kCodecHevc = 0x68766331;  // "hvc1"

// How much work the encoder spends on each frame. The export's balance suits pictures filmed
// on the water; generated pictures of flat colours need the least.
enum class EncodeSpeed : std::uint8_t { Balanced, Fastest };

struct VideoEncodeSettings {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frame_rate_num = 30;
  std::uint32_t frame_rate_den = 1;
  std::uint32_t bitrate = 0;  // bit/s
  std::uint32_t codec = kCodecH264;
  EncodeSpeed speed = EncodeSpeed::Balanced;
};

// One frame as 8-bit YUV 4:2:0 planes in BT.709 limited range, which is what BGRA frames are
// converted to: luma rows `y_stride` bytes apart, the two chroma planes at half the width and
// height, rows `chroma_stride` bytes apart; top row first.
struct Yuv420Planes {
  std::span<const std::uint8_t> y, u, v;
  std::uint64_t y_stride = 0;
  std::uint64_t chroma_stride = 0;
};

struct AacSettings {
  std::uint32_t sample_rate = 48000;
  std::uint32_t channels = 2;
  std::uint32_t bitrate = 192000;  // bit/s
};

// "H.264" or "HEVC" for a known codec code; empty otherwise.
std::string_view video_codec_name(std::uint32_t codec);

struct Mp4WriterState;

class Mp4Writer {
 public:
  Mp4Writer(Mp4Writer&&) noexcept;
  Mp4Writer& operator=(Mp4Writer&&) noexcept;
  // A writer dropped before finalize logs that its file was abandoned (it has no index and
  // will not play) and releases everything; nothing else is done to the file.
  ~Mp4Writer();

  // One frame of 32-bit BGRA pixels (the fourth byte is ignored), top row first, rows
  // `stride` bytes apart. A failed write leaves the writer usable.
  WriterStatus write_video_frame(std::span<const std::uint8_t> bgra, std::uint64_t stride);
  // One frame already in the encoder's own format, which needs no conversion.
  WriterStatus write_yuv420_frame(const Yuv420Planes& planes);

  // Interleaved signed 16-bit samples, continuing the audio written so far.
  WriterStatus write_audio(std::span<const std::int16_t> samples);

  // Flushes the encoders and writes the file's index; the writer is spent either way.
  WriterStatus finalize() &&;

  std::uint64_t frames_written() const;
  std::uint64_t audio_frames_written() const;

 private:
  friend engine::Expected<Mp4Writer, MfError> create_mp4_writer(const std::string&, const VideoEncodeSettings&,
                                                                const std::optional<AacSettings>&);
  explicit Mp4Writer(std::unique_ptr<Mp4WriterState> state);
  std::unique_ptr<Mp4WriterState> state_;
};

// Checks the settings, sets up the encoders and creates the file at `path`.
engine::Expected<Mp4Writer, MfError> create_mp4_writer(const std::string& path, const VideoEncodeSettings& video,
                                                       const std::optional<AacSettings>& audio);

}  // namespace media
