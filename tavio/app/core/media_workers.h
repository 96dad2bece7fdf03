#pragma once
// Every media group of the open document is decoded by a media worker: a thread of its own
// running the group's decoding pipeline, whose UI side is the group's `PlaybackSession`. The
// workers of one start share a barrier with a watcher that raises a done flag once each of
// them has finished its first work, and a stop flag that ends them when the media change or
// the document closes.

#include <cstddef>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <vector>

#include "base/thread_keeper.h"
#include "present/media/media_plans.h"
#include "present/pipeline/decode_messages.h"
#include "tavio/app/core/open_document.h"
#include "tavio/app/core/playback_session.h"

namespace tavio {

// Runs a thread body, or `if_not_started` when no thread could be made for it; the caller waits
// for neither.
using ThreadStarter = std::function<void(std::function<void()> body, std::function<void()> if_not_started)>;
// Starts the threads through `keeper`, which makes and joins them off the calling thread.
ThreadStarter kept_threads(base::ThreadKeeper& keeper);

// What the workers of one start share with the application.
struct MediaWorkerSync {
  present::StopFlag stop;
  std::shared_ptr<std::latch> barrier;  // one count per plan and one for the watcher
  SharedFlag done;
};

// A lowered stop flag, a barrier for `plans` workers and the watcher, and the watcher started
// on it. A watcher that cannot be started raises the done flag.
MediaWorkerSync start_media_worker_sync(std::size_t plans, const ThreadStarter& start);

// One session and one worker per plan, in plan order. A group whose key is among `shown` starts
// active: its seek slot and first command ask it to play from `playhead`; the others start
// parked. A worker that cannot be started fails its whole group.
std::vector<PlaybackSession> start_media_worker(std::vector<present::MediaGroupPlan> plans,
                                                const std::vector<std::size_t>& source_counts,
                                                const std::vector<std::string>& shown, double playhead,
                                                const MediaWorkerSync& sync, const ThreadStarter& start);

}  // namespace tavio
