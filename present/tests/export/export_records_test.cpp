// The records an export carries and reports: total frames, progress, the report's text form,
// and the output target's arithmetic (frame-rate fraction, padded rows, audio per frame).

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "present/export/export_progress.h"
#include "present/export/export_report.h"
#include "present/export/export_settings.h"
#include "present/export/readback_target.h"

namespace present {
namespace {

using namespace std::chrono_literals;

// Expected counts are round((end - start) × fps), with halves rounding away from zero: 2.5 s at
// 29.97 gives 74.925, so 75. An end before the start, or a zero, negative, NaN or infinite rate,
// gives 0. 1e300 × 1e10 does not fit a uint64, so that case expects the largest uint64.
TEST(ExportTotalFrames, RoundsTheRangeAtTheRate) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double start, end, fps;
    std::uint64_t frames;
  } cases[] = {
      {10.0, 12.5, 29.97, 75},  // round(74.925)
      {0, 1, 0.5, 1},           // half a frame rounds away from zero
      {0, 10, 30, 300},
      {12, 10, 30, 0},  // end before start
      {0, 10, 0, 0},
      {0, 10, -30, 0},
      {0, 10, NAN, 0},
      {0, 10, inf, 0},
      {0, 1e300, 1e10, std::numeric_limits<std::uint64_t>::max()},
  };
  // The table has no labels, so the streamed values are what name a failing case.
  for (const Case& c : cases) {
    EXPECT_EQ(export_total_frames(c.start, c.end, c.fps), c.frames) << c.start << " " << c.end << " " << c.fps;
  }
}

// With 0 planned frames there is no fraction at all. With 4 planned, one frame gives 0.25. Ten
// frames are more than planned and are expected to hold at 1.0. The raw value 9, cast straight to
// a phase, is expected to read back as Failed. A cancel request is a flag apart from the phase.
TEST(ExportProgressRecord, FractionAndPhase) {
  ExportProgress none(0);
  EXPECT_FALSE(none.fraction().has_value());
  ExportProgress p(4);
  EXPECT_EQ(p.phase(), ExportPhase::Queued);
  p.add_frame();
  EXPECT_EQ(p.fraction(), 0.25f);
  for (int i = 0; i < 9; ++i) p.add_frame();
  EXPECT_EQ(p.fraction(), 1.0f);  // more frames than planned never exceed 1
  p.set_phase(static_cast<ExportPhase>(9));
  EXPECT_EQ(p.phase(), ExportPhase::Failed);
  EXPECT_FALSE(p.cancel_requested());
  p.request_cancel();
  EXPECT_TRUE(p.cancel_requested());
}

// Each value is expected in the largest unit it reaches, with every significant digit kept: 2 s +
// 1 ns keeps nine decimals. Zero prints as 0ns.
TEST(ExportReportText, DurationsInTheirUnit) {
  EXPECT_EQ(duration_text(1500ms), "1.5s");
  EXPECT_EQ(duration_text(250ms), "250ms");
  EXPECT_EQ(duration_text(12500ns), "12.5\u00b5s");
  EXPECT_EQ(duration_text(0ns), "0ns");
  EXPECT_EQ(duration_text(2s + 1ns), "2.000000001s");
}

TEST(ExportReportText, RecordsInDeclaredOrder) {
  ExportReport r;
  r.video.frames_encoded = 300;
  r.video.gap_frames = 2;
  r.video.wall = 3s;
  r.video.overlay_drawn = true;
  // Aggregate order, as the expected text shows: track_written, pcm_frames, silence_frames,
  // chunks. The next line sets readback, encode and audio.
  r.audio = {true, 480000, 48000, 118};
  r.target = {1500ms, 250ms, 0ns};
  EXPECT_EQ(debug_text(r),
            "ExportReport { video: VideoStats { frames_encoded: 300, gap_frames: 2, spans_opened: 0, samples_pushed: 0, "
            "wall: 3s, overlay_wall: 0ns, decode_wall: 0ns, import_wall: 0ns, composite_wall: 0ns, submit_wall: 0ns, "
            "overlay_drawn: true, hardware: None, cancelled: false }, audio: AudioStats { track_written: true, "
            "pcm_frames: 480000, silence_frames: 48000, chunks: 118 }, target: ReadbackTimings { readback: 1.5s, "
            "encode: 250ms, audio: 0ns } }");
  // hardware prints None while unset and Some(...) once set, even when the value is false.
  r.video.hardware = false;
  EXPECT_NE(debug_text(r.video).find("hardware: Some(false)"), std::string::npos);
}

// Rates near 29.97, 59.94 or 23.976 become x000/1001. Rates near a whole number become n/1. Other
// rates become unreduced thousandths, as 12.5 gives 12500/1000. 0.0004 still gives 1/1000, and 0
// or NaN falls back to 30/1.
TEST(ReadbackArithmetic, FrameRateFractions) {
  struct Case {
    double fps;
    FrameRate rate;
  } cases[] = {
      {30, {30, 1}},
      {29.97, {30000, 1001}},
      {59.94, {60000, 1001}},
      {23.976, {24000, 1001}},
      {25.0000001, {25, 1}},
      {12.5, {12500, 1000}},
      {0.0004, {1, 1000}},
      {0, {30, 1}},
      {NAN, {30, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(export_frame_rate(c.fps), c.rate) << c.fps;
  }
}

// Four bytes a pixel, rounded up to a multiple of 256. 1920 × 4 = 7680 is already 30 × 256. 1000 ×
// 4 = 4000 becomes 4096, and 2 × 4 = 8 becomes 256.
TEST(ReadbackArithmetic, RowsArePaddedTo256Bytes) {
  EXPECT_EQ(readback_bytes_per_row(1920), 7680u);
  EXPECT_EQ(readback_bytes_per_row(1000), 4096u);
  EXPECT_EQ(readback_bytes_per_row(2), 256u);
}

// The expected limits fit 48000 samples a second over (index + 1) frame periods, rounded down.
// Frame 0 at 30000/1001 gives 48000 × 1001 / 30000 = 1601.6, so 1601. Frame 299 at 30/1 gives 300
// × 1600 = 480000. A zero numerator gives 0.
TEST(ReadbackArithmetic, AudioFollowsEachFrame) {
  EXPECT_EQ(audio_limit_after_frame(0, {30000, 1001}), 1601u);
  EXPECT_EQ(audio_limit_after_frame(0, {30, 1}), 1600u);
  EXPECT_EQ(audio_limit_after_frame(299, {30, 1}), 480000u);
  EXPECT_EQ(audio_limit_after_frame(5, {0, 1}), 0u);
}

}  // namespace
}  // namespace present
