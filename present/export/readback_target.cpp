/*
 * Turns the export's frame rate into a fraction, sizes the padded readback rows, and works out how
 * much audio belongs before each frame's end. ReadbackTarget lends one BGRA render texture to the
 * compose pass, reads each drawn frame into a buffer taken from the encoding thread, and submits
 * it with that audio limit. Pictures that need no GPU readback are submitted directly. Finishing
 * moves the target into `finish_readback_target`, which finalises the encoder and returns the
 * audio statistics and the time spent on readback, encoding and audio.
 */
#include "present/export/readback_target.h"

#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "gpu/readback.h"

namespace present {
namespace {

using Clock = std::chrono::steady_clock;

// Adds the time since `since` to `total`.
void add_since(ExportDuration& total, Clock::time_point since) {
  total += std::chrono::duration_cast<ExportDuration>(Clock::now() - since);
}

}  // namespace

FrameRate export_frame_rate(double fps) {
  // A NaN, an infinity, zero or a negative rate all fall back to 30/1.
  if (!std::isfinite(fps) || !(fps > 0)) return {30, 1};
  const double r = std::round(fps);
  // A rate within a millionth of a whole number from 1 to 1000 is kept exact: 25.0 gives 25/1.
  if (r >= 1 && r <= 1000 && std::fabs(fps - r) < 0.000001) return {static_cast<std::uint32_t>(r), 1};
  // An NTSC rate times 1.001 lands near a whole number: 29.97 gives 29.99997, which rounds to 30,
  // so the result is 30000/1001.
  const double f = 1001 * fps / 1000;
  const double g = std::round(f);
  if (g >= 1 && g <= 1000 && std::fabs(f - g) < 0.001) return {static_cast<std::uint32_t>(g) * 1000, 1001};
  // Any other rate is counted in thousandths, clamped to the uint32 range: 12.5 gives 12500/1000.
  // A result below 2 becomes 1, so the numerator is never zero.
  double n = std::clamp(std::round(fps * 1000), 0.0, 4294967295.0);
  if (n < 2) n = 1;
  return {static_cast<std::uint32_t>(n), 1000};
}

std::uint32_t readback_bytes_per_row(std::uint32_t width) {
  // The width is rounded up to a multiple of 64 pixels, which is 256 bytes at four bytes a pixel:
  // width 100 gives 2 × 256 = 512 bytes, not 400.
  return static_cast<std::uint32_t>((std::uint64_t{width} + 63) / 64 * 256);
}

std::uint64_t audio_limit_after_frame(std::uint64_t index, FrameRate rate) {
  // A zero numerator would divide by zero, so it gives no audio.
  if (rate.num == 0) return 0;
  // The arithmetic is done in 128 bits so a large index cannot overflow. The result is floored:
  // frame 0 at 30000/1001 gives 48000 × 1001 / 30000 = 1601.6, so the limit is 1601.
  const unsigned __int128 limit =
      (static_cast<unsigned __int128>(index) + 1) * 48000u * rate.den / rate.num;
  // A limit that does not fit in 64 bits is saturated to the maximum.
  return limit > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                           : static_cast<std::uint64_t>(limit);
}

ReadbackTarget::ReadbackTarget(media::Mp4Writer writer, std::optional<AudioPlan> audio, const ExportSettings& settings,
                               FrameRate rate)
    : encoder_(std::make_unique<EncodeThread>(std::move(writer), std::move(audio), readback_bytes_per_row(settings.width),
                                              settings.width, settings.height)),
      rate_(rate),
      width_(settings.width),
      height_(settings.height),
      bytes_per_row_(readback_bytes_per_row(settings.width)) {}

base::Result<ReadbackTarget> open_readback_target(gpu::Device&, const ExportSettings& settings,
                                                  std::optional<AudioPlan> audio, const std::filesystem::path& file) {
  const FrameRate rate = export_frame_rate(settings.fps);
  media::VideoEncodeSettings video;
  video.width = settings.width;
  video.height = settings.height;
  video.frame_rate_num = rate.num;
  video.frame_rate_den = rate.den;
  video.bitrate = settings.video_bitrate;
  video.codec = settings.codec;
  std::optional<media::AacSettings> aac;
  if (audio) aac = media::AacSettings{kExportAudioRate, kExportAudioChannels, audio->aac_bitrate()};
  auto writer = media::create_mp4_writer(file.string(), video, aac);
  if (!writer) return base::make_error(writer.error().display());
  return ReadbackTarget(std::move(*writer), std::move(audio), settings, rate);
}

base::Result<TargetView> ReadbackTarget::target_view(gpu::Device& device) {
  // The texture is moved out, so it stays absent while lent. It is created on the first call and
  // reused once `write_frame` hands it back.
  std::shared_ptr<gpu::Texture> texture = std::move(texture_);
  if (!texture) {
    auto made = gpu::Texture::create(
        device, gpu::TextureDesc{"export-target", width_, height_, gpu::TextureFormat::BGRA8, /*render_target=*/true});
    if (!made) return std::move(made).take_error();
    texture = std::move(*made);
  }
  return TargetView{std::move(texture)};
}

base::Status ReadbackTarget::write_frame(gpu::Device& device, TargetView view, std::uint64_t index) {
  // If taking the buffer fails, the frame is not read back and its texture is not returned.
  auto pixels = encoder_->buffer();  // waits while the encoder is a few frames behind
  if (!pixels) return std::move(pixels).take_error();
  const auto readback_start = Clock::now();
  if (base::Status read = gpu::read_pixels_into(device, *view.texture, bytes_per_row_, *pixels); !read) {
    return base::make_error(fmt::format("export: frame {} readback failed: {}", index, read.error()));
  }
  add_since(readback_, readback_start);
  if (base::Status handed = encoder_->submit(std::move(*pixels), audio_limit_after_frame(index, rate_)); !handed) {
    return handed;
  }
  // The texture is kept only after a successful readback and submit. After a failure, the next
  // `target_view` creates a new texture.
  texture_ = std::move(view.texture);
  return {};
}

base::Status ReadbackTarget::write_picture(DirectFrame frame, std::uint64_t index) {
  return encoder_->submit(std::move(frame), audio_limit_after_frame(index, rate_));
}

AudioStats ReadbackTarget::audio_stats() const { return encoder_->audio_stats(); }

ReadbackTimings ReadbackTarget::timings() const {
  return ReadbackTimings{readback_, encoder_->encode_time(), encoder_->audio_time()};
}

base::Status ReadbackTarget::finish() {
  auto finished = finish_reporting();
  if (!finished) return std::move(finished).take_error();
  return {};
}

base::Result<std::pair<AudioStats, ReadbackTimings>> ReadbackTarget::finish_reporting() {
  // `*this` is moved into the finishing function, so this target is empty afterwards and must not
  // be used again.
  return finish_readback_target(std::move(*this));
}

base::Result<std::pair<AudioStats, ReadbackTimings>> finish_readback_target(ReadbackTarget&& target) {
  // The local copy owns the encoder, so the encoder is destroyed when this returns, on error as
  // well as on success.
  ReadbackTarget t = std::move(target);
  if (base::Status finished = t.encoder_->finish(); !finished) return std::move(finished).take_error();
  return std::pair{t.audio_stats(), t.timings()};
}

}  // namespace present
