#pragma once
// What the export dialog edits for one media group, and how its choices become the settings of
// an export job. Everything here is plain data and rules; the dialog's drawing lives in the
// application. All times are seconds on the media group's clock (Unix seconds).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/shared_text.h"
#include "present/app_settings.h"
#include "present/encoders/encoder_listing.h"
#include "present/export/export_settings.h"
#include "present/layout/view_values.h"
#include "present/media/media_plans.h"
#include "present/media/span_rotations.h"
#include "present/metric.h"

namespace present {

// What is exported: the photo at the playhead, all photos of the group, or a video (maneuver
// clips are a video with a clip source).
enum class ExportKind : std::uint8_t { Photo = 0, AllPhotos = 1, Video = 2 };

// The four quality presets by index (0 "Very High" … 3 "Low"; above 3 counts as 3), or a
// custom bit rate.
struct QualityChoice {
  bool custom = false;
  std::uint64_t preset = 1;

  static constexpr QualityChoice preset_at(std::uint64_t index) { return {false, index}; }
  static constexpr QualityChoice custom_rate() { return {true, 0}; }
  bool operator==(const QualityChoice&) const = default;
};

inline constexpr std::array<const char*, 4> kQualityNames{"Very High", "High", "Medium", "Low"};

// The output keeps the group's shape, or a fixed ratio of width to height.
struct AspectMode {
  bool fixed = false;
  std::uint32_t ratio_w = 16;
  std::uint32_t ratio_h = 9;

  static constexpr AspectMode group_shape() { return {false, 16, 9}; }
  static constexpr AspectMode ratio(std::uint32_t w, std::uint32_t h) { return {true, w, h}; }
  bool operator==(const AspectMode&) const = default;
};

// One entry of the codec choice: every listed encoder of one codec.
struct EncoderChoice {
  std::string label;  // "H.264", "HEVC", or the code's text when no encoder names it
  std::uint64_t count = 0;
  std::uint32_t codec = 0;  // FourCC
  bool hardware = false;
  bool operator==(const EncoderChoice&) const = default;
};

enum class ManeuverKind : std::uint8_t { Tack = 0, Gybe = 1, Other = 2 };

struct ClipManeuver {
  double time = 0;
  ManeuverKind kind = ManeuverKind::Tack;
  bool operator==(const ClipManeuver&) const = default;
};

// What the clip planner works from; present only when the dialog plans maneuver clips.
struct ClipSourceInfo {
  std::optional<TimeRange> selection;      // the invoking window's timeline selection
  std::optional<TimeRange> visible_range;  // none when not started from a window
  std::vector<ClipManeuver> maneuvers;
  // One per file of the group; an end that is not finite or is the unknown-length mark is a
  // file of unknown length.
  std::vector<TimeRange> footage_spans;
  std::optional<base::SharedText> maneuver_boat;  // whose maneuvers the timeline lists
  TimeRange document_range;
};

enum class ClipRangeSource : std::uint8_t { Selection = 0, VisibleRange = 1, WholeDocument = 2 };
enum class ManeuverKinds : std::uint8_t { TacksAndGybes = 0, TacksOnly = 1, GybesOnly = 2 };

struct ManeuverClip {
  std::string file_name;  // "{stem} {stamp} {Tack|Gybe}.mp4"
  double time = 0;        // the maneuver's
  double clip_start = 0;
  double clip_end = 0;
  ManeuverKind kind = ManeuverKind::Tack;
  bool operator==(const ManeuverClip&) const = default;
};

struct ClipPlan {
  std::vector<ManeuverClip> clips;  // in maneuver order
  std::uint64_t in_range = 0;       // maneuvers of the chosen kinds inside the range
  std::uint64_t no_footage = 0;     // of those, the ones without footage for a clip
  bool operator==(const ClipPlan&) const = default;
};

// The inputs the three clip plans were computed from.
struct ClipPlanKey {
  std::optional<TimeRange> selection;
  std::optional<TimeRange> visible_range;
  double clip_before = 0;
  double clip_after = 0;
  ManeuverKinds kinds = ManeuverKinds::TacksAndGybes;
};

// What the launcher gives the dialog when it opens; the dialog never changes it.
struct ExportDialogInit {
  ExportKind kind = ExportKind::Video;
  AppSettings settings;
  std::optional<ClipSourceInfo> clip_source;
  std::string group_name;
  std::vector<Metric> opened_metrics;
  std::vector<std::string> overlay_boats;  // keys, in order
  std::vector<base::SharedText> boat_names;  // index by index with the keys
  std::vector<std::string> channel_names;  // what the metric picker offers
  std::string default_file_name;           // "{group} export.mp4"
  std::optional<std::string> zone;         // clock times are shown in it; none is UTC
  std::uint64_t photo_count = 0;
  View360 view;
  SpanRotations span_rotations;
  double footage_start = 0;  // either order
  double footage_end = 0;
  double initial_start = 0;  // before clamping
  double initial_end = 0;
  std::uint32_t source_width = 0;
  std::uint32_t source_height = 0;
  double group_fps = 0;
  std::array<float, 2> overlay_origin{10, 10};  // in pane points
  float pane_width = 0;
  float pane_height = 0;
  bool fit = false;
  bool is_360_view = false;
};

struct ExportDialogState : ExportDialogInit {
  QualityChoice quality;
  std::optional<double> fps_choice;  // none: the group's own rate
  std::optional<ClipPlanKey> plan_key;  // none: the plans were never computed
  std::vector<EncoderChoice> encoder_choices;
  std::vector<Metric> overlay_metrics;
  std::string metric_search;
  std::string start_text;
  std::string end_text;
  std::array<ClipPlan, 3> clip_plans;  // by ClipRangeSource
  std::optional<std::string> dialog_zone;
  std::uint64_t listed_encoder_count = 0;
  std::uint64_t codec_index = 0;
  double custom_mbps = 10.0;
  double start = 0;
  double end = 0;
  double clip_before = 20.0;
  double clip_after = 10.0;
  AspectMode aspect;
  float fixed_overlay_scale = 1.0f;
  std::uint32_t photo_max_side = 1600;
  bool include_audio = true;
  bool overlay_auto = true;
  bool photo_downscale = false;
  std::uint8_t resolution = 0;  // 0 full size, 1 half, 2 quarter
  ClipRangeSource clip_range = ClipRangeSource::Selection;
  ManeuverKinds maneuver_kinds = ManeuverKinds::TacksAndGybes;

