#include "present/export/readback_target.h"

#include <chrono>
#include <cmath>
#include <limits>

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
  if (!std::isfinite(fps) || !(fps > 0)) return {30, 1};
  const double r = std::round(fps);
  if (r >= 1 && r <= 1000 && std::fabs(fps - r) < 0.000001) return {static_cast<std::uint32_t>(r), 1};
  const double f = 1001 * fps / 1000;
  const double g = std::round(f);
  if (g >= 1 && g <= 1000 && std::fabs(f - g) < 0.001) return {static_cast<std::uint32_t>(g) * 1000, 1001};
  double n = std::clamp(std::round(fps * 1000), 0.0, 4294967295.0);
  if (n < 2) n = 1;
  return {static_cast<std::uint32_t>(n), 1000};
}

std::uint32_t readback_bytes_per_row(std::uint32_t width) {
  return static_cast<std::uint32_t>((std::uint64_t{width} + 63) / 64 * 256);
}

std::uint64_t frame_duration_100ns(FrameRate rate) {
  if (rate.num == 0) return 0;
  return (std::uint64_t{rate.den} * 10'000'000 + rate.num / 2) / rate.num;
}

std::uint64_t audio_limit_after_frame(std::uint64_t index, FrameRate rate) {
  if (rate.num == 0) return 0;
  const unsigned __int128 limit =
      (static_cast<unsigned __int128>(index) + 1) * 48000u * rate.den / rate.num;
  return limit > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                           : static_cast<std::uint64_t>(limit);
}

ReadbackTarget::ReadbackTarget(media::Mp4Writer writer, std::optional<AudioPlan> audio, const ExportSettings& settings,
                               FrameRate rate)
    : audio_(std::move(audio)),
      writer_(std::move(writer)),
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
  const auto readback_start = Clock::now();
  if (base::Status read = gpu::read_pixels_into(device, *view.texture, bytes_per_row_, pixels_); !read) {
    return base::make_error(fmt::format("export: frame {} readback failed: {}", index, read.error()));
  }
  add_since(timings_.readback, readback_start);

  const auto encode_start = Clock::now();
  auto written = writer_->write_video_frame(pixels_, bytes_per_row_);
  add_since(timings_.encode, encode_start);
  if (!written) return base::make_error(written.error().display());

  const auto audio_start = Clock::now();
  base::Status pushed = push_audio_until(audio_limit_after_frame(index, rate_));
  add_since(timings_.audio, audio_start);
  if (!pushed) return pushed;

  texture_ = std::move(view.texture);
  return {};
}

base::Status ReadbackTarget::push_audio_until(std::uint64_t limit) {
  if (!audio_) return {};
  while (audio_->pcm_frames() < limit && !audio_->finished()) {
    auto chunk = audio_->pump();
    if (!chunk) return std::move(chunk).take_error();
    if (!*chunk) break;
    auto written = writer_->write_audio((*chunk)->samples);
    if (!written) return base::make_error(written.error().display());
  }
  return {};
}

base::Status ReadbackTarget::finish() {
  auto finished = finish_reporting();
  if (!finished) return std::move(finished).take_error();
  return {};
}

base::Result<std::pair<AudioStats, ReadbackTimings>> ReadbackTarget::finish_reporting() {
  return finish_readback_target(std::move(*this));
}

base::Result<std::pair<AudioStats, ReadbackTimings>> finish_readback_target(ReadbackTarget&& target) {
  ReadbackTarget t = std::move(target);
  const auto audio_start = Clock::now();
  base::Status pushed = t.push_audio_until(std::numeric_limits<std::uint64_t>::max());
  add_since(t.timings_.audio, audio_start);
  if (!pushed) return std::move(pushed).take_error();  // the writer is dropped unfinished
  const AudioStats audio = t.audio_stats();
  media::Mp4Writer writer = std::move(*t.writer_);
  t.writer_.reset();
  auto finalized = std::move(writer).finalize();
  if (!finalized) return base::make_error(finalized.error().display());
  return std::pair{audio, t.timings_};
}

}  // namespace present
