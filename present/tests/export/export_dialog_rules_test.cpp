// The export dialog's rules without a window: the state it opens with, range entry and checks,
// output size and bit rate, size texts, the settings it builds, clip planning and naming, and
// the metric picker.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "base/time/utc.h"
#include "base/time/zones.h"
#include "present/clamp.h"
#include "present/export/clip_planning.h"
#include "present/export/export_dialog_state.h"
#include "present/export/export_dialog_texts.h"
#include "present/export/export_range.h"
#include "present/export/metric_picker.h"
#include "present/export/output_names.h"
#include "present/media_duration.h"

namespace present {
namespace {
namespace export_dialog_rules_test {

namespace fs = std::filesystem;
// Checks, with no window, the plain functions behind the export dialog: duration and clock text,
// the dialog state built from an init struct and an encoder list, output size, bit rate and size
// estimates, range checks and the settings built from them, maneuver clip planning and its cache,
// file naming and reservation on disk, and the metric picker and list edits. Most tests build a
// state through video_state or clip_state, then overwrite single fields and call one function.
// Each expectation therefore follows from the defaults those helpers fill in. Case tables stream a
// label into each failure. Disk tests work in a temporary folder named by process id and remove it
// at the end.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Splits fractional seconds into whole seconds and rounded milliseconds, so 30.25 becomes 30 s and
// 250 ms. The optional result is dereferenced directly, so callers pass only valid calendar
// components.
double utc(int y, int mo, int d, int h, int mi, double s = 0) {
  const double whole = std::floor(s);
  return *base::unix_time_from_utc_components(y, mo, d, h, mi, std::uint32_t(whole),
                                              std::uint32_t(std::round((s - whole) * 1000)));
}
// Reads the components as wall-clock time in the named zone, with milliseconds fixed at 0.
double local(const char* zone, int y, int mo, int d, int h, int mi, int s = 0) {
  return *base::unix_time_from_local_components(y, mo, d, h, mi, s, 0, zone);
}

// Only the codec, the label and the hardware flag vary between tests. The first two fields are the
// same for every encoder built here.
EncoderInfo encoder(std::uint32_t codec, std::optional<std::string> label, std::optional<bool> hardware) {
  return {"enc", std::nullopt, std::move(label), codec, hardware};
}

// A video dialog over [1000, 1100] of footage, 3840x2160 at 30 fps, one H.264 encoder.
ExportDialogState video_state(ExportDialogInit init = {}) {
  // Each default applies only while its field is zero, so a caller's nonzero value survives. Only
  // the width is tested, so a caller that sets the width but not the height keeps a zero height.
  if (init.source_width == 0) {
    init.source_width = 3840;
    init.source_height = 2160;
  }
  // Only footage_end decides whether both footage bounds are replaced. The clamping test therefore
  // keeps its reversed bounds of 1100 and 1000.
  if (init.footage_end == 0) {
    init.footage_start = 1000;
    init.footage_end = 1100;
  }
  // The initial range is filled in only when both ends are zero. A NaN start next to a nonzero end
  // is kept and reaches the builder unchanged.
  if (init.initial_start == 0 && init.initial_end == 0) {
    init.initial_start = 1000;
    init.initial_end = 1100;
  }
  // A NaN rate is not zero, so it passes through unchanged. The frame-rate test calls the builder
  // directly for that reason.
  if (init.group_fps == 0) init.group_fps = 30;
  // One H.264 encoder with no hardware flag, so there is exactly one codec choice and it sits at
  // index 0.
  return build_export_dialog_state(std::move(init), {encoder(kFourccAvc1, "H.264", std::nullopt)});
}

TEST(MediaDuration, RoundsToTenthsBeforeSplitting) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {
      {59.94, "59.9 s"},    {75.3, "1:15.3"},     {3725.5, "1:02:05.5"}, {-1, "0.0 s"},
      {kNaN, "0.0 s"},      {kInf, "0.0 s"},      {0, "0.0 s"},          {119.96, "2:00.0"},
      {59.96, "1:00.0"},    {3599.96, "1:00:00.0"}, {60, "1:00.0"},      {0.04, "0.0 s"},
      {36000.25, "10:00:00.3"},
  };
  // Rounding to tenths happens before splitting into hours and minutes. So 59.96 becomes 60.0 and
  // reads "1:00.0", and 3599.96 becomes "1:00:00.0". Under a minute the text ends in " s".
  // Negative, NaN and infinite input all read "0.0 s". 36000.25 rounds its half up to 36000.3.
  for (const Case& c : cases) EXPECT_EQ(format_media_duration(c.seconds), c.text) << c.seconds;
}

TEST(MediaDuration, SplitsWholeSecondsForTables) {
  EXPECT_EQ(split_rounded_duration(3723.5, 1), (DurationParts{1, 2, 4, 0}));  // halves away from zero
  // 59.5 rounds to 60, which carries into one whole minute.
  EXPECT_EQ(split_rounded_duration(59.5, 1), (DurationParts{0, 1, 0, 0}));
  // The last part counts units of the given divisor. 7.25 at 10 is 72.5 tenths, which rounds away
  // from zero to 73: 7 s and 3 tenths.
  EXPECT_EQ(split_rounded_duration(7.25, 10), (DurationParts{0, 0, 7, 3}));
  // A negative or NaN duration gives an empty result rather than zero parts.
  EXPECT_FALSE(split_rounded_duration(-0.5, 1));
  EXPECT_FALSE(split_rounded_duration(kNaN, 10));
  EXPECT_TRUE(split_rounded_duration(1e300, 10));  // saturates instead of overflowing
}

TEST(ClockEntry, ReadsWallClockTimesNearTheReference) {
  // A noon reference keeps every valid entry on the reference's own day, so each result is that
  // day at the given clock.
  const double ref = utc(2024, 5, 3, 12, 0);
  struct Case {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"7:5", utc(2024, 5, 3, 7, 5)},
      {"07:05:30.25", utc(2024, 5, 3, 7, 5, 30.25)},
      {" 13 : 04 : 05 ", utc(2024, 5, 3, 13, 4, 5)},
      {"+7:+5", utc(2024, 5, 3, 7, 5)},
      {"23:59:59.5", utc(2024, 5, 3, 23, 59, 59.5)},
      {"0:00", utc(2024, 5, 3, 0, 0)},
      {"24:00", std::nullopt},
      {"12:60", std::nullopt},
      {"12:00:60", std::nullopt},
      {"+", std::nullopt},
      {"+:00", std::nullopt},
      {"-1:00", std::nullopt},
      {"1:2:3:4", std::nullopt},
      {"", std::nullopt},
      {"12", std::nullopt},
      {"12:00:inf", std::nullopt},
      {"12:00:nan", std::nullopt},
      {"12:00:-1", std::nullopt},
      {"12:00:1e1", std::nullopt},
      {"12::00", std::nullopt},
  };
  for (const Case& c : cases) {
    // The accepted cases allow spaces around parts and a plus sign before a number, and take
    // seconds with a fraction. Hours must be under 24, minutes under 60 and seconds under 60. A
    // single field, four fields, an empty field, a sign alone, a negative, an exponent, inf and
    // nan are all refused.
    EXPECT_EQ(parse_clock_entry(std::nullopt, c.text, ref), c.expected) << c.text;
  }
  // A NaN reference refuses even a well-formed entry.
  EXPECT_FALSE(parse_clock_entry(std::nullopt, "12:00", kNaN));
}

TEST(ClockEntry, MovesAcrossMidnightToTheNearestDay) {
  const char* berlin = "Europe/Berlin";
  const double start = local(berlin, 2024, 5, 3, 23, 50);
  // From 23:50 local, "00:10" lands 20 minutes later on the next day, not 23 h 40 min earlier on
  // the same day.
  EXPECT_EQ(parse_clock_entry(std::string(berlin), "00:10", start), start + 20 * 60);
  // Seen from 00:10, "23:40" lands 30 minutes earlier on the previous day, which is 10 minutes
  // before the first reference.
  EXPECT_EQ(parse_clock_entry(std::string(berlin), "23:40", start + 20 * 60), start - 10 * 60);
  // Without a zone the clock is UTC's.
  const double late = utc(2024, 5, 3, 23, 50);
  EXPECT_EQ(parse_clock_entry(std::nullopt, "00:10", late), late + 20 * 60);
  // An unknown zone reads the text as UTC.
  EXPECT_EQ(parse_clock_entry(std::string("Nowhere/City"), "00:10", late), late + 20 * 60);
}

TEST(ClockParts, SplitsLocalDateAndClock) {
  const double t = utc(2024, 5, 3, 22, 30, 15.75);
  // 22:30:15.75 UTC is 00:30:15 on the next day in Berlin at its summer offset of two hours. The
  // seconds fraction is dropped, not rounded up to 16.
  EXPECT_EQ(clock_parts(std::string("Europe/Berlin"), t), std::make_pair(std::string("2024-05-04"), std::string("00:30:15")));
  EXPECT_EQ(clock_parts(std::nullopt, t), std::make_pair(std::string("2024-05-03"), std::string("22:30:15")));
  // An unknown zone falls back to the UTC clock.
  EXPECT_EQ(clock_parts(std::string("Nowhere/City"), t).second, "22:30:15");
  EXPECT_EQ(format_dialog_time(std::nullopt, kNaN), "--:--:--");
}

TEST(ExportDialogState, GroupsEncodersByCodec) {
  const std::vector<EncoderInfo> three_h264 = {encoder(kFourccAvc1, "H.264", std::nullopt),
                                               encoder(kFourccAvc1, "H.264", true),
                                               encoder(kFourccAvc1, std::nullopt, std::nullopt)};
  ExportDialogState state = build_export_dialog_state({}, three_h264);
  ASSERT_EQ(state.encoder_choices.size(), 1u);
  // The three H.264 encoders collapse into one choice with a count of 3. The last field is true
  // because one of them is marked hardware, and the label comes from the encoders that have one.
  EXPECT_EQ(state.encoder_choices[0], (EncoderChoice{"H.264", 3, kFourccAvc1, true}));
  EXPECT_EQ(state.codec_index, 0u);

  const std::vector<EncoderInfo> unlabelled = {encoder(kFourccAvc1, std::nullopt, std::nullopt),
                                               encoder(kFourccAvc1, "  ", std::nullopt)};
  // When no encoder has a non-blank label, the choice is named by the codec's four-character text.
  EXPECT_EQ(build_export_dialog_state({}, unlabelled).encoder_choices[0].label, "avc1");
  // A later encoder names a codec first listed without a name.
  const std::vector<EncoderInfo> named_later = {encoder(kFourccHvc1, std::nullopt, std::nullopt),
                                                encoder(kFourccHvc1, "HEVC", std::nullopt)};
  // The label is taken from a later encoder when the first one has none.
  EXPECT_EQ(build_export_dialog_state({}, named_later).encoder_choices[0].label, "HEVC");

  // The first hardware choice is selected.
  const std::vector<EncoderInfo> mixed = {encoder(kFourccAvc1, "H.264", std::nullopt),
                                          encoder(kFourccHvc1, "HEVC", true)};
  // The hardware HEVC choice wins the default selection even though it is listed second.
  EXPECT_EQ(build_export_dialog_state({}, mixed).codec_index, 1u);
}

TEST(ExportDialogState, WithoutMp4EncodersNothingCanBeExported) {
  // Neither codec is kFourccAvc1 or kFourccHvc1, so both encoders are dropped from the choices.
  // The error still counts the 2 listed encoders.
  const std::vector<EncoderInfo> other = {encoder(0x76703039, "VP9", std::nullopt), encoder(0x61763031, "AV1", true)};
  ExportDialogInit init;
  init.footage_start = 0;
  init.footage_end = 10;
  init.initial_end = 10;
  ExportDialogState state = build_export_dialog_state(init, other);
  EXPECT_TRUE(state.encoder_choices.empty());
  EXPECT_EQ(validate_export_range(state).error(),
            "None of the 2 encoders this computer offers can be written into an MP4 (H.264 or HEVC). Try Orvan Web "
            "Tavio.");
  // With an empty list the message changes from counting encoders to saying that none were listed.
  state = build_export_dialog_state(init, {});
  EXPECT_EQ(validate_export_range(state).error(),
            "FFmpeg listed no video encoders on this computer, so nothing can be exported.");
}

TEST(ExportDialogState, ClampsTheInitialRangeIntoTheFootage) {
  ExportDialogInit init;
  init.footage_start = 1100;  // either order
  init.footage_end = 1000;
  init.initial_start = 900;
  init.initial_end = 1200;
  // The reversed footage bounds are put in order, and 900–1200 is clamped to 1000–1100. 1000 s
  // after the epoch in UTC reads 00:16:40.
  ExportDialogState state = video_state(init);
  EXPECT_EQ(state.start, 1000);
  EXPECT_EQ(state.end, 1100);
  EXPECT_EQ(state.start_text, "00:16:40");

  // A NaN start is not clamped. It stays NaN, shows dashes, and fails validation with the entry
  // message.
  init.initial_start = kNaN;
  state = video_state(init);
  EXPECT_TRUE(std::isnan(state.start));
  EXPECT_EQ(state.start_text, "--:--:--");
  EXPECT_EQ(validate_export_range(state).error(), "Enter a start and end time as HH:MM:SS.");
}

TEST(ExportDialogState, StartsWithTheDocumentedChoices) {
  ExportDialogInit init;
  init.is_360_view = true;
  init.clip_source = ClipSourceInfo{};
  init.clip_source->visible_range = TimeRange{0, 1};
  // A 360 view opens at 16:9. A clip source that has only a visible range opens on that range. The
  // clip lengths default to 20 s before and 10 s after.
  ExportDialogState state = video_state(init);
  EXPECT_EQ(state.aspect, AspectMode::ratio(16, 9));
  EXPECT_EQ(state.clip_range, ClipRangeSource::VisibleRange);
  EXPECT_EQ(state.quality, QualityChoice::preset_at(1));
  EXPECT_EQ(state.clip_before, 20);
  EXPECT_EQ(state.clip_after, 10);
  EXPECT_TRUE(state.include_audio);
  EXPECT_EQ(state.photo_max_side, 1600u);

  init.is_360_view = false;
  init.clip_source->selection = TimeRange{0, 1};
  state = video_state(init);
  // Without a 360 view the aspect follows the group's shape, and a selection takes precedence over
  // the visible range.
  EXPECT_EQ(state.aspect, AspectMode::group_shape());
  EXPECT_EQ(state.clip_range, ClipRangeSource::Selection);
  init.clip_source = ClipSourceInfo{};
  // A clip source with neither a selection nor a visible range still opens on Selection.
  EXPECT_EQ(video_state(init).clip_range, ClipRangeSource::Selection);
}

TEST(OutputOptions, SizeAndBitRateFollowResolutionAspectAndQuality) {
  struct Case {
    std::uint32_t src_w, src_h;
    std::uint8_t resolution;
    AspectMode aspect;
    std::uint32_t w, h;
    std::array<std::uint32_t, 4> presets;  // Very High … Low
  } cases[] = {
      {3840, 2160, 0, AspectMode::group_shape(), 3840, 2160, {40'000'000, 20'000'000, 10'000'000, 5'000'000}},
      {3840, 2160, 1, AspectMode::group_shape(), 1920, 1080, {20'000'000, 10'000'000, 5'000'000, 2'000'000}},
      {3840, 2160, 2, AspectMode::group_shape(), 960, 540, {10'000'000, 5'000'000, 2'000'000, 1'000'000}},
      // Portrait at 16:9: round(3413.33) made even; the smaller side 1920 picks the middle row.
      {1080, 1920, 0, AspectMode::ratio(16, 9), 3412, 1920, {20'000'000, 10'000'000, 5'000'000, 2'000'000}},
      {1920, 1080, 0, AspectMode::ratio(16, 9), 1920, 1080, {20'000'000, 10'000'000, 5'000'000, 2'000'000}},
      {2, 2, 0, AspectMode::ratio(16, 9), 4, 2, {10'000'000, 5'000'000, 2'000'000, 1'000'000}},
      {1920, 1080, 0, AspectMode::ratio(0, 9), 1920, 1080, {20'000'000, 10'000'000, 5'000'000, 2'000'000}},
      {1920, 1080, 0, AspectMode::ratio(1, 1), 1080, 1080, {20'000'000, 10'000'000, 5'000'000, 2'000'000}},
  };
  for (const Case& c : cases) {
    ExportDialogInit init;
    init.source_width = c.src_w;
    init.source_height = c.src_h;
    ExportDialogState state = video_state(init);
    state.resolution = c.resolution;
    state.aspect = c.aspect;
    // Portrait 1080x1920 at 16:9 keeps the height 1920 and needs a width of 1920·16/9 = 3413.33,
    // which rounds and is made even to 3412. 2x2 at 16:9 gives 4x2. A zero ratio term keeps the
    // source shape. A 1:1 ratio takes the smaller side, giving 1080x1080. Resolution 1 halves the
    // source and 2 quarters it.
    EXPECT_EQ(export_output_size(state, c.resolution), std::make_pair(c.w, c.h)) << c.src_w << "x" << c.src_h;
    for (std::uint64_t p = 0; p < 4; ++p) {
      state.quality = QualityChoice::preset_at(p);
      // The bit-rate row follows the output's smaller side: 2160 takes the top row, 1080 and 1920
      // the middle row, and 540 and 2 the bottom row.
      EXPECT_EQ(state.video_bitrate(), c.presets[p]) << c.w << "x" << c.h << " preset " << p;
    }
    // An index past the last preset falls back to Low instead of failing.
    state.quality = QualityChoice::preset_at(7);  // counts as "Low"
    EXPECT_EQ(state.video_bitrate(), c.presets[3]);
  }
}

TEST(OutputOptions, CustomBitRateIsClamped) {
  struct Case {
    double mbps;
    std::uint32_t bits;
  } cases[] = {{0.05, 100'000}, {1000, 500'000'000}, {kNaN, 1'000'000}, {kInf, 1'000'000}, {12.5, 12'500'000}};
  ExportDialogState state = video_state();
  state.quality = QualityChoice::custom_rate();
  for (const Case& c : cases) {
    state.custom_mbps = c.mbps;
    EXPECT_EQ(state.video_bitrate(), c.bits) << c.mbps;
  }
  state.custom_mbps = 10;
  // The custom text always shows one decimal, even for a whole number.
  EXPECT_EQ(quality_text(state, state.quality), "Custom — 10.0 Mbit/s");
}

TEST(OutputOptions, FrameRatesAreUsableAndWrittenShort) {
  struct Case {
    double group_fps;
    std::optional<double> choice;
    double used;
    const char* group_label;
  } cases[] = {
      {29.97, std::nullopt, 29.97, "Media group (29.97)"},
      {30.001, std::nullopt, 30.001, "Media group (30)"},
      {30.0, std::nullopt, 30, "Media group (30)"},
      {-1, std::nullopt, 30, "Media group (30)"},
      {kNaN, std::nullopt, 30, "Media group (30)"},
      {250, std::nullopt, 30, "Media group (30)"},
      {29.97, 50.0, 50, "Media group (29.97)"},
      {29.97, 0.0, 30, "Media group (29.97)"},
      {29.97, 300.0, 30, "Media group (29.97)"},
      {29.97, kNaN, 30, "Media group (29.97)"},
  };
  for (const Case& c : cases) {
    ExportDialogInit init;
    init.group_fps = c.group_fps;
    ExportDialogState state = build_export_dialog_state(init, {encoder(kFourccAvc1, "H.264", std::nullopt)});
    state.fps_choice = c.choice;
    // The group rate is used while it is finite and positive; -1, NaN and 250 fall back to 30. A
    // chosen rate overrides the group rate, but an unusable choice (0, 300 or NaN) falls back to
    // 30, not to the group rate.
    EXPECT_EQ(export_frame_rate(state), c.used) << c.group_fps;
    // The label keeps at most two decimals and drops trailing zeros, so 30.001 reads "30". It
    // always shows the group's own rate, even when a fixed rate is chosen.
    EXPECT_EQ(group_rate_label(state), c.group_label);
  }
  EXPECT_EQ(fixed_rate_label(24), "24 fps");
}

TEST(OutputOptions, SizeEstimatesAndTheirTexts) {
  // The quality choices and the clip list: whole kB and MB.
  EXPECT_EQ(whole_size_text(estimate_export_bytes(60, 10'000'000, true)), "76 MB");
  EXPECT_EQ(whole_size_text(estimate_export_bytes(60, 10'000'000, false)), "75 MB");
  // 7200 s at 40 Mbit/s is 36,000,000,000 bytes plus 115,200,000 of audio. That is 36.1152 GB,
  // shown with two decimals.
  EXPECT_EQ(whole_size_text(estimate_export_bytes(7200, 40'000'000, true)), "36.12 GB");
  EXPECT_EQ(whole_size_text(1500), "2 kB");
  // 30.3125 s at 10 Mbit/s is 37,890,625 bytes plus 485,000 of audio, which makes 38,375,625 bytes
  // and rounds to 38 MB.
  EXPECT_EQ(whole_size_text(estimate_export_bytes(30.3125, 10'000'000, true)), "38 MB");
  EXPECT_EQ(whole_size_text(estimate_export_bytes(60, 20'000'000, true)), "151 MB");
  // 840 s at 10 Mbit/s is 1,050,000,000 bytes plus 13,440,000 of audio, which makes 1.06 GB.
  EXPECT_EQ(whole_size_text(estimate_export_bytes(840, 10'000'000, true)), "1.06 GB");
  EXPECT_EQ(whole_size_text(1'000'000), "1 MB");
  // Just under a megabyte stays in kB even when rounding reaches 1000.
  EXPECT_EQ(whole_size_text(999'999), "1000 kB");
  // The status line's text: kB and MB in their shortest decimal form.
  const struct {
    std::uint64_t bytes;
    const char* text;
  } exact[] = {{estimate_export_bytes(60, 10'000'000, true), "75.96 MB"},
               {estimate_export_bytes(60, 10'000'000, false), "75 MB"},
               {estimate_export_bytes(7200, 40'000'000, true), "36.12 GB"},
               {1'923'000, "1.923 MB"},
               {1'000'000, "1 MB"},
               {999'999, "999.999 kB"},
               {1500, "1.5 kB"},
               {1, "0.001 kB"},
               {0, "0 kB"},
               {999'999'999, "999.999999 MB"},
               {1'000'000'000, "1.00 GB"}};
  // Below a gigabyte the exact text drops trailing zeros. From a gigabyte up it always shows two
  // decimals, as "1.00 GB" shows.
  for (const auto& c : exact) EXPECT_EQ(exact_size_text(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(estimate_export_bytes(-1, 10'000'000, true), 0u);
  EXPECT_EQ(estimate_export_bytes(kNaN, 10'000'000, true), 0u);
  // Durations that are negative or NaN give 0 bytes, and a huge duration saturates at the largest
  // unsigned value.
  EXPECT_EQ(estimate_export_bytes(1e300, 10'000'000, true), std::numeric_limits<std::uint64_t>::max());

  // The quality combo sizes the dialog's valid range at each preset.
  ExportDialogInit init;
  init.initial_start = 1000;
  init.initial_end = 1060;
  ExportDialogState state = video_state(init);
  state.resolution = 1;
  // The range 1000–1060 is 60 s. At resolution 1 the output is 1920x1080, where Very High is 20
  // Mbit/s: 150,000,000 bytes plus 960,000 of audio rounds to 151 MB.
  EXPECT_EQ(quality_text(state, QualityChoice::preset_at(0)), "Very High — 20 Mbit/s (approx. 151 MB)");
  state.end = state.start;  // nothing valid: no size
  // An empty range sizes to 0 kB but still shows the preset's rate.
  EXPECT_EQ(quality_text(state, QualityChoice::preset_at(3)), "Low — 2 Mbit/s (approx. 0 kB)");
}

TEST(RangeValidation, MessagesInOrderAndTheClampedRange) {
  struct Case {
    double start, end;
    const char* message;  // null: settings over [set_start, set_end]
    double set_start = 0, set_end = 0;
  } cases[] = {
      {kNaN, 1050, "Enter a start and end time as HH:MM:SS."},
      {1050, kInf, "Enter a start and end time as HH:MM:SS."},
      {1060, 1030, "The end time is before the start time."},
      {1100, 1200, "That range lies outside this media group."},  // starts at the footage's end
      {900, 1000, "That range lies outside this media group."},
      {1050, 1050, "The start and end times are the same."},
      {1050, 1150, nullptr, 1050, 1100},  // clamped silently
      {950, 1010, nullptr, 1000, 1010},
      {1010, 1040, nullptr, 1010, 1040},
  };
  for (const Case& c : cases) {
    ExportDialogState state = video_state();
    state.start = c.start;
    state.end = c.end;
    // The checks run in order. A non-finite end comes first, then a reversed range, then a range
    // outside the footage, then equal ends. 1100–1200 only touches the footage's end and counts as
    // outside.
    const base::Result<ExportSettings> result = validate_export_range(state);
    const RangeLine line = range_summary_line(state);
    if (c.message) {
      ASSERT_FALSE(result.ok()) << c.start;
      EXPECT_EQ(result.error(), c.message);
      // The summary line repeats the validation message word for word and marks it as an error.
      EXPECT_EQ(line.text, c.message);
      EXPECT_TRUE(line.error);
    } else {
      ASSERT_TRUE(result.ok()) << result.error();
      // A partly overlapping range is clamped without a message: 1050–1150 becomes 1050–1100, and
      // 950–1010 becomes 1000–1010.
      EXPECT_EQ(result->start, c.set_start);
      EXPECT_EQ(result->end, c.set_end);
      EXPECT_FALSE(line.error);
    }
  }
  // The footage's own range is refused when it is not finite.
  ExportDialogInit init;
  init.footage_start = 1000;
  init.footage_end = kInf;
  init.initial_start = 1000;
  init.initial_end = 1010;
  // An infinite footage end gives the same entry message as a non-finite entered time.
  EXPECT_EQ(validate_export_range(video_state(init)).error(), "Enter a start and end time as HH:MM:SS.");
}

TEST(RangeValidation, SummaryLineAndStatusLine) {
  ExportDialogInit init;
  init.group_fps = 30000.0 / 1001.0;
  init.initial_start = 1010;
  init.initial_end = 1040;
  ExportDialogState state = video_state(init);
  // 30000/1001 is about 29.97003 fps, and over 30 s that is 899.1 frames, shown as 899. The line
  // starts with the start time: 1010 s after the epoch in UTC is 00:16:50.
  EXPECT_EQ(range_summary_line(state).text, "00:16:50 — duration 30.0 s at 29.97 fps (899 frames)");
  state.quality = QualityChoice::preset_at(2);
  state.resolution = 0;  // 3840x2160 Medium: 10 Mbit/s; 30 s with audio
  // 30 s at 10 Mbit/s is 37,500,000 bytes, and 480,000 bytes of audio bring it to 37.98 MB.
  EXPECT_EQ(export_status_line(state, validate_export_range(state)).text, "approx. 37.98 MB output");
  state.end = 1040.3125;  // 38,375,625 bytes
  EXPECT_EQ(export_status_line(state, validate_export_range(state)).text, "approx. 38.375625 MB output");
  state.end = 1000;
  // A validation error replaces the size estimate in the status line.
  EXPECT_EQ(export_status_line(state, validate_export_range(state)).text, "The end time is before the start time.");
}

TEST(ExportSettingsBuild, CarriesTheDialogsChoices) {
  ExportDialogInit init;
  init.source_width = 1920;
  init.source_height = 1080;
  init.overlay_origin = {100, 50};
  init.pane_width = 800;
  init.pane_height = 450;
  init.fit = true;
  init.opened_metrics = {Metric::for_channel("SOG")};
  init.overlay_boats = {"b1"};
  init.view.yaw = 40;
  ExportDialogState state = video_state(init);
  state.resolution = 1;
  state.include_audio = false;
  state.overlay_auto = false;
  state.fixed_overlay_scale = 1.5f;
  state.codec_index = 9;  // beyond the list: the last choice
  // Resolution 1 of 1920x1080 is 960x540. The pane of 800x450 therefore scales by 1.2, moving the
  // origin from 100,50 to 120,60.
  const base::Result<ExportSettings> s = build_export_settings(state, 1010, 1020);
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->width, 960u);
  EXPECT_EQ(s->height, 540u);
  EXPECT_FLOAT_EQ(s->overlay_origin[0], 120.0f);
  EXPECT_FLOAT_EQ(s->overlay_origin[1], 60.0f);
  // Turning audio off is written as mode 0.
  EXPECT_EQ(s->audio_mode, 0u);
  EXPECT_EQ(s->settings.overlay_scale, OverlayScale::fixed(1.5f));
  EXPECT_EQ(s->codec, kFourccAvc1);
  // With the default preset at 960x540 the bottom row applies, which gives 5 Mbit/s.
  EXPECT_EQ(s->video_bitrate, 5'000'000u);
  // No output path is set yet, and the settings flag output cleanup for the runner.
  EXPECT_TRUE(s->output_path.empty());
  EXPECT_TRUE(s->runner_cleans_output);
  EXPECT_TRUE(s->fit);
  EXPECT_EQ(s->view.yaw, 40);
  EXPECT_EQ(s->overlay_metrics, init.opened_metrics);

  state.pane_width = 0;  // no usable pane: the origin stays in points
  // A zero pane width leaves the origin unscaled, in points, instead of dividing by zero.
  EXPECT_FLOAT_EQ(build_export_settings(state, 1010, 1020)->overlay_origin[0], 100.0f);
}

TEST(ExportSettingsBuild, PhotoSettingsKeepTheOriginAsAFraction) {
  ExportDialogInit init;
  init.kind = ExportKind::AllPhotos;
  init.overlay_origin = {100, 50};
  init.pane_width = 800;
  init.pane_height = 400;
  init.zone = "Europe/Berlin";
  ExportDialogState state = video_state(init);
  state.photo_downscale = true;
  state.photo_max_side = 2000;
  PhotoExportSettings s = build_photo_export_settings(state);
  // Photo origins are fractions of the pane: 100/800 and 50/400 both give 0.125.
  EXPECT_FLOAT_EQ(s.overlay_origin[0], 0.125f);
  EXPECT_FLOAT_EQ(s.overlay_origin[1], 0.125f);
  EXPECT_EQ(s.zone, std::optional<std::string>("Europe/Berlin"));
  EXPECT_TRUE(s.photo_downscale);
  EXPECT_EQ(s.photo_max_side, 2000u);
  state.overlay_origin = {std::numeric_limits<float>::quiet_NaN(), 1};
  s = build_photo_export_settings(state);
  // A NaN in either component resets both components to zero.
  EXPECT_EQ(s.overlay_origin, (std::array<float, 2>{0, 0}));
}

TEST(ExportDialogHeading, NamesTheKind) {
  ExportDialogState state = video_state();
  EXPECT_EQ(export_dialog_heading(state), "Export video");
  state.clip_source = ClipSourceInfo{};
  // A clip source turns a video export into a clip export.
  EXPECT_EQ(export_dialog_heading(state), "Export maneuver clips");
  state.kind = ExportKind::Photo;
  EXPECT_EQ(export_dialog_heading(state), "Export photo");
  state.kind = ExportKind::AllPhotos;
  state.photo_count = 1;
  // One photo in an all-photos export reads as singular, and a count of 12 reads as plural.
  EXPECT_EQ(export_dialog_heading(state), "Export photo");
  state.photo_count = 12;
  EXPECT_EQ(export_dialog_heading(state), "Export 12 photos");
}

// --- Maneuver clips ---

constexpr double kNoon = 1714737600;  // 2024-05-03 12:00:00 UTC

ExportDialogState clip_state(std::vector<ClipManeuver> maneuvers, std::vector<TimeRange> spans,
                             TimeRange document = {kNoon - 3600, kNoon + 3600}) {
  // The group name "Bow" starts every clip file name tested below.
  ExportDialogInit init;
  init.group_name = "Bow";
  ClipSourceInfo info;
  info.maneuvers = std::move(maneuvers);
  info.document_range = document;
  info.footage_spans = spans;
  // The footage runs from the first span's start to the last span's end. The spans must therefore
  // be passed in time order, and an empty list collapses to noon.
  init.footage_start = spans.empty() ? kNoon : spans.front().start;
  init.footage_end = spans.empty() ? kNoon : spans.back().end;
  init.initial_start = init.footage_start;
  init.initial_end = init.footage_end;
  init.clip_source = std::move(info);
  ExportDialogState state = video_state(init);
  // Building the state would pick Selection, so the whole document is set afterwards.
  state.clip_range = ClipRangeSource::WholeDocument;
  return state;
}

TEST(ClipPlanning, LimitsClipsToTheFootage) {
  ExportDialogState state =
      clip_state({{kNoon, ManeuverKind::Tack}}, {{kNoon - 10, kNoon + 1800}});  // 11:59:50 to 12:30:00
  const ClipPlan plan = plan_maneuver_clips(state, ClipRangeSource::WholeDocument);
  ASSERT_EQ(plan.clips.size(), 1u);
  // A tack at noon with the default 20 s before and 10 s after wants noon-20 to noon+10. The
  // footage only starts at noon-10, so the clip starts there.
  EXPECT_EQ(plan.clips[0].clip_start, kNoon - 10);
  EXPECT_EQ(plan.clips[0].clip_end, kNoon + 10);
  // The name holds the group, the date and clock in UTC with dashes instead of colons, and the
  // kind.
  EXPECT_EQ(plan.clips[0].file_name, "Bow 2024-05-03 12-00-00 Tack.mp4");
  EXPECT_EQ(plan.in_range, 1u);
  EXPECT_EQ(plan.no_footage, 0u);
}

TEST(ClipPlanning, RangeEdgesKindsLengthsAndGaps) {
  const std::vector<TimeRange> two_files = {{kNoon - 600, kNoon}, {kNoon + 600, kNoon + 1200}};
  struct Case {
    const char* what;
    std::vector<ClipManeuver> maneuvers;
    TimeRange range;
    double before, after;
    ManeuverKinds kinds;
    std::size_t clips;
    std::uint64_t in_range, no_footage;
  } cases[] = {
      {"at the range's ends", {{kNoon - 300, ManeuverKind::Tack}, {kNoon + 900, ManeuverKind::Gybe}},
       {kNoon - 300, kNoon + 900}, 20, 10, ManeuverKinds::TacksAndGybes, 2, 2, 0},
      {"a millisecond outside", {{kNoon - 300.001, ManeuverKind::Tack}, {kNoon + 900.001, ManeuverKind::Gybe}},
       {kNoon - 300, kNoon + 900}, 20, 10, ManeuverKinds::TacksAndGybes, 0, 0, 0},
      {"no length", {{kNoon - 300, ManeuverKind::Tack}, {kNoon - 200, ManeuverKind::Tack}},
       {kNoon - 600, kNoon}, 0, 0, ManeuverKinds::TacksAndGybes, 0, 2, 0},
      {"in the gap between files", {{kNoon + 300, ManeuverKind::Tack}}, {kNoon - 600, kNoon + 1200}, 20, 10,
       ManeuverKinds::TacksAndGybes, 0, 1, 1},
      {"outside all footage", {{kNoon + 2000, ManeuverKind::Tack}}, {kNoon - 3000, kNoon + 3000}, 20, 10,
       ManeuverKinds::TacksAndGybes, 0, 1, 1},
      {"gybes only among tacks", {{kNoon - 300, ManeuverKind::Tack}}, {kNoon - 600, kNoon}, 20, 10,
       ManeuverKinds::GybesOnly, 0, 0, 0},
      {"tacks only", {{kNoon - 300, ManeuverKind::Tack}, {kNoon - 200, ManeuverKind::Gybe}}, {kNoon - 600, kNoon},
       20, 10, ManeuverKinds::TacksOnly, 1, 1, 0},
      {"other events never", {{kNoon - 300, ManeuverKind::Other}}, {kNoon - 600, kNoon}, 20, 10,
       ManeuverKinds::TacksAndGybes, 0, 0, 0},
      {"lengths capped at 600 s", {{kNoon - 300, ManeuverKind::Tack}}, {kNoon - 600, kNoon}, 5000, -3, 
       ManeuverKinds::TacksAndGybes, 1, 1, 0},
  };
  for (const Case& c : cases) {
    ExportDialogState state = clip_state(c.maneuvers, two_files, c.range);
    state.clip_before = c.before;
    state.clip_after = c.after;
    state.maneuver_kinds = c.kinds;
    // The files leave a gap from noon to noon+600. A maneuver exactly on a range end counts, and
    // one a millisecond outside is not even counted in range. Zero length counts maneuvers but
    // makes no clips. A maneuver in the gap or past all files counts in range and as having no
    // footage. Filtered kinds and Other events are not counted. A 5000 s lead with a negative tail
    // still yields one clip.
    const ClipPlan plan = plan_maneuver_clips(state, ClipRangeSource::WholeDocument);
    EXPECT_EQ(plan.clips.size(), c.clips) << c.what;
    EXPECT_EQ(plan.in_range, c.in_range) << c.what;
    EXPECT_EQ(plan.no_footage, c.no_footage) << c.what;
  }
}

TEST(ClipPlanning, AFileOfUnknownLengthReachesTheClip) {
  const double unknown = std::numeric_limits<double>::max();
  // The span's end is the largest double, so the open file reaches the tack.
  ExportDialogState state = clip_state({{kNoon + 100, ManeuverKind::Tack}}, {{kNoon - 60, unknown}});
  state.footage_start = kNoon - 60;
  state.footage_end = kNoon - 60;  // the footage's end counts the open file as its start
  const ClipPlan plan = plan_maneuver_clips(state, ClipRangeSource::WholeDocument);
  ASSERT_EQ(plan.clips.size(), 1u);
  // The clip keeps its full noon+80 to noon+110, although footage_end equals the span's start.
  EXPECT_EQ(plan.clips[0].clip_start, kNoon + 80);
  EXPECT_EQ(plan.clips[0].clip_end, kNoon + 110);
}

TEST(ClipPlanning, NamesClipsByGroupLocalTimeAndKind) {
  struct Case {
    const char* group;
    const char* stem;
  } cases[] = {{"Race 1 / Start.", "Race 1 - Start"}, {"...", "Export"}, {"  a:b?  ", "a-b-"}, {"", "Export"},
               {"Bow\tcam", "Bow cam"}, {"Båt", "Båt"}};
  // Slashes, colons and question marks become dashes. Leading and trailing spaces and dots are
  // trimmed. A tab becomes a space and non-ASCII text is kept. A name left empty, or made only of
  // dots, becomes "Export".
  for (const Case& c : cases) EXPECT_EQ(clip_file_stem(c.group), c.stem) << c.group;

  const double gybe = local("Europe/Berlin", 2024, 5, 3, 14, 22, 5);
  ExportDialogState state = clip_state({{gybe, ManeuverKind::Gybe}}, {{gybe - 100, gybe + 100}}, {gybe - 1, gybe + 1});
  state.zone = "Europe/Berlin";
  const ClipPlan plan = plan_maneuver_clips(state, ClipRangeSource::WholeDocument);
  ASSERT_EQ(plan.clips.size(), 1u);
  // The clock in the name is the state's zone local time, not UTC.
  EXPECT_EQ(plan.clips[0].file_name, "Bow 2024-05-03 14-22-05 Gybe.mp4");
  EXPECT_EQ(plan.clips[0].kind, ManeuverKind::Gybe);
}

TEST(ClipPlanning, PlansAreCachedUntilTheirInputsChange) {
  ExportDialogState state = clip_state({{kNoon, ManeuverKind::Tack}}, {{kNoon - 100, kNoon + 100}});
  state.clip_source->selection = TimeRange{kNoon - 50, kNoon + 50};
  maneuver_clip_plans(state);
  // Each range source keeps its own cached plan. Index 1 is empty because the source has no
  // visible range.
  EXPECT_EQ(state.clip_plans[0].clips.size(), 1u);
  EXPECT_EQ(state.clip_plans[2].clips.size(), 1u);
  EXPECT_EQ(state.clip_plans[1].clips.size(), 0u);  // no visible range

  // Maneuvers are not part of the key: a change of range choice reuses the plans.
  state.clip_source->maneuvers.push_back({kNoon + 20, ManeuverKind::Gybe});
  state.clip_range = ClipRangeSource::Selection;
  maneuver_clip_plans(state);
  // Adding a gybe and switching the range choice leaves the cached selection plan at one clip.
  EXPECT_EQ(state.clip_plans[2].clips.size(), 1u);
  // A change of length recomputes all three.
  state.clip_after = 11;
  maneuver_clip_plans(state);
  // Changing the clip length recomputes every plan and picks up the gybe at noon+20.
  EXPECT_EQ(state.clip_plans[0].clips.size(), 2u);
  EXPECT_EQ(state.clip_plans[2].clips.size(), 2u);
  state.clip_source->maneuvers.pop_back();
  state.maneuver_kinds = ManeuverKinds::TacksOnly;
  maneuver_clip_plans(state);
  // Changing the kind filter also recomputes, which shows that it is part of the cache key.
  EXPECT_EQ(state.clip_plans[2].clips.size(), 1u);
}

TEST(ClipPlanning, ListLineSaysWhyNothingIsExported) {
  const std::vector<TimeRange> footage = {{kNoon - 600, kNoon}};
  struct Case {
    const char* what;
    std::vector<ClipManeuver> maneuvers;
    double before, after;
    ManeuverKinds kinds;
    bool encoders;
    const char* line;
    bool error;
  } cases[] = {
      {"no length", {{kNoon - 300, ManeuverKind::Tack}}, 0, 0, ManeuverKinds::TacksAndGybes, true,
       "A clip needs a length: set before or after above 0 s.", true},
      {"gybes only", {{kNoon - 300, ManeuverKind::Tack}}, 20, 10, ManeuverKinds::GybesOnly, true,
       "No maneuvers in this range.", true},
      {"no footage", {{kNoon + 300, ManeuverKind::Tack}}, 20, 10, ManeuverKinds::TacksAndGybes, true,
       "No footage for any of these maneuvers.", true},
      {"one clip", {{kNoon - 300, ManeuverKind::Tack}}, 20, 10, ManeuverKinds::TacksAndGybes, true,
       "1 clips · 30.0 s of media · approx. 75 MB", false},
      {"no encoder", {{kNoon - 300, ManeuverKind::Tack}}, 20, 10, ManeuverKinds::TacksAndGybes, false,
       "FFmpeg listed no video encoders on this computer, so nothing can be exported.", true},
  };
  for (const Case& c : cases) {
    ExportDialogState state = clip_state(c.maneuvers, footage);
    if (!c.encoders) {
      state.encoder_choices.clear();
      // Both the choices and the listed count are cleared, so the message is the one for no
      // encoders at all.
      state.listed_encoder_count = 0;
    }
    state.clip_before = c.before;
    state.clip_after = c.after;
    state.maneuver_kinds = c.kinds;
    maneuver_clip_plans(state);
    const auto validated = validate_clip_export(state);
    const RangeLine line = clip_list_line(state, validated);
    // The reasons come in a fixed order: no length, no maneuvers, no footage. A valid plan shows a
    // summary. The one clip is 30 s, and at 20 Mbit/s that is 75,000,000 bytes plus 480,000 of
    // audio, shown whole as 75 MB.
    EXPECT_EQ(line.text, c.line) << c.what;
    EXPECT_EQ(line.error, c.error) << c.what;
    // A validation result exists and is ok exactly when the list line is not an error.
    EXPECT_EQ(validated.has_value() && validated->ok(), !c.error) << c.what;
  }
}

TEST(ClipPlanning, SettingsOfTheFirstClipAndTheRangeRows) {
  ExportDialogState state =
      clip_state({{kNoon - 300, ManeuverKind::Tack}, {kNoon - 100, ManeuverKind::Gybe}, {kNoon + 300, ManeuverKind::Tack}},
                 {{kNoon - 600, kNoon}});
  maneuver_clip_plans(state);
  const auto validated = validate_clip_export(state);
  ASSERT_TRUE(validated && validated->ok());
  // The settings take the first clip: the tack at noon-300, from 20 s before to 10 s after.
  EXPECT_EQ((*validated)->start, kNoon - 320);
  EXPECT_EQ((*validated)->end, kNoon - 290);
  EXPECT_EQ(clip_range_row_label(state, ClipRangeSource::WholeDocument),
            "Whole document (11:00:00 to 13:00:00) — 3 maneuvers");
  EXPECT_EQ(clip_range_row_label(state, ClipRangeSource::Selection), "Timeline selection");
  // The tack at noon+300 lies past the only file's end, so it is the one skipped clip.
  EXPECT_EQ(skipped_maneuvers_line(state), "3 maneuvers · 2 clips · 1 skipped, no footage in Bow");
  EXPECT_EQ(maneuver_count_text(1), "1 maneuver");
  EXPECT_EQ(maneuver_count_text(0), "no maneuvers");
  EXPECT_EQ(maneuver_total_label(*state.clip_source), "3 maneuvers on the timeline");
  state.clip_source->maneuver_boat = "Aurora";
  // Naming a boat changes the total into a possessive form.
  EXPECT_EQ(maneuver_total_label(*state.clip_source), "Aurora's maneuvers — 3 on the timeline");
}

// --- File names ---

TEST(OutputNames, SanitizesFileNames) {
  // Each of the listed punctuation characters becomes a dash.
  EXPECT_EQ(sanitize_file_name("a\"b*c/d:e<f>g?h\\i|j"), "a-b-c-d-e-f-g-h-i-j");
  // The explicit length keeps the control byte in the string. Tab, newline and the control byte
  // all become spaces, and unlike clip_file_stem the trailing space is kept.
  EXPECT_EQ(sanitize_file_name(std::string("x\ty\nz\x01 ", 7)), "x y z  ");
  EXPECT_EQ(sanitize_file_name("Båt ☀"), "Båt ☀");
}

TEST(OutputNames, NumbersTakenNames) {
  std::set<std::string> taken;
  EXPECT_EQ(unique_file_name_in("A.mp4", taken), "A.mp4");
  // Each returned name is added to the set, so asking again for the same name gets the next
  // number.
  EXPECT_EQ(unique_file_name_in("A.mp4", taken), "A (2).mp4");
  taken = {"A.mp4", "A (2).mp4"};
  EXPECT_EQ(unique_file_name_in("A.mp4", taken), "A (3).mp4");
  EXPECT_TRUE(taken.count("A (3).mp4"));
  taken = {"A"};
  EXPECT_EQ(unique_file_name_in("A", taken), "A (2)");
  taken = {"x.y.mp4"};
  // The number goes before the last extension only. A name with no extension gets it at the end.
  EXPECT_EQ(unique_file_name_in("x.y.mp4", taken), "x.y (2).mp4");

  taken = {"A.mp4"};
  for (int i = 2; i <= 98; ++i) taken.insert("A (" + std::to_string(i) + ").mp4");
  EXPECT_EQ(unique_file_name_in("A.mp4", taken), "A (99).mp4");
  // Numbering stops at 99, after which no name is returned.
  EXPECT_EQ(unique_file_name_in("A.mp4", taken), std::nullopt);
}

TEST(OutputNames, ListsAFoldersValidNames) {
  const fs::path folder = fs::temp_directory_path() / ("tavio-names-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  std::ofstream(folder / "A.mp4").put('x');
  std::ofstream(folder / std::string("bad\xff.mp4")).put('x');
  // Subfolders are listed along with files, and the name that is not valid UTF-8 is left out.
  EXPECT_EQ(folder_file_names(folder), (std::set<std::string>{"A.mp4", "sub"}));
  // A missing folder gives an empty set rather than an error.
  EXPECT_TRUE(folder_file_names(folder / "missing").empty());
  fs::remove_all(folder);
}

// --- Metric picker and list ---

TEST(MetricPicker, FiltersByTrimmedFoldedQuery) {
  const std::vector<std::string> names = {"SOG", "SOG_Avg", "Speed", "ÄRM", "ärm"};
  auto shown = [&](std::string_view search, const std::set<std::string>& in_use = {}) {
    std::vector<std::string> out;
    for (const PickerRow& row : metric_picker_rows(names, metric_query(search), in_use)) {
      out.push_back(*row.name + (row.added ? "  (added)" : ""));
    }
    return out;
  };
  EXPECT_EQ(shown(""), names);
  EXPECT_EQ(shown("  sog "), (std::vector<std::string>{"SOG", "SOG_Avg"}));
  EXPECT_EQ(shown("Ä"), (std::vector<std::string>{"ÄRM"}));  // not folded outside ASCII
  EXPECT_EQ(shown("sog", metric_names_in_use({Metric{{"BSP", "SOG_Avg"}, "Speed", 1, ""}})),
            (std::vector<std::string>{"SOG", "SOG_Avg  (added)"}));
  EXPECT_TRUE(metric_picker_rows({}, "", {}).empty());
}

TEST(MetricList, DragsAndRemovals) {
  auto named = [](std::initializer_list<const char*> labels) {
    std::vector<Metric> out;
    for (const char* l : labels) out.push_back(Metric{{l}, l, 1, ""});
    return out;
  };
  struct Case {
    MetricListEdits edits;
    std::vector<Metric> after;
  } cases[] = {
      {{std::make_pair(0, 2), std::nullopt}, named({"b", "c", "a"})},
      {{std::make_pair(2, 0), std::nullopt}, named({"c", "a", "b"})},
      {{std::make_pair(1, 1), std::nullopt}, named({"a", "b", "c"})},
      {{std::nullopt, 1}, named({"a", "c"})},
      {{std::make_pair(0, 2), 0}, named({"c", "a"})},  // the move first, then the removal
      {{std::make_pair(5, 0), 7}, named({"a", "b", "c"})},
  };
  for (const Case& c : cases) {
    std::vector<Metric> metrics = named({"a", "b", "c"});
    apply_metric_edits(metrics, c.edits);
    EXPECT_EQ(metrics, c.after);
  }
}

}  // namespace export_dialog_rules_test
}  // namespace
}  // namespace present

namespace present {
namespace {
namespace export_dialog_rules_test {

TEST(OutputNames, ReservesEmptyFilesUnderFreeNames) {
  const fs::path folder = fs::temp_directory_path() / ("tavio-reserve-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  std::ofstream(folder / "A.mp4").put('x');
  std::ofstream(folder / "B.mp4").put('x');  // a file the listing missed
  std::set<std::string> taken = folder_file_names(folder);
  taken.erase("B.mp4");

  // The set is only the starting point, and the disk is checked as well. A.mp4 is in the set, so
  // the empty reserved file goes to A (2), and its identity matches the one returned.
  auto a = reserve_file_in(folder, "A.mp4", taken);
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_EQ(a->path, folder / "A (2).mp4");
  EXPECT_EQ(fs::file_size(a->path), 0u);
  EXPECT_EQ(file_identity(a->path), a->identity);
  auto b = reserve_file_in(folder, "B.mp4", taken);
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b->path, folder / "B (2).mp4");
  // B.mp4 was dropped from the set but exists on disk. The reservation moves to B (2) and leaves
  // B's one byte in place.
  EXPECT_EQ(fs::file_size(folder / "B.mp4"), 1u);  // never truncated

  // A dangling link under the name is not followed.
  fs::create_symlink(folder / "elsewhere.mp4", folder / "C.mp4");
  std::set<std::string> none;
  auto c = reserve_file_in(folder, "C.mp4", none);
  ASSERT_TRUE(c.ok());
  EXPECT_EQ(c->path, folder / "C (2).mp4");
  // A dangling link counts as a taken name, and reserving beside it creates nothing at the link's
  // target.
  EXPECT_FALSE(fs::exists(folder / "elsewhere.mp4"));

  for (int i = 2; i <= 99; ++i) taken.insert("D (" + std::to_string(i) + ").mp4");
  taken.insert("D.mp4");
  // With D and D (2) to D (99) taken, the error names the base file and the folder.
  EXPECT_EQ(reserve_file_in(folder, "D.mp4", taken).error(),
            "no unused file name left for D.mp4 in " + folder.string());
  std::set<std::string> empty;
  const auto missing = reserve_file_in(folder / "missing", "E.mp4", empty);
  // Creating a file in a missing folder fails with the system's message.
  EXPECT_EQ(missing.error(), "cannot create " + (folder / "missing" / "E.mp4").string() + ": No such file or directory");
  fs::remove_all(folder);
}

}  // namespace export_dialog_rules_test
}  // namespace
}  // namespace present

namespace present {
namespace {
namespace export_dialog_rules_test {

TEST(ExportLaunchRules, FootageSpanAndInitialRange) {
  MediaSpan a;
  a.start = 100;
  a.duration = 50;
  MediaSpan b;
  b.start = 300;
  b.duration = kUnknownEnd;  // open-ended: ends at its start
  MediaSpan c;
  c.start = 120;
  c.duration = 100;
  // The span starts at the earliest start, 100. It ends at the latest end, which is b's start,
  // 300, because b is open-ended: c ends at 220 and a at 150.
  EXPECT_EQ(footage_span({a, b, c}), (TimeRange{100, 300}));
  // No spans give an inverted range built from kUnknownEnd.
  EXPECT_EQ(footage_span({}), (TimeRange{kUnknownEnd, -kUnknownEnd}));

  const TimeRange footage{100, 300};
  struct Case {
    const char* what;
    std::optional<TimeRange> selection, visible;
    TimeRange range;
  } cases[] = {
      {"selection, reversed and clipped", TimeRange{350, 200}, TimeRange{0, 1000}, {200, 300}},
      {"selection of 0.05 s: the visible range", TimeRange{200, 200.05}, TimeRange{150, 250}, {150, 250}},
      {"selection outside: the visible range", TimeRange{0, 50}, TimeRange{150, 250}, {150, 250}},
      {"both outside: the footage", TimeRange{0, 50}, TimeRange{400, 500}, {100, 300}},
      {"no window", std::nullopt, std::nullopt, {100, 300}},
      {"empty selection", TimeRange{200, 200}, TimeRange{120, 130}, {120, 130}},
      {"not finite", TimeRange{kNaN, 200}, std::nullopt, {100, 300}},
      {"exactly 0.1 s", TimeRange{200, 200.1}, std::nullopt, {100, 300}},
  };
  // A reversed selection is ordered and clipped to the footage. A selection of 0.1 s or less, or
  // one outside the footage, falls back to the visible range if that overlaps the footage, and
  // then to the whole footage. A non-finite selection also takes the footage.
  for (const Case& c : cases) EXPECT_EQ(initial_export_range(c.selection, c.visible, footage), c.range) << c.what;
}

}  // namespace export_dialog_rules_test
}  // namespace
}  // namespace present
