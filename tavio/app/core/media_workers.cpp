/*
 * Starts one decoding thread per media group, and a shared sync that signals when all of them have
 * done their first work. start_media_worker_sync must run first: its latch counts one per plan
 * plus one for a watcher thread, which waits on the latch and then raises done. start_media_worker
 * then builds each group's PlaybackSession and links a frame channel and a command channel to the
 * pipeline's ends. It hands the pipeline to a thread through the given starter. A worker whose
 * thread cannot start counts the latch down through its not-started handler instead.
 */
#include "tavio/app/core/media_workers.h"

#include <algorithm>
#include <exception>

#include "base/channel.h"
#include "base/doorbell.h"
#include "base/log.h"
#include "present/pipeline/decode_pipeline.h"
#include "present/pipeline/span_failures.h"

namespace tavio {
namespace {

constexpr std::size_t kCommandCapacity = 4;

// The pipeline's end, orderly or not: a failure is logged and shown over the whole group.
void run_media_worker(present::MediaGroupPlan plan, present::DecodePipelineEnds ends) {
  // The failure list is copied out before ends is moved into the pipeline, so it can still be
  // written after the pipeline returns.
  const present::SharedSpanFailures failures = ends.failures;
  base::Status status;
  // Exceptions are turned into an error status as well, so every failed ending is logged and shown
  // as a whole-group failure instead of leaving the thread.
  try {
    status = present::start_decode_pipeline(std::move(plan), std::move(ends));
  } catch (const std::exception& e) {
    status = base::make_error(e.what());
  } catch (...) {
    status = base::make_error("unknown failure");
  }
  if (!status) {
    base::log("tavio", "decode thread failed: {}", status.error());
    present::add_span_failure(failures, present::whole_group_failure(status.error()));
  }
}

// The offsets a group's sources need: its counted sources, and every span's asset.
std::size_t offset_count(const present::MediaGroupPlan& plan, const std::vector<std::size_t>& source_counts) {
  std::size_t count = 0;
  // Example: group_index 2 with source_counts {1,4,3} gives 3; a span with asset_index 5 then
  // raises it to 6, so every span's asset has an offset slot. Without a group index, only the
  // spans count.
  if (plan.group_index && *plan.group_index < source_counts.size()) count = source_counts[*plan.group_index];
  for (const present::MediaSpan& span : plan.spans) count = std::max(count, span.asset_index + 1);
  return count;
}

}  // namespace

ThreadStarter kept_threads(base::ThreadKeeper& keeper) {
  return [&keeper](std::function<void()> body, std::function<void()> if_not_started) {
    keeper.start(std::move(body), std::move(if_not_started));
  };
}

MediaWorkerSync start_media_worker_sync(std::size_t plans, const ThreadStarter& start) {
  // The latch starts at plans + 1; e.g. 3 plans give 4, and it opens only once the three workers
  // and the watcher have all arrived or counted down.
  MediaWorkerSync sync{present::new_stop_flag(), std::make_shared<std::latch>(static_cast<std::ptrdiff_t>(plans) + 1),
                       std::make_shared<std::atomic<bool>>(false)};
  start(
      [barrier = sync.barrier, done = sync.done] {
        barrier->arrive_and_wait();
        done->store(true);
      },
      [done = sync.done] {
        base::log("tavio", "could not start the media workers' watcher; their first pictures may be drawn late");
        // Without the watcher nothing in this file would raise done, so the fallback raises it at
        // once.
        done->store(true);
      });
  return sync;
}

std::vector<PlaybackSession> start_media_worker(std::vector<present::MediaGroupPlan> plans,
                                                const std::vector<std::size_t>& source_counts,
                                                const std::vector<std::string>& shown, double playhead,
                                                const MediaWorkerSync& sync, const ThreadStarter& start) {
  std::vector<PlaybackSession> sessions;
  sessions.reserve(plans.size());
  for (present::MediaGroupPlan& plan : plans) {
    PlaybackSession session;
    session.key = plan.key;
    session.label = plan.label;
    session.spans = plan.spans;
    // A group is active only when its key is in shown, and only active groups wait for a first
    // frame.
    session.active = std::find(shown.begin(), shown.end(), plan.key) != shown.end();
    session.waiting_for_first_frame = session.active;
    session.offsets = present::new_shared_offsets(offset_count(plan, source_counts));
    session.span_failures = present::new_span_failures();
    session.seek_slot = present::new_seek_slot();

    // The pipeline sleeps on one bell that both channels ring.
    auto wake = std::make_shared<base::Doorbell>();
    auto frames = base::make_channel<present::FrameMessage>(present::frame_channel_capacity(plan), wake);
    auto commands = base::make_channel<present::DecodeCommand>(kCommandCapacity, wake);
    session.frames = std::move(frames.receiver);
    session.commands = std::move(commands.sender);
    if (session.active) {
      // A group shown from the start decodes from the playhead, not from its first file's start.
      const present::DecodeCommand resume = present::ResumeCommand{playhead, 0};
      // The resume command is both kept in the seek slot and offered to the command channel with
      // try_send, whose result is not checked.
      present::record_in_seek_slot(*session.seek_slot, resume);
      session.commands.try_send(resume);
    }
    present::DecodePipelineEnds ends{session.offsets,  session.seek_slot, std::move(frames.sender),
                                     std::move(commands.receiver), sync.barrier, sync.stop,
                                     session.active,   session.span_failures, std::move(wake)};
    // A worker that cannot start closes its channels as its body goes (which tells the frame
    // pump the group ended); the group shows why, and the start does not wait for it.
    auto if_not_started = [label = plan.label, failures = session.span_failures, barrier = sync.barrier] {
      const std::string error = "the decoding thread of " + label + " could not be started";
      base::log("tavio", "decode thread failed: {}", error);
      present::add_span_failure(failures, present::whole_group_failure(error));
      // Counting down here stands in for the worker that never ran, so the latch can still open
      // and the watcher is not left waiting on it.
      barrier->count_down();
    };
    // plan and ends move into the body, so the thread owns the pipeline's ends while the session
    // keeps its own shared handles; the loop's plan is left moved-from.
    auto body = [plan = std::move(plan), ends = std::move(ends)]() mutable {
      run_media_worker(std::move(plan), std::move(ends));
    };
    start(std::move(body), std::move(if_not_started));
    // One session is pushed per plan, in plan order, whether or not its thread started.
    sessions.push_back(std::move(session));
  }
  return sessions;
}

}  // namespace tavio
