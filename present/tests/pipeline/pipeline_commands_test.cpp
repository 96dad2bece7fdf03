#include <gtest/gtest.h>

#include "present/clamp.h"
#include "present/pipeline/decode_pipeline.h"
#include "present/tests/pipeline/pipeline_support.h"

namespace present {
namespace {

using namespace std::chrono_literals;

using test::PipelineRun;

constexpr double kBase = 1718000000.0;

MediaGroupPlan group_of(std::vector<MediaSpan> spans) {
  MediaGroupPlan job;
  job.label = "Boat";
  job.spans = std::move(spans);
  return job;
}

MediaGroupPlan one_clip() { return group_of({test::span_of(test::h264_clip(2), kBase, 2, 0)}); }

// Commands already waiting when the pipeline starts are drained in its first turn.
TEST(PipelineCommandsTest, OrdersDrainedInOneTurn) {
  for (bool in_slot : {false, true}) {
    SCOPED_TRACE(in_slot ? "slot written as the application does" : "commands only");
    {
      // A seek, then a park: parked, the seek forgotten; the next resume carries the position.
      PipelineRun run(one_clip(), PipelineRun::Options().with_queued({SeekCommand{kBase + 1, 1}, ParkCommand{}}, in_slot));
      EXPECT_TRUE(run.quiet_for());
      EXPECT_TRUE(run.barrier_passed());
      run.send(SeekCommand{kBase + 1.2, 2});  // ignored while parked
      EXPECT_TRUE(run.quiet_for(50ms));
      run.send(ResumeCommand{kBase + 0.4, 3});
      const FrameMessage frame = run.next();
      EXPECT_EQ(frame.generation, 3u);
      EXPECT_NEAR(frame.time, kBase + 0.4, 1e-6);
    }
    {
      // A park, then a seek: the seek is ignored.
      PipelineRun run(one_clip(), PipelineRun::Options().with_queued({ParkCommand{}, SeekCommand{kBase + 1, 1}}, in_slot));
      EXPECT_TRUE(run.quiet_for());
    }
    {
      // A park, then a resume: active at the resume's target.
      PipelineRun run(one_clip(),
                      PipelineRun::Options().with_queued({ParkCommand{}, ResumeCommand{kBase + 1, 4}}, in_slot));
      const FrameMessage frame = run.next();
      EXPECT_EQ(frame.generation, 4u);
      EXPECT_NEAR(frame.time, kBase + 1, 1e-6);
    }
  }
}

TEST(PipelineCommandsTest, ASlotNewerThanEveryCommandWins) {
  {
    PipelineRun run(one_clip(), PipelineRun::Options().with_queued({SeekCommand{kBase + 0.2, 3}}, false).with_slot_seek(SeekCommand{kBase + 1.6, 7}));
    const FrameMessage frame = run.next();
    EXPECT_EQ(frame.generation, 7u);
    EXPECT_NEAR(frame.time, kBase + 1.6, 1e-6);
    for (const FrameMessage& later : run.take(9)) EXPECT_EQ(later.generation, 7u);  // to the clip's end
    EXPECT_TRUE(run.quiet_for());
  }
  {
    // Not newer: the command's own target.
    PipelineRun run(one_clip(), PipelineRun::Options().with_queued({SeekCommand{kBase + 0.2, 3}}, false).with_slot_seek(SeekCommand{kBase + 1.6, 3}));
    const FrameMessage frame = run.next();
    EXPECT_EQ(frame.generation, 3u);
    EXPECT_NEAR(frame.time, kBase + 0.2, 1e-6);
  }
}

TEST(PipelineCommandsTest, SlotModeActsBeforeItsCommandArrives) {
  PipelineRun run(one_clip(), PipelineRun::Options().parked());
  EXPECT_TRUE(run.quiet_for(50ms));
  {
    std::lock_guard lock(run.slot->mutex);
    run.slot->time = kBase + 1;
    run.slot->generation = 2;
    run.slot->mode = SeekMode::Active;
  }
  run.commands.try_send(SeekCommand{kBase, 1});  // wakes it; the slot's mode decides
  const FrameMessage frame = run.next();
  EXPECT_EQ(frame.generation, 2u);
  EXPECT_NEAR(frame.time, kBase + 1, 1e-6);
}

TEST(PipelineCommandsTest, StopFlagAndClosedChannelsEndIt) {
  {
    // Stopped while the frame channel is full.
    PipelineRun run(one_clip(), PipelineRun::Options().capacity_of(2));
    while (run.frames.size() < 2) std::this_thread::sleep_for(1ms);
    EXPECT_FALSE(run.ends_by_itself(50ms));
    run.stop->store(true);
    EXPECT_TRUE(run.ends_by_itself());
    EXPECT_TRUE(run.result());
  }
  {
    // The receiver of frames gone.
    PipelineRun run(one_clip(), PipelineRun::Options().capacity_of(2));
    run.next();
    run.frames.reset();
    EXPECT_TRUE(run.ends_by_itself());
  }
  {
    // The command channel closed while decoding, and while parked.
    PipelineRun run(one_clip(), PipelineRun::Options().capacity_of(2));
    run.next();
    run.commands.reset();
    EXPECT_TRUE(run.ends_by_itself());
    PipelineRun parked(one_clip(), PipelineRun::Options().parked());
    EXPECT_TRUE(parked.quiet_for(50ms));
    parked.commands.reset();
    EXPECT_TRUE(parked.ends_by_itself());
  }
  {
    // A command taken while the channel is full drops the frame that could not be sent.
    PipelineRun run(one_clip(), PipelineRun::Options().capacity_of(2));
    while (run.frames.size() < 2) std::this_thread::sleep_for(1ms);
    run.send(SeekCommand{kBase + 1.5, 1});
    std::this_thread::sleep_for(100ms);  // the pipeline takes the command while the channel is full
    run.next();
    run.next();
    const FrameMessage frame = run.next();
    EXPECT_EQ(frame.generation, 1u);
    EXPECT_NEAR(frame.time, kBase + 1.48, 1e-6);  // the frame covering 1.5 s
  }
}

}  // namespace
}  // namespace present