  // The video bit rate of the chosen quality at the chosen output size, bit/s.
  std::uint32_t video_bitrate() const;
};

// Builds the dialog's state from the launcher's values and the encoder listing.
ExportDialogState build_export_dialog_state(ExportDialogInit init, const std::vector<EncoderInfo>& listing);

// The codec choices of a listing: MP4 codecs only, one entry per codec in order of first
// appearance.
std::vector<EncoderChoice> encoder_choices_of(const std::vector<EncoderInfo>& listing);

// Why nothing can be exported when there is no codec choice.
std::string no_encoder_message(std::uint64_t listed_encoder_count);

// The output size: the resolution preset, then a fixed aspect's width rule.
std::pair<std::uint32_t, std::uint32_t> export_output_size(const ExportDialogState& state, std::uint8_t resolution);

// A preset's bit rate for an output whose smaller side is `smaller_side`.
std::uint32_t preset_bitrate(std::uint64_t preset, std::uint32_t smaller_side);

// A frame rate the export can use: positive, finite and at most 240, else 30.
double usable_frame_rate(double fps);
// The rate the export runs at: the chosen one, else the group's, made usable.
double export_frame_rate(const ExportDialogState& state);
// "30" for a rate within 0.005 of a whole number, else two decimals ("29.97").
std::string format_frame_rate(double fps);

// The settings of a video or a clip over [start, end], or why none can be made.
base::Result<ExportSettings> build_export_settings(const ExportDialogState& state, double start, double end);
PhotoExportSettings build_photo_export_settings(const ExportDialogState& state);

// Earliest start and latest end of the spans; an open-ended span ends at its start.
TimeRange footage_span(const std::vector<MediaSpan>& spans);

// The range a dialog opens with: the window's selection, else its visible range (each put in
// order, clipped to the footage and taken only when more than 0.1 s is left), else the footage.
TimeRange initial_export_range(const std::optional<TimeRange>& selection, const std::optional<TimeRange>& visible,
                               const TimeRange& footage);

// The local date "YYYY-MM-DD" and clock "HH:MM:SS" of a time in the zone (UTC without one or
// when the zone cannot show it).
std::pair<std::string, std::string> clock_parts(const std::optional<std::string>& zone, double t);
// The clock "HH:MM:SS", or "--:--:--" for a time that is not finite.
std::string format_dialog_time(const std::optional<std::string>& zone, double t);

}  // namespace present
