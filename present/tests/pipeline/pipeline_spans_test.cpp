/*
 * Tests how the decode pipeline handles spans that fail to open or decode, offsets that move spans
 * while they play, two-track projections, and paused seeks. Each test runs a group of spans
 * through a PipelineRun, reads FrameMessages from its frame channel, and checks the run's failure
 * list and the stderr lines logged under the "[Boat]" label. A failure entry holds an error text,
 * the failed span's start and end, and its asset index. Entries are added as spans fail, replaced
 * when a span fails again, removed when that span opens, and moved when its asset's offset
 * changes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "present/clamp.h"
#include "present/pipeline/decode_pipeline.h"
#include "present/pipeline/span_queries.h"
#include "present/tests/pipeline/pipeline_support.h"

namespace present {
namespace {
namespace pipeline_spans_test {

using namespace std::chrono_literals;

using datasource::ProjectionKind;
using test::group_of;
using test::PipelineRun;
using test::ScriptedSource;

constexpr double kBase = 1718000000.0;

// The stderr line logged when one span fails while the rest of the group keeps playing.
std::string failure_line(const std::string& path, const std::string& error) {
  return "[Boat] " + path + ": " + error + "; this span shows the error and the rest of the chain plays";
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(PipelineSpansTest, FailedSpansAreRecordedByAssetAndTheRestPlays) {
  const std::string clip = test::h264_clip(1);
  const std::string gif = test::gif_named_jpg();
  const std::string gone = test::missing_file("gone.mp4");
  test::StderrCapture capture;
  // A photo and a missing video starting at the same instant, then a clip.
  PipelineRun run(group_of({test::span_of(gif, kBase, 5, 0, true), test::span_of(gone, kBase, kUnknownEnd, 1),
                            test::span_of(clip, kBase + 10, 1, 2)}),
                  PipelineRun::Options().capacity_of(2));
  // All 25 frames come from the clip: both spans starting at kBase fail, so playback goes on at
  // kBase + 10.
  const auto frames = run.take(25);
  EXPECT_TRUE(run.quiet_for());
  ASSERT_EQ(frames.size(), 25u);
  EXPECT_EQ(frames.front().asset_index, 2u);
  EXPECT_EQ(frames.front().time, kBase + 10);

  // The photo's error is taken from opening the same span directly. The test then fixes only its
  // prefix, not the decoder's full message.
  const auto gif_error = open_span_decoder(test::span_of(gif, 0, 5, 0, true), 0, {}).error();
  // Both entries stay: equal starts no longer erase each other's failure.
  EXPECT_EQ(run.failures(), (std::vector<SpanFailure>{{"no such file: " + gone, kBase, kUnknownEnd, 1},
                                                      {gif_error, kBase, kBase + 5, 0}}));
  EXPECT_TRUE(gif_error.starts_with("still: unsupported image format: ")) << gif_error;
  // Both spans covering kBase + 1 have failures, so no span is active there.
  EXPECT_FALSE(active_span_at(
      std::vector<MediaSpan>{test::span_of(gif, kBase, 5, 0, true), test::span_of(gone, kBase, kUnknownEnd, 1)},
      run.failures(), kBase + 1));

  // A seek onto the failing photo fails again and waits; the entry is replaced, not doubled.
  run.send(SeekCommand{kBase + 4, 1});
  EXPECT_TRUE(run.quiet_for());
  // Stopping and joining the pipeline before reading stderr makes sure every line it logs has been
  // written.
  run.finish();
  EXPECT_EQ(run.failures().size(), 2u);
  const auto lines = capture.lines();
  EXPECT_TRUE(contains(lines, failure_line(gone, "no such file: " + gone)));
  EXPECT_TRUE(contains(lines, failure_line(gif, gif_error)));
  // The log shows that the seek reached the missing file, and that its reader was released after
  // the error.
  EXPECT_TRUE(contains(lines, "[Boat] seek to 1718000004.000s failed, releasing reader: no such file: " + gone));
}

TEST(PipelineSpansTest, ASpanThatOpensAgainClearsOnlyItsOwnFailure) {
  const std::string clip = test::h264_clip(1);
  std::atomic<int> attempts = 0;
  SpanAccess access;
  // Only the first open of asset 0 fails, so asset 0 is recorded as failed and asset 1 plays.
  // Every later open goes through.
  access.open = [&](const MediaSpan& span, double local, const PartnerHint& hint) -> base::Result<SpanDecoder> {
    if (span.asset_index == 0 && attempts++ == 0) return base::make_error("busy");
    return open_span_decoder(span, local, hint);
  };
  PipelineRun run(group_of({test::span_of(clip, kBase, 1, 0), test::span_of(clip, kBase + 5, 1, 1)}),
                  PipelineRun::Options().with_access(access));
  ASSERT_EQ(run.take(25).size(), 25u);
  // A failure that belongs to no single span. It must outlive asset 0 opening again.
  add_span_failure(run.failure_list(), whole_group_failure("elsewhere"));
  ASSERT_EQ(run.failures().size(), 2u);
  run.send(SeekCommand{kBase + 0.5, 1});
  // The seek lands in asset 0, which now opens. That removes asset 0's entry and leaves the
  // group-wide one.
  EXPECT_EQ(run.next().asset_index, 0u);
  EXPECT_EQ(run.failures(), std::vector<SpanFailure>{whole_group_failure("elsewhere")});
}

TEST(PipelineSpansTest, DecodeErrorsAndSeekFailures) {
  std::atomic<int> opens = 0;
  SpanAccess access;
  access.open = [&](const MediaSpan& span, double, const PartnerHint&) -> base::Result<SpanDecoder> {
    ++opens;
    // Five scripted frames, 40 ms apart. Asset a fails on its third read, asset b yields frames
    // without storage, and asset c refuses every seek.
    auto script = ScriptedSource::Script::at({0, 0.04, 0.08, 0.12, 0.16});
    if (span.asset_index == 0) script.fail_at = 2;
    if (span.asset_index == 1) script.without_storage = true;
    if (span.asset_index == 2) script.fail_seeks = true;
    return SpanDecoder(std::make_unique<ScriptedSource>(script), nullptr, 25);
  };
  access.planner.plan = [](const MediaSpan&) { return SpanPlan{}; };
  test::StderrCapture capture;
  PipelineRun run(group_of({test::span_of("/m/a.mp4", kBase, 1, 0), test::span_of("/m/b.mp4", kBase + 2, 1, 1),
                            test::span_of("/m/c.mp4", kBase + 4, 1, 2)}),
                  PipelineRun::Options().with_access(access));
  // Asset c still plays from its start, because opening it needs no seek. frames[2] is therefore
  // c's first frame.
  const auto frames = run.take(2 + 5);  // two of a, none of b, all of c
  EXPECT_TRUE(run.quiet_for());
  ASSERT_EQ(frames.size(), 7u);
  EXPECT_EQ(frames[2].asset_index, 2u);
  EXPECT_EQ(run.failures(), (std::vector<SpanFailure>{{"scripted read failure", kBase, kBase + 1, 0},
                                                      {"decoded frame carries no pixel storage", kBase + 2, kBase + 3, 1}}));
  EXPECT_EQ(opens, 3);
  // A seek inside the open span that its decoder refuses releases the decoder; the next seek
  // opens the span again.
  run.send(SeekCommand{kBase + 4.5, 1});
  EXPECT_TRUE(run.quiet_for());
  run.send(SeekCommand{kBase + 4.5, 2});
  EXPECT_EQ(run.next().generation, 2u);
  // The fourth open is the span reopened by the second seek.
  EXPECT_EQ(opens, 4);
  run.finish();
  const auto lines = capture.lines();
  EXPECT_TRUE(contains(lines, failure_line("/m/a.mp4", "scripted read failure")));
  EXPECT_TRUE(contains(lines, failure_line("/m/b.mp4", "decoded frame carries no pixel storage")));
  EXPECT_TRUE(contains(lines, "[Boat] seek to 1718000004.500s failed, releasing reader: scripted seek failure"));
  // Scripted storage carries no color space, and the pipeline logs that for the span.
  EXPECT_TRUE(contains(lines, "[Boat] c.mp4: color space unknown (scripted storage)"));
}

TEST(PipelineSpansTest, OffsetChangesShiftSpansFramesAndFailures) {
  const std::string clip = test::h264_clip(2);
  const std::string gif = test::gif_named_jpg();
  PipelineRun run(group_of({test::span_of(clip, kBase, 2, 0), test::span_of(gif, kBase + 3, 1, 1, true),
                            test::span_of(clip, kBase + 5, 2, 2)}),
                  PipelineRun::Options().capacity_of(2));
  FrameMessage frame = run.next();
  const double first_pts = frame.time - kBase;
  // Asset 0 now covers kBase + 10 to kBase + 12 while its decoder is mid-clip. Only frames stamped
  // past kBase + 9 can come from the shifted position.
  run.set_offset(0, 10);  // the playing clip moves after the others
  std::vector<FrameMessage> shifted;
  for (int i = 0; i < 10; ++i) {
    frame = run.next();
    if (frame.time > kBase + 9) shifted.push_back(frame);
  }
  ASSERT_FALSE(shifted.empty());
  // The decoder stayed open: the frames go on from where they were, ten seconds later.
  const double pts = shifted.front().time - (kBase + 10);
  EXPECT_GT(pts, first_pts);
  EXPECT_LT(pts, 0.5);
  // It plays to its end, then waits: the others now lie before it.
  while (frame.time < kBase + 11.95) {
    frame = run.next();
    ASSERT_EQ(frame.asset_index, 0u);
  }
  EXPECT_TRUE(run.quiet_for());

  // The photo fails at a seek; shifting it shifts its entry.
  run.send(SeekCommand{kBase + 3.5, 1});
  EXPECT_TRUE(run.quiet_for());
  ASSERT_EQ(run.failures().size(), 1u);
  EXPECT_EQ(run.failures()[0].start, kBase + 3);
  run.set_offset(1, 0.5);
  // Asset 2 moves from kBase + 5 to kBase - 5. kBase - 4 then lands 1 s into it, and the photo's
  // entry moves by 0.5 s.
  run.set_offset(2, -10);  // the last clip becomes the first
  run.send(SeekCommand{kBase - 4, 2});
  frame = run.next_of(2);
  EXPECT_EQ(frame.asset_index, 2u);
  EXPECT_NEAR(frame.time, kBase - 4, 1e-6);
  EXPECT_EQ(run.failures()[0].start, kBase + 3.5);
  EXPECT_EQ(run.failures()[0].end, kBase + 4.5);

  // An offset that is not a number changes nothing.
  run.set_offset(2, std::nan(""));
  run.send(SeekCommand{kBase - 4, 3});
  EXPECT_NEAR(run.next_of(3).time, kBase - 4, 1e-6);
}

TEST(PipelineSpansTest, TwoTrackProjectionsPairOrFallBack) {
  const std::string two = test::two_track_clip();
  const std::string one = test::h264_clip(1);
  const std::string gone = test::missing_file("VID_B.insv");
  const auto second_track = test::reference_frames(two, 1);
  SpanAccess access;
  // Assets 0 and 1 plan EAC, which needs two tracks. Asset 2 plans a lens pair whose partner file
  // does not exist.
  access.planner.plan = [&](const MediaSpan& span) {
    SpanPlan plan;
    if (span.asset_index < 2) {
      plan.kind = ProjectionKind::GoproEac;
    } else {
      plan.kind = ProjectionKind::FisheyePair;
      plan.lens = test::lens_of(datasource::LensRecordKind::Mei19);
      plan.lens2 = plan.lens;
      plan.partner = datasource::PartnerFile{gone, 1, std::nullopt};
    }
    return plan;
  };
  test::StderrCapture capture;
  PipelineRun run(group_of({test::span_of(two, kBase, 1, 0), test::span_of(one, kBase + 2, 1, 1),
                            test::span_of(one, kBase + 4, 1, 2)}),
                  PipelineRun::Options().with_access(access));
  const auto frames = run.take(75);
  run.finish();
  ASSERT_EQ(frames.size(), 75u);
  for (const FrameMessage& frame : frames) {
    if (frame.asset_index == 0) {
      EXPECT_EQ(frame.projection, ProjectionKind::GoproEac);
      ASSERT_NE(frame.storage2, nullptr);
      EXPECT_EQ(frame.size2, (FrameSize{32, 24}));
      // Each second frame is identified by its luma against track 1's reference frames, and must
      // lie within 1 ms of the first frame's media time.
      EXPECT_NEAR(*test::matching_time(second_track, *frame.storage2), frame.time - kBase, 0.001);
    } else if (frame.asset_index == 1) {
      EXPECT_EQ(frame.projection, ProjectionKind::Flat);  // one track: no second frame ever comes
      EXPECT_EQ(frame.storage2, nullptr);
    } else {
      EXPECT_EQ(frame.projection, ProjectionKind::Fisheye);  // the partner would not open
      EXPECT_TRUE(frame.lens.has_value());
      EXPECT_FALSE(frame.lens2.has_value());
      EXPECT_EQ(frame.partner_name, nullptr);
    }
  }
  const auto lines = capture.lines();
  EXPECT_TRUE(contains(lines, "[decode] " + one + ": projection wants two video tracks, container has 1"));
  EXPECT_TRUE(contains(lines, "[decode] partner " + gone + " would not open: no such file: " + gone));
  // The projection line is logged from the plan, so it names the partner even though that partner
  // never opened.
  EXPECT_TRUE(contains(lines, "[Boat] " + *span_file_name(one) + ": projection fisheye-pair (Mei19+Mei19 lenses) paired with VID_B.insv"));
}

// The frame pump shows frames stamped at or before the playhead: after a paused seek the first
// frame must be the one covering the target, stamped no later than it, also where the span's
// start lies off the decoders' tick grid.
TEST(PipelineSpansTest, PausedSeeksLandOnTheFrameCoveringTheTarget) {
  const std::string clip = test::h264_clip(2);
  const auto reference = test::reference_frames(clip, 0);
  ASSERT_EQ(reference.size(), 50u);
  // The fractional start puts span time off any round tick. Frame boundaries then fall between the
  // pipeline's ticks.
  const double start = kBase + 0.123456789;
  PipelineRun run(group_of({test::span_of(clip, start, 2, 0)}), PipelineRun::Options().parked());
  std::uint64_t generation = 0;
  run.send(ResumeCommand{start, ++generation});
  run.next_of(generation);
  // Seeks within the open span, then the span opened afresh at each target.
  for (bool reopen : {false, true}) {
    for (std::size_t k : {1, 7, 10, 23, 49}) {
      const double boundary = start + reference[k].time;
      // Exactly on frame k's start, the covering frame is k. Three microseconds earlier it is
      // frame k - 1.
      for (double target : {boundary, boundary - 3e-6}) {
        SCOPED_TRACE(::testing::Message() << (reopen ? "reopened" : "seek") << " frame " << k
                                          << (target == boundary ? " boundary" : " 3 us before"));
        if (reopen) {
          // Parking then resuming opens the span afresh at the target, instead of seeking the open
          // decoder.
          run.send(ParkCommand{});
          run.send(ResumeCommand{target, ++generation});
        } else {
          run.send(SeekCommand{target, ++generation});
        }
        const FrameMessage frame = run.next_of(generation);
        std::size_t covering = 0;
        while (covering + 1 < reference.size() && start + reference[covering + 1].time <= target) ++covering;
        EXPECT_EQ(covering, target == boundary ? k : k - 1);
        EXPECT_LE(frame.time, target);
        // Frames are identified by their luma bytes rather than by their time, which would only
        // echo what the pipeline chose to stamp.
        EXPECT_EQ(test::matching_time(reference, *frame.storage), reference[covering].time);
      }
    }
  }
}

}  // namespace pipeline_spans_test
}  // namespace
}  // namespace present
