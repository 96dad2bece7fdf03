#include <gtest/gtest.h>

#include <latch>
#include <stdexcept>

#include "present/clamp.h"
#include "present/pipeline/decode_pipeline.h"
#include "present/tests/pipeline/pipeline_support.h"

namespace present {
namespace {
namespace pipeline_commands_test {

using namespace std::chrono_literals;

using test::group_of;
using test::PipelineRun;

constexpr double kBase = 1718000000.0;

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

// A waiting pipeline sleeps until something it waits for changes: it is counted coming back
// from its sleeps, which polling would do hundreds of times in half a second.
TEST(PipelineCommandsTest, WaitsSleepUntilRoomACommandOrTheStopFlag) {
  constexpr std::uint64_t kFewWakeups = 3;
  {
    // The frame channel full: asleep until the UI takes a frame.
    PipelineRun run(one_clip(), PipelineRun::Options().capacity_of(2));
    while (run.frames.size() < 2) std::this_thread::sleep_for(1ms);
    const std::uint64_t full_at = run.wakeups();
    std::this_thread::sleep_for(500ms);
    EXPECT_LE(run.wakeups() - full_at, kFewWakeups);
    const double first = run.next().time;
    const double second = run.next().time;
    EXPECT_GT(second, first);
    run.next();  // the room made was filled again
    while (run.frames.size() < 2) std::this_thread::sleep_for(1ms);
    const std::uint64_t refilled_at = run.wakeups();
    EXPECT_GT(refilled_at, full_at);
    // A seek taken while full wakes it at once.
    run.send(SeekCommand{kBase + 1.5, 1});
    const FrameMessage sought = run.next_of(1);
    EXPECT_NEAR(sought.time, kBase + 1.48, 1e-6);
    // So does the stop flag, well within the sleep's backstop.
    while (run.frames.size() < 2) std::this_thread::sleep_for(1ms);
    run.stop->store(true);
    EXPECT_TRUE(run.ends_by_itself(2000ms));
  }
  {
    // Parked: asleep until a command, and the stop flag ends it without one.
    PipelineRun run(one_clip(), PipelineRun::Options().parked());
    EXPECT_TRUE(run.quiet_for(500ms));
    EXPECT_LE(run.wakeups(), kFewWakeups);
    run.stop->store(true);
    EXPECT_TRUE(run.ends_by_itself(2000ms));
  }
  {
    // Past its last span, waiting for a command: asleep as well.
    PipelineRun run(one_clip(), PipelineRun::Options().parked());
    run.send(ResumeCommand{kBase + 5, 1});
    EXPECT_TRUE(run.quiet_for(500ms));
    EXPECT_LE(run.wakeups(), kFewWakeups + 1);
    run.send(SeekCommand{kBase + 0.4, 2});
    EXPECT_NEAR(run.next_of(2).time, kBase + 0.4, 1e-6);
  }
}

// Run on the calling thread: the barrier is passed on the way out even when nothing else passed
// it, and something thrown inside becomes the pipeline's error text.
TEST(PipelineCommandsTest, EndsPassTheBarrierAndThrownErrorsBecomeItsText) {
  const auto run_alone = [](bool stopped, SpanAccess access) {
    auto wake = std::make_shared<base::Doorbell>();
    auto commands = base::make_channel<DecodeCommand>(0, wake);
    auto frames = base::make_channel<FrameMessage>(8, wake);
    auto barrier = std::make_shared<std::latch>(1);
    DecodePipelineEnds ends{new_shared_offsets(1), new_seek_slot(), frames.sender, std::move(commands.receiver),
                            barrier, new_stop_flag(), true, new_span_failures(), wake, nullptr};
    ends.stop->store(stopped);
    const base::Status status = start_decode_pipeline(one_clip(), std::move(ends), std::move(access));
    EXPECT_TRUE(barrier->try_wait());
    EXPECT_EQ(frames.receiver.size(), 0u);
    return status;
  };
  EXPECT_TRUE(run_alone(true, {}));

  SpanAccess throwing;
  throwing.open = [](const MediaSpan&, double, const PartnerHint&) -> base::Result<SpanDecoder> {
    throw std::runtime_error("out of decoders");
  };
  const base::Status failed = run_alone(false, throwing);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "out of decoders");
}

}  // namespace pipeline_commands_test
}  // namespace
}  // namespace present
