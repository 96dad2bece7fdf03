#pragma once
// The decoding pipeline of one media group, run on the group's media worker thread. It walks
// the group's spans on the timeline, decodes ahead of the playhead as fast as the bounded frame
// channel takes the frames, obeys seek, park and resume commands stamped with seek
// generations, follows time-offset changes live, and records the stretches that cannot be
// shown. It never paces itself by the playback clock: the UI shows each frame when the clock
// reaches its time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <latch>
#include <memory>

#include "base/channel.h"
#include "base/doorbell.h"
#include "base/result.h"
#include "present/media/media_plans.h"
#include "present/pipeline/decode_messages.h"
#include "present/pipeline/described_plan.h"
#include "present/pipeline/shared_offsets.h"
#include "present/pipeline/span_decoder.h"
#include "present/pipeline/span_failures.h"

namespace present {

// Everything a pipeline shares with the application.
struct DecodePipelineEnds {
  SharedOffsets offsets;
  SeekSlot seek_slot;
  base::Sender<FrameMessage> frames;
  base::Receiver<DecodeCommand> commands;
  // Counted down once per pipeline: at its first delivered frame, its first idle or parked
  // wait, or its end, whichever comes first.
  std::shared_ptr<std::latch> barrier;
  StopFlag stop;
  bool start_active = false;  // false starts the pipeline parked
  SharedSpanFailures failures;
  // Rung by both channels at every change and by the stop flag: the pipeline sleeps on it
  // whenever it waits for room, a command or the end. Without one the pipeline makes its own,
  // which only the stop flag rings.
  std::shared_ptr<base::Doorbell> wake;
  // Counts the pipeline's returns from those sleeps, for tests and benchmarks; may be null.
  std::shared_ptr<std::atomic<std::uint64_t>> wakeups;
};

// How spans are planned and opened (tests give their own).
struct SpanAccess {
  SpanPlanner planner;
  std::function<base::Result<SpanDecoder>(const MediaSpan&, double, const PartnerHint&)> open = open_span_decoder;
};

// The frame channel's capacity for a group: 2 when any span is a photo, else 8.
std::size_t frame_channel_capacity(const MediaGroupPlan& job);

// Runs the pipeline until the stop flag, a closed command channel or a closed frame channel
// ends it. Every normal end is a success; an error is the text of something thrown inside,
// which the caller turns into a failure of the whole group.
base::Status start_decode_pipeline(MediaGroupPlan job, DecodePipelineEnds ends, SpanAccess access = {});

}  // namespace present
