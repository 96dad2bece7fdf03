#pragma once
// The MP4 output of a video export: each drawn frame is read back from the GPU with its rows
// padded to 256 bytes and handed, in order, to the encoding thread, which encodes it and
// follows it by the planned audio up to the frame's end while the next frame is drawn; the
// writer is finalised at the end. Keeps the time spent on each.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/result.h"
#include "media-ffmpeg/mp4_writer.h"
#include "present/export/encode_thread.h"
#include "present/export/export_audio.h"
#include "present/export/export_report.h"
#include "present/export/export_settings.h"
#include "present/export/export_target.h"

namespace present {

struct FrameRate {
  std::uint32_t num = 30;
  std::uint32_t den = 1;
  bool operator==(const FrameRate&) const = default;
};

// The output rate as a fraction: whole rates exactly, the NTSC rates as n × 1000/1001, other
// rates in thousandths; 30/1 for a rate that is not a finite number above 0.
FrameRate export_frame_rate(double fps);

// Row length of the readback: four bytes a pixel, padded to a multiple of 256 bytes.
std::uint32_t readback_bytes_per_row(std::uint32_t width);

// The audio frames at 48 kHz that belong before the end of video frame `index`.
std::uint64_t audio_limit_after_frame(std::uint64_t index, FrameRate rate);

class ReadbackTarget final : public ReportingTarget {
 public:
  ReadbackTarget(ReadbackTarget&&) noexcept = default;
  ReadbackTarget& operator=(ReadbackTarget&&) noexcept = default;

  base::Result<TargetView> target_view(gpu::Device& device) override;
  base::Status write_frame(gpu::Device& device, TargetView view, std::uint64_t index) override;
  base::Status finish() override;
  base::Result<std::pair<AudioStats, ReadbackTimings>> finish_reporting() override;
  std::optional<bool> hardware() const override { return std::nullopt; }
  bool takes_pictures() const override { return true; }
  base::Status write_picture(DirectFrame frame, std::uint64_t index) override;

  // The statistics as they stand (a cancelled export reports these).
  AudioStats audio_stats() const override;
  ReadbackTimings timings() const override;
  FrameRate frame_rate() const { return rate_; }
  std::uint32_t bytes_per_row() const { return bytes_per_row_; }

 private:
  friend base::Result<ReadbackTarget> open_readback_target(gpu::Device&, const ExportSettings&,
                                                           std::optional<AudioPlan>, const std::filesystem::path&);
  friend base::Result<std::pair<AudioStats, ReadbackTimings>> finish_readback_target(ReadbackTarget&&);
  ReadbackTarget(media::Mp4Writer writer, std::optional<AudioPlan> audio, const ExportSettings& settings,
                 FrameRate rate);

  std::unique_ptr<EncodeThread> encoder_;
  std::shared_ptr<gpu::Texture> texture_;  // absent until the first frame and while lent out
  ExportDuration readback_{0};
  FrameRate rate_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t bytes_per_row_ = 0;
};

// Creates the MP4 writer for `file` with the settings' size, rate, bit rate and codec, and an
// AAC stream when the export has an audio plan (which the target takes over).
base::Result<ReadbackTarget> open_readback_target(gpu::Device& device, const ExportSettings& settings,
                                                  std::optional<AudioPlan> audio, const std::filesystem::path& file);

// Writes the remaining audio and finalises the file; gives the statistics.
base::Result<std::pair<AudioStats, ReadbackTimings>> finish_readback_target(ReadbackTarget&& target);

}  // namespace present
