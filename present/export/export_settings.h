#pragma once
// What one video export (a single video or one maneuver clip) and one photo export receive:
// plain values, copied whole into each job.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "present/app_settings.h"
#include "present/layout/view_values.h"
#include "present/media/span_rotations.h"
#include "present/metric.h"

namespace present {

// Four-character codes as the MP4 sample entry spells them, first character in the highest byte.
inline constexpr std::uint32_t kFourccAvc1 = 0x61766331;  // "avc1", H.264
inline constexpr std::uint32_t kFourccHvc1 = 0x68766331;  // "hvc1", HEVC

enum class ExportAudioMode : std::uint32_t { None = 0, Passthrough = 1, Aac = 2 };

inline constexpr std::uint32_t kDefaultAacBitrate = 128000;

struct ExportSettings {
  // A copy of the app settings; `overlay_scale` is the dialog's choice.
  AppSettings settings;
  std::filesystem::path output_path;
  // True: a failed or cancelled job removes its own output; false: the queue removes the
  // empty file the launcher reserved.
  bool runner_cleans_output = true;
  std::vector<Metric> overlay_metrics;
  std::vector<std::string> overlay_boats;  // boat keys, in order
  std::uint32_t audio_mode = static_cast<std::uint32_t>(ExportAudioMode::None);
  std::uint32_t aac_bitrate = kDefaultAacBitrate;  // 0 means the default
  View360 view;
  SpanRotations span_rotations;
  double start = 0;  // seconds on the media group's clock
  double end = 0;
  double fps = 0;
  std::array<float, 2> overlay_origin{0, 0};  // the overlay's top-left corner in output pixels
  std::uint32_t width = 0;  // even, at least 2
  std::uint32_t height = 0;
  std::uint32_t codec = kFourccAvc1;
  std::uint32_t video_bitrate = 0;  // bit/s
  bool fit = false;  // a flat picture covers the output (cropped) instead of being letterboxed
  // The open document: an export may never write over it (nor over one of its sources).
  std::filesystem::path document_path;
};

struct PhotoExportSettings {
  AppSettings settings;
  std::vector<Metric> overlay_metrics;
  std::vector<std::string> overlay_boats;
  std::optional<std::string> zone;  // for file names and EXIF times; none is UTC
  bool photo_downscale = false;
  std::uint32_t photo_max_side = 0;
  View360 view;
  SpanRotations span_rotations;
  // The overlay's corner as a fraction of the pane; each photo scales it by its own size.
  std::array<float, 2> overlay_origin{0, 0};
  bool fit = false;
};

// round(fps × max(end − start, 0)) with halves away from zero, saturating; 0 unless fps is a
// finite number above 0.
std::uint64_t export_total_frames(double start, double end, double fps);

}  // namespace present
