#include <gtest/gtest.h>

#include <regex>

#include "present/clamp.h"
#include "present/pipeline/decode_pipeline.h"
#include "present/pipeline/span_queries.h"
#include "present/tests/pipeline/pipeline_support.h"

namespace present {
namespace {

using namespace std::chrono_literals;

using datasource::ProjectionKind;
using test::group_of;
using test::PipelineRun;

constexpr double kBase = 1718000000.0;  // the group's timeline, in epoch seconds
constexpr double kFrame = 0.04;

std::string file_name(const std::string& path) { return *span_file_name(path); }

// Log lines with the opening time in milliseconds replaced by "N".
std::vector<std::string> without_timings(std::vector<std::string> lines) {
  static const std::regex ms(" opened in [0-9]+ ms ");
  for (std::string& line : lines) line = std::regex_replace(line, ms, " opened in N ms ");
  return lines;
}


TEST(DecodePipelineTest, ClipsWithAGapAndAnOverlapPlayInTurn) {
  const std::string two = test::h264_clip(2);
  const std::string one = test::h264_clip(1);
  // Two seconds, a gap of three, two seconds overlapped by a clip starting 1.5 s into them.
  test::StderrCapture capture;
  PipelineRun run(group_of({test::span_of(two, kBase, 2, 0), test::span_of(two, kBase + 5, 2, 1),
                            test::span_of(one, kBase + 6.5, 1, 2)}));
  const auto frames = run.take(113);
  EXPECT_TRUE(run.quiet_for());
  EXPECT_TRUE(run.barrier_passed());
  run.finish();
  EXPECT_TRUE(run.result());

  std::vector<std::size_t> per_asset(3, 0);
  double last = -1;
  for (const FrameMessage& frame : frames) {
    ++per_asset.at(frame.asset_index);
    EXPECT_GT(frame.time, last);
    last = frame.time;
    EXPECT_EQ(frame.generation, 0u);
    EXPECT_EQ(frame.group_index, 3u);
    EXPECT_EQ(frame.projection, ProjectionKind::Flat);
    EXPECT_EQ(frame.frame_rate, 25);
    EXPECT_EQ(frame.size, (FrameSize{64, 40}));
  }
  // The second clip gives way where the overlapping one starts; that one plays to its end.
  EXPECT_EQ(per_asset, (std::vector<std::size_t>{50, 38, 25}));
  ASSERT_FALSE(frames.empty());
  EXPECT_NEAR(frames.back().time, kBase + 6.5 + 24 * kFrame, 1e-6);

  const std::string color = "color space unknown (MfCpuFrame storage)";
  EXPECT_EQ(without_timings(capture.lines()),
            (std::vector<std::string>{
                "[Boat] " + file_name(two) + ": projection flat",
                "[Boat] " + file_name(two) + ": " + color,
                "[Boat] " + file_name(two) + ": projection flat",
                "[Boat] boundary -> " + file_name(two) + " opened in N ms (clock_start 1718000005.000s)",
                "[Boat] " + file_name(two) + ": " + color,
                "[Boat] " + file_name(one) + ": projection flat",
                "[Boat] boundary -> " + file_name(one) + " opened in N ms (clock_start 1718000006.500s)",
                "[Boat] " + file_name(one) + ": " + color,
            }));
}

TEST(DecodePipelineTest, APhotoInsideAVideoInterruptsIt) {
  const std::string clip = test::h264_clip(2);
  const std::string photo = test::jpeg_photo();
  test::StderrCapture capture;
  PipelineRun run(group_of({test::span_of(clip, kBase, 2, 0), test::span_of(photo, kBase + 0.5, 0.5, 1, true)}),
                  PipelineRun::Options().capacity_of(2));
  const auto frames = run.take(13 + 1 + 25);
  EXPECT_TRUE(run.quiet_for());
  run.finish();
  ASSERT_EQ(frames.size(), 13u + 1u + 25u);
  EXPECT_NEAR(frames[12].time, kBase + 0.48, 1e-6);
  EXPECT_EQ(frames[13].asset_index, 1u);
  EXPECT_EQ(frames[13].time, kBase + 0.5);
  EXPECT_EQ(frames[13].frame_rate, 0);
  EXPECT_EQ(frames[13].size, (FrameSize{32, 24}));
  EXPECT_EQ(frames[14].asset_index, 0u);  // the video goes on where the photo ends
  EXPECT_NEAR(frames[14].time, kBase + 1.0, 1e-6);
  EXPECT_NEAR(frames.back().time, kBase + 1.96, 1e-6);

  const std::string video = file_name(clip), still = file_name(photo);
  EXPECT_EQ(without_timings(capture.lines()),
            (std::vector<std::string>{
                "[Boat] " + video + ": projection flat",
                "[Boat] " + video + ": color space unknown (MfCpuFrame storage)",
                "[Boat] " + still + ": projection flat",
                "[Boat] boundary -> " + still + " opened in N ms (clock_start 1718000000.500s)",
                "[Boat] " + still +
                    ": still 32x24 Y + 16x12 CbCr -> matrix=709 primaries=709 transfer=sRGB range=full depth=8 "
                    "(color_id=1)",
                "[Boat] boundary -> " + video + " opened in N ms (clock_start 1718000000.000s)",
                "[Boat] " + video + ": color space unknown (MfCpuFrame storage)",
            }));
}

TEST(DecodePipelineTest, PhotoOnlyAndEmptyGroups) {
  const std::string photo = test::jpeg_photo();
  {
    PipelineRun run(group_of({test::span_of(photo, kBase + 3, kUnknownEnd, 0, true)}), PipelineRun::Options().capacity_of(2));
    const FrameMessage first = run.next();
    EXPECT_EQ(first.time, kBase + 3);
    EXPECT_TRUE(run.quiet_for());  // one message, then it waits
    EXPECT_TRUE(run.barrier_passed());
    run.send(SeekCommand{kBase + 100, 1});
    const FrameMessage again = run.next();
    EXPECT_EQ(again.time, kBase + 3);
    EXPECT_EQ(again.generation, 1u);
    EXPECT_TRUE(run.quiet_for());
  }
  {
    PipelineRun run(group_of({}));
    run.send(ResumeCommand{kBase, 1});
    EXPECT_TRUE(run.quiet_for());
    EXPECT_TRUE(run.barrier_passed());
    run.commands.reset();  // a closed command channel ends it
    EXPECT_TRUE(run.ends_by_itself());
    EXPECT_TRUE(run.result());
  }
  {
    PipelineRun run(group_of({}));
    EXPECT_TRUE(run.quiet_for(50ms));
    run.stop->store(true);
    run.send(SeekCommand{kBase, 1});  // wakes it to see the flag
    EXPECT_TRUE(run.ends_by_itself());
  }
}

TEST(DecodePipelineTest, SeeksIntoGapsBeforeTheFirstAndPastTheLastSpan) {
  const std::string clip = test::h264_clip(2);
  PipelineRun run(group_of({test::span_of(clip, kBase + 10, 2, 0), test::span_of(clip, kBase + 20, 2, 1)}),
                  PipelineRun::Options().parked());
  EXPECT_TRUE(run.quiet_for(50ms));
  EXPECT_TRUE(run.barrier_passed());  // parked from the start

  run.send(ResumeCommand{kBase + 15, 1});  // in the gap: the next span from its beginning
  FrameMessage frame = run.next_of(1);
  EXPECT_EQ(frame.asset_index, 1u);
  EXPECT_EQ(frame.time, kBase + 20);

  run.send(SeekCommand{kBase, 2});  // before the first span: its beginning
  frame = run.next_of(2);
  EXPECT_EQ(frame.asset_index, 0u);
  EXPECT_EQ(frame.time, kBase + 10);

  run.send(SeekCommand{kBase + 30, 5});  // past the end: it waits, sending nothing
  while (!run.quiet_for(300ms)) {
  }

  // Its generation is now the seek's: an older command that reaches only the channel is no
  // longer outranked by the slot, which still holds generation 5.
  run.commands.try_send(SeekCommand{kBase + 11, 3});
  frame = run.next_of(3);
  EXPECT_EQ(frame.generation, 3u);
  EXPECT_EQ(frame.time, kBase + 11);
}

}  // namespace
}  // namespace present
