/*
 * Turns the launcher's values and the encoder listing into the export dialog's editable state, and
 * turns that state back into the settings of a video or photo export job.
 * build_export_dialog_state fills the derived fields once: codec choices grouped by codec, a
 * starting codec, a range clamped to the footage, and its clock texts. The other functions take
 * the state as const. export_output_size applies the resolution preset and then any fixed aspect,
 * and video_bitrate and build_export_settings build on that size. The overlay origin is rescaled
 * from pane points to output pixels, or to fractions of the pane.
 */
#include "present/export/export_dialog_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/time/utc.h"
#include "base/time/zones.h"
#include "present/clamp.h"
#include "present/export/export_run.h"

namespace present {
namespace {

// A label counts only when it is present and holds a character other than ASCII whitespace; an
// empty or all-blank name falls back to the codec's FourCC text.
bool usable_label(const std::optional<std::string>& label) {
  if (!label) return false;
  return label->find_first_not_of(" \t\r\n\f\v") != std::string::npos;
}

// A fixed aspect's output width for a height: even, at least 2.
std::uint32_t aspect_width(const AspectMode& aspect, std::uint32_t height) {
  // Rounds ratio_w × height / ratio_h, so 16:9 at a height of 1080 gives 1920; a non-finite result
  // or one below 2 becomes 2.
  const double w = std::round(double(aspect.ratio_w) * double(height) / double(aspect.ratio_h));
  if (!std::isfinite(w) || w < 2) return 2;
  // Capping at the largest even 32-bit value keeps the cast in range.
  const double limited = std::min(w, 4294967294.0);
  // Clearing the low bit rounds down to even: 4:3 at a height of 1081 gives 1441.33, rounded to
  // 1441 and kept as 1440.
  const std::uint32_t even = static_cast<std::uint32_t>(limited) & ~std::uint32_t{1};
  return even < 3 ? 2 : even;
}

bool positive_finite(float v) { return std::isfinite(v) && v > 0; }

}  // namespace

std::vector<EncoderChoice> encoder_choices_of(const std::vector<EncoderInfo>& listing) {
  std::vector<EncoderChoice> choices;
  for (const EncoderInfo* info : video_encoder_choices(listing)) {
    // An encoder that does not report hardware counts as software.
    const bool hardware = info->hardware.value_or(false);
    auto same = std::find_if(choices.begin(), choices.end(),
                             [&](const EncoderChoice& c) { return c.codec == info->codec; });
    if (same == choices.end()) {
      choices.push_back({usable_label(info->codec_label) ? *info->codec_label : fourcc_text(info->codec), 1,
                         info->codec, hardware});
      continue;
    }
    // A repeated codec raises the count, and the entry becomes hardware if any of its encoders
    // reports hardware.
    same->count += 1;
    same->hardware = same->hardware || hardware;
    // The label is upgraded only while it is still the FourCC fallback, so the first usable name
    // of a codec wins.
    if (same->label == fourcc_text(same->codec) && usable_label(info->codec_label)) same->label = *info->codec_label;
  }
  return choices;
}

std::string no_encoder_message(std::uint64_t listed_encoder_count) {
  // A nonzero count means the listing had encoders but none became a codec choice; zero means the
  // listing itself was empty.
  if (listed_encoder_count != 0) {
    return fmt::format("None of the {} encoders {} offers can be written into an MP4 (H.264 or HEVC). Try Orvan Web "
                       "Tavio.",
                       listed_encoder_count, "this computer");
  }
  return fmt::format("{} listed no video encoders on {}, so nothing can be exported.", "FFmpeg", "this computer");
}

ExportDialogState build_export_dialog_state(ExportDialogInit init, const std::vector<EncoderInfo>& listing) {
  ExportDialogState state;
  // Copies the launcher's fields into the base part of the state in one assignment; the
  // dialog-only fields keep their defaults.
  static_cast<ExportDialogInit&>(state) = std::move(init);
  state.encoder_choices = encoder_choices_of(listing);
  state.listed_encoder_count = listing.size();
  const auto hardware = std::find_if(state.encoder_choices.begin(), state.encoder_choices.end(),
                                     [](const EncoderChoice& c) { return c.hardware; });
  // Starts on the first hardware codec, else on the first entry; with no choices the index is 0,
  // and build_export_settings returns the no-encoder message before indexing.
  state.codec_index = hardware == state.encoder_choices.end() ? 0 : hardware - state.encoder_choices.begin();
  // footage_start and footage_end may come in either order, so the bounds are sorted before the
  // initial range is clamped.
  const double lo = std::fmin(state.footage_start, state.footage_end);
  const double hi = std::fmax(state.footage_start, state.footage_end);
  state.start = clamp_between(state.initial_start, lo, hi);
  state.end = clamp_between(state.initial_end, lo, hi);
  state.start_text = format_dialog_time(state.zone, state.start);
  state.end_text = format_dialog_time(state.zone, state.end);
  // The overlay starts with the metrics the dialog was opened with, and the shown zone starts as
  // the group's zone.
  state.overlay_metrics = state.opened_metrics;
  state.dialog_zone = state.zone;
  // A 360 view starts with a fixed 16:9 output; other groups keep the group's shape.
  state.aspect = state.is_360_view ? AspectMode::ratio(16, 9) : AspectMode::group_shape();
  if (state.clip_source) {
    state.clip_range = state.clip_source->selection       ? ClipRangeSource::Selection
                       : state.clip_source->visible_range ? ClipRangeSource::VisibleRange
                                                          : ClipRangeSource::Selection;
  }
  return state;
}

std::pair<std::uint32_t, std::uint32_t> export_output_size(const ExportDialogState& state, std::uint8_t resolution) {
  auto [w, h] = scaled_output_size(resolution, state.source_width, state.source_height);
  // A fixed aspect keeps the preset's height and derives the width; a zero ratio part skips the
  // rule, so the preset's width stays.
  if (state.aspect.fixed && state.aspect.ratio_w != 0 && state.aspect.ratio_h != 0) w = aspect_width(state.aspect, h);
  return {w, h};
}

std::uint32_t preset_bitrate(std::uint64_t preset, std::uint32_t smaller_side) {
  static constexpr std::uint32_t kRates[3][4] = {
      {40'000'000, 20'000'000, 10'000'000, 5'000'000},
      {20'000'000, 10'000'000, 5'000'000, 2'000'000},
      {10'000'000, 5'000'000, 2'000'000, 1'000'000},
  };
  // The row follows the output's smaller side: 2160 and above, 1080 and above, else smaller. A
  // 1920x1080 output at preset 1 gives row 1, column 1, so 10,000,000 bit/s.
  const int row = smaller_side >= 2160 ? 0 : smaller_side >= 1080 ? 1 : 2;
  // Presets beyond 3 use the lowest rate of the row.
  return kRates[row][std::min<std::uint64_t>(preset, 3)];
}

std::uint32_t ExportDialogState::video_bitrate() const {
  const auto [w, h] = export_output_size(*this, resolution);
  // Preset rates depend on the output size at the dialog's current resolution; a custom rate does
  // not.
  if (!quality.custom) return preset_bitrate(quality.preset, std::min(w, h));
  // A NaN or infinite custom rate falls back to 1 Mbit/s.
  if (!std::isfinite(custom_mbps)) return 1'000'000;
  // The custom rate is held within 0.1 to 500 Mbit/s, then turned into bits: 12.34 gives
  // 12,340,000.
  const double bits = std::round(std::clamp(custom_mbps, 0.1, 500.0) * 1e6);
  return static_cast<std::uint32_t>(std::clamp(bits, 0.0, 4294967295.0));
}

double usable_frame_rate(double fps) { return std::isfinite(fps) && fps > 0 && fps <= 240 ? fps : 30.0; }

double export_frame_rate(const ExportDialogState& state) {
  // A chosen rate wins even if it is unusable: a choice of 500 becomes 30, not the group's rate.
  return usable_frame_rate(state.fps_choice.value_or(state.group_fps));
}

std::string format_frame_rate(double fps) {
  const double whole = std::round(fps);
  // 29.997 lies within 0.005 of 30 and shows as "30"; 29.97 does not and shows as "29.97".
  if (std::fabs(fps - whole) <= 0.005) return fmt::format("{:.0f}", whole);
  return fmt::format("{:.2f}", fps);
}

// The range is passed in rather than read from the state, so validate_clip_export can check a
// planned clip's range with the dialog's other choices.
base::Result<ExportSettings> build_export_settings(const ExportDialogState& state, double start, double end) {
  // Without codec choices there are no settings; this check also makes the encoder_choices index
  // below valid.
  if (state.encoder_choices.empty()) return base::make_error(no_encoder_message(state.listed_encoder_count));
  const auto [w, h] = export_output_size(state, state.resolution);
  ExportSettings s;
  s.settings = state.settings;
  s.settings.overlay_scale =
      state.overlay_auto ? OverlayScale::automatic() : OverlayScale::fixed(state.fixed_overlay_scale);
  s.runner_cleans_output = true;
  s.overlay_metrics = state.overlay_metrics;
  s.overlay_boats = state.overlay_boats;
  s.audio_mode = static_cast<std::uint32_t>(state.include_audio ? ExportAudioMode::Aac : ExportAudioMode::None);
  s.aac_bitrate = kDefaultAacBitrate;
  s.view = state.view;
  s.span_rotations = state.span_rotations;
  s.fit = state.fit;
  s.start = start;
  s.end = end;
  s.fps = export_frame_rate(state);
  s.width = w;
  s.height = h;
  // codec_index is capped to the last entry, which the empty check above keeps in range.
  s.codec = state.encoder_choices[std::min<std::uint64_t>(state.codec_index, state.encoder_choices.size() - 1)].codec;
  s.video_bitrate = state.video_bitrate();
  s.overlay_origin = state.overlay_origin;
  // The origin stays in pane points unless the pane size is positive and the origin finite. It is
  // then scaled to output pixels: x = 10 in an 800-point pane at a width of 1920 becomes 24.
  const auto [x, y] = state.overlay_origin;
  if (positive_finite(state.pane_width) && positive_finite(state.pane_height) && std::isfinite(x) && std::isfinite(y)) {
    s.overlay_origin = {float(w) * (x / state.pane_width), float(h) * (y / state.pane_height)};
  }
  return s;
}

PhotoExportSettings build_photo_export_settings(const ExportDialogState& state) {
  PhotoExportSettings s;
  s.settings = state.settings;
  s.settings.overlay_scale =
      state.overlay_auto ? OverlayScale::automatic() : OverlayScale::fixed(state.fixed_overlay_scale);
  s.overlay_metrics = state.overlay_metrics;
  s.overlay_boats = state.overlay_boats;
  s.zone = state.zone;
  s.photo_downscale = state.photo_downscale;
  s.photo_max_side = state.photo_max_side;
  s.view = state.view;
  s.span_rotations = state.span_rotations;
  s.fit = state.fit;
  const auto [x, y] = state.overlay_origin;
  if (positive_finite(state.pane_width) && positive_finite(state.pane_height) && std::isfinite(x) && std::isfinite(y)) {
    // Photos get the origin as a fraction of the pane instead of pixels, so 10 of 800 points
    // becomes 0.0125.
    s.overlay_origin = {x / state.pane_width, y / state.pane_height};
  }
  return s;
}

TimeRange footage_span(const std::vector<MediaSpan>& spans) {
  // Starts inverted so that the first span sets both ends; with no spans the result stays
  // inverted, with end below start.
  TimeRange footage{kUnknownEnd, -kUnknownEnd};
  for (const MediaSpan& span : spans) {
    // A span of unknown length counts only its start.
    const double end = span.duration == kUnknownEnd ? span.start : span.start + span.duration;
    footage.start = std::min(footage.start, span.start);
    footage.end = std::max(footage.end, end);
  }
  return footage;
}

TimeRange initial_export_range(const std::optional<TimeRange>& selection, const std::optional<TimeRange>& visible,
                               const TimeRange& footage) {
  for (const std::optional<TimeRange>& candidate : {selection, visible}) {
    // A missing, non-finite or zero-length candidate is skipped.
    if (!candidate || !std::isfinite(candidate->start) || !std::isfinite(candidate->end) ||
        candidate->start == candidate->end) {
      continue;
    }
    const double lower = std::max(std::min(candidate->start, candidate->end), footage.start);
    const double upper = std::min(std::max(candidate->start, candidate->end), footage.end);
    // Put in order and clipped, a selection from 100 to 50 against footage from 60 to 200 becomes
    // 60 to 100. A piece of 0.1 s or less passes on to the visible range.
    if (upper > lower && upper - lower > 0.1) return {lower, upper};
  }
  return footage;
}

std::pair<std::string, std::string> clock_parts(const std::optional<std::string>& zone, double t) {
  if (zone) {
    if (const std::optional<std::string> iso = base::format_iso_in_zone(t, *zone)) {
      const std::size_t tee = iso->find('T');
      // The clock is the 8 characters after the 'T', so any fraction or offset is dropped. With no
      // zone text, or no 'T' with 8 characters after it, UTC is used.
      if (tee != std::string::npos && iso->size() - tee - 1 >= 8) return {iso->substr(0, tee), iso->substr(tee + 1, 8)};
    }
  }
  auto [date, time] = base::split_utc_date_time(t);
  // The UTC clock is cut to the same 8 characters.
  if (time.size() > 8) time.resize(8);
  return {date, time};
}

std::string format_dialog_time(const std::optional<std::string>& zone, double t) {
  if (!std::isfinite(t)) return "--:--:--";
  return clock_parts(zone, t).second;
}

}  // namespace present
