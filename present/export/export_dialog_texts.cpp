/*
 * Builds the export dialog's headings, combo texts and status lines from an ExportDialogState
 * alone. It reuses the state's own output-size, bit-rate and frame-rate rules, so the texts match
 * what an export would use. Size estimates come from estimate_export_bytes, over the dialog's
 * valid range or over the sum of the planned clips. Clip texts read the plan of the chosen range
 * source through chosen_clip_plan. Lines that can report a failure carry an error flag beside
 * their text.
 */
#include "present/export/export_dialog_texts.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "present/export/clip_planning.h"
#include "present/export/export_range.h"
#include "present/media_duration.h"
#include "present/overlay/overlay_scale.h"

namespace present {
namespace {

// Indexed by resolution 0, 1 and 2; larger presets show the last name.
constexpr const char* kResolutionNames[3] = {"Full size", "50%", "25%"};

// The length of the dialog's range when it can be exported, else 0.
double valid_range_seconds(const ExportDialogState& state) {
  // A range that clamped_export_range rejects counts as 0 seconds, so estimates never use an
  // invalid length.
  const std::optional<TimeRange> range = clamped_export_range(state);
  return range ? range->end - range->start : 0.0;
}

}  // namespace

std::string export_dialog_heading(const ExportDialogState& state) {
  switch (state.kind) {
    case ExportKind::Photo: return "Export photo";
    case ExportKind::AllPhotos:
      // A single photo in an all-photos export keeps the singular heading; zero photos reads
      // "Export 0 photos".
      return state.photo_count == 1 ? "Export photo" : fmt::format("Export {} photos", state.photo_count);
    case ExportKind::Video: break;
  }
  // A video export with a clip source is a maneuver clip export.
  return state.clip_source ? "Export maneuver clips" : "Export video";
}

std::string resolution_label(const ExportDialogState& state, std::uint8_t preset) {
  // The size follows the given preset, not the chosen one, so each row of the resolution combo
  // shows its own dimensions.
  const auto [w, h] = export_output_size(state, preset);
  return fmt::format("{} ({}x{})", kResolutionNames[std::min<std::uint8_t>(preset, 2)], w, h);
}

std::string quality_text(const ExportDialogState& state, const QualityChoice& choice) {
  // The custom text shows only the rate, with no size estimate.
  if (choice.custom) return fmt::format("Custom — {:.1f} Mbit/s", state.custom_mbps);
  const auto [w, h] = export_output_size(state, state.resolution);
  // Each preset's rate is worked out at the dialog's current resolution; integer division shows
  // whole Mbit/s, so 5,000,000 reads 5.
  const std::uint32_t rate = preset_bitrate(choice.preset, std::min(w, h));
  const std::uint64_t bytes = estimate_export_bytes(valid_range_seconds(state), rate, state.include_audio);
  return fmt::format("{} — {} Mbit/s (approx. {})", kQualityNames[std::min<std::uint64_t>(choice.preset, 3)],
                     rate / 1'000'000, whole_size_text(bytes));
}

std::string encoder_choice_text(const EncoderChoice& choice) {
  return choice.hardware ? choice.label + " (hardware accelerated)" : choice.label;
}

std::string group_rate_label(const ExportDialogState& state) {
  // Shows the group's rate after the same fallback to 30 that the export applies.
  return "Media group (" + format_frame_rate(usable_frame_rate(state.group_fps)) + ")";
}

std::string fixed_rate_label(double fps) { return format_frame_rate(fps) + " fps"; }

float auto_overlay_scale(const ExportDialogState& state) {
  const auto [w, h] = export_output_size(state, state.resolution);
  // The overlay's top is moved from pane points to output rows when the pane size and origin are
  // usable, as in build_export_settings; otherwise the raw point value is used.
  float y = state.overlay_origin[1];
  if (std::isfinite(state.pane_width) && state.pane_width > 0 && std::isfinite(state.pane_height) &&
      state.pane_height > 0 && std::isfinite(state.overlay_origin[0]) && std::isfinite(y)) {
    y = float(h) * (y / state.pane_height);
  }
  // The room below the overlay: a 1080-row output with its top at 270 leaves 810 rows. A negative
  // top counts as 0, and a top below the frame leaves 0.
  const float below = std::max(float(h) - std::max(y, 0.0f), 0.0f);
  // A non-finite result counts as no room.
  const auto available = static_cast<std::uint32_t>(std::isfinite(below) ? below : 0.0f);
  return overlay_scale_for_frame(OverlayScale::automatic(), h, available, state.overlay_metrics.size());
}

RangeLine range_summary_line(const ExportDialogState& state) {
  const base::Result<TimeRange> range = checked_export_range(state);
  // A range that checked_export_range rejects shows its message as an error line.
  if (!range.ok()) return {range.error(), true};
  const double rate = export_frame_rate(state);
  const double length = range->end - range->start;
  // Times are shown in dialog_zone, the zone the dialog currently uses.
  return {fmt::format("{} — duration {} at {} fps ({} frames)", format_dialog_time(state.dialog_zone, range->start),
                      format_media_duration(length), format_frame_rate(rate),
                      export_total_frames(range->start, range->end, rate)),
          false};
}

RangeLine export_status_line(const ExportDialogState& state, const base::Result<ExportSettings>& validated) {
  if (!validated.ok()) return {validated.error(), true};
  // Reached only with valid settings; the estimate uses the clamped range and the dialog's current
  // bit rate.
  const std::uint64_t bytes =
      estimate_export_bytes(valid_range_seconds(state), state.video_bitrate(), state.include_audio);
  return {fmt::format("approx. {} output", exact_size_text(bytes)), false};
}

std::string maneuver_total_label(const ClipSourceInfo& info) {
  if (info.maneuver_boat) {
    return fmt::format("{}'s maneuvers — {} on the timeline", *info.maneuver_boat, info.maneuvers.size());
  }
  return fmt::format("{} maneuvers on the timeline", info.maneuvers.size());
}

std::string maneuver_count_text(std::uint64_t n) {
  if (n == 0) return "no maneuvers";
  if (n == 1) return "1 maneuver";
  return fmt::format("{} maneuvers", n);
}

std::string clip_range_row_label(const ExportDialogState& state, ClipRangeSource source) {
  const auto index = static_cast<std::size_t>(source);
  std::optional<TimeRange> range;
  if (state.clip_source) {
    // Whole document maps to document_range, which every clip source holds, so only the first two
    // rows can lack times.
    range = source == ClipRangeSource::Selection      ? state.clip_source->selection
            : source == ClipRangeSource::VisibleRange ? state.clip_source->visible_range
                                                      : state.clip_source->document_range;
  }
  // Without a clip source, or when that window range is absent, the row shows its name alone.
  if (!range) return kClipRangeNames[index];
  return fmt::format("{} ({} to {}) — {}", kClipRangeNames[index], format_dialog_time(state.dialog_zone, range->start),
                     format_dialog_time(state.dialog_zone, range->end),
                     maneuver_count_text(state.clip_plans[index].in_range));
}

std::optional<base::Result<ExportSettings>> validate_clip_export(const ExportDialogState& state) {
  const ClipPlan& plan = chosen_clip_plan(state);
  // Only the first clip is checked, and an empty plan yields none, so having no clips stays
  // distinct from a failed check.
  if (plan.clips.empty()) return std::nullopt;
  return build_export_settings(state, plan.clips.front().clip_start, plan.clips.front().clip_end);
}

RangeLine clip_list_line(const ExportDialogState& state, const std::optional<base::Result<ExportSettings>>& validated) {
  // A failed check takes precedence over every other line; no check or a passing one falls
  // through.
  if (validated && !validated->ok()) return {validated->error(), true};
  const ClipPlan& plan = chosen_clip_plan(state);
  if (!plan.clips.empty()) {
    double total = 0;
    // Negative clip lengths count as 0 in the total.
    for (const ManeuverClip& clip : plan.clips) total += std::max(clip.clip_end - clip.clip_start, 0.0);
    const std::uint64_t bytes = estimate_export_bytes(total, state.video_bitrate(), state.include_audio);
    return {fmt::format("{} clips · {} of media · approx. {}", plan.clips.size(), format_media_duration(total),
                        whole_size_text(bytes)),
            false};
  }
  // With no clips, the reasons are tried in order: no clip length, then maneuvers without footage,
  // then no maneuvers in range. The negated test also catches NaN lengths.
  if (!(state.clip_before + state.clip_after > 0)) {
    return {"A clip needs a length: set before or after above 0 s.", true};
  }
  // Maneuvers in range but no clips means none of them had footage.
  if (plan.in_range > 0) return {"No footage for any of these maneuvers.", true};
  return {"No maneuvers in this range.", true};
}

std::optional<std::string> skipped_maneuvers_line(const ExportDialogState& state) {
  const ClipPlan& plan = chosen_clip_plan(state);
  // Shown only when at least one maneuver lacked footage.
  if (plan.no_footage == 0) return std::nullopt;
  return fmt::format("{} maneuvers · {} clips · {} skipped, no footage in {}", plan.in_range, plan.clips.size(),
                     plan.no_footage, state.group_name);
}

}  // namespace present
