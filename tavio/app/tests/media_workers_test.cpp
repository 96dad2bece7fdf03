// Media workers: one decoding pipeline per media group, the sessions they hand the UI, the
// start barrier and its watcher, and threads that cannot be started.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "present/pipeline/span_failures.h"
#include "tavio/app/core/media_workers.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

// Polls the flag every 2 ms and returns as soon as it is raised; the last load after the deadline
// still counts a flag raised while the final sleep ran.
bool raised_within(const SharedFlag& flag, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (flag->load()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return flag->load();
}

// The plan has no spans, so its worker has nothing to decode; the label "Label of " + key is what
// the stderr message of a failed start shows.
present::MediaGroupPlan empty_plan(std::string key, std::optional<std::size_t> group_index = std::nullopt) {
  present::MediaGroupPlan plan;
  plan.key = key;
  plan.label = "Label of " + key;
  plan.group_index = group_index;
  return plan;
}

// Starts no thread: the body is dropped unrun.
void never_start(std::function<void()>, std::function<void()>) {}
// Cannot start any thread.
void fail_to_start(std::function<void()>, std::function<void()> if_not_started) { if_not_started(); }

// With a count of zero the watcher has no group to wait for, so the done flag rises on its own and
// no session is made.
TEST(MediaWorkersTest, WithoutGroupsTheWatcherPassesAloneAndRaisesTheDoneFlag) {
  base::ThreadKeeper keeper("test-media");
  const MediaWorkerSync sync = start_media_worker_sync(0, kept_threads(keeper));
  const std::vector<PlaybackSession> sessions = start_media_worker({}, {}, {}, 0, sync, kept_threads(keeper));
  EXPECT_TRUE(sessions.empty());
  EXPECT_TRUE(raised_within(sync.done, 5000ms));
}

// Offset counts {3, 1} go to groups "a" and "b"; only "b" is listed as shown, so only it is active
// and seeks to the playhead 1718447870.5.
TEST(MediaWorkersTest, ShownGroupsStartPlayingFromThePlayheadAndTheOthersParked) {
  base::ThreadKeeper keeper("test-media");
  const MediaWorkerSync sync = start_media_worker_sync(2, kept_threads(keeper));
  std::vector<PlaybackSession> sessions = start_media_worker({empty_plan("a", 0), empty_plan("b", 1)}, {3, 1}, {"b"},
                                                             1718447870.5, sync, kept_threads(keeper));
  ASSERT_EQ(sessions.size(), 2u);
  EXPECT_EQ(sessions[0].key, "a");
  EXPECT_EQ(sessions[0].label, "Label of a");
  EXPECT_FALSE(sessions[0].active);
  EXPECT_TRUE(sessions[1].active);
  EXPECT_TRUE(sessions[1].waiting_for_first_frame);
  {
    // The seek slot is read under its own mutex because the worker thread of the group may write
    // it at the same time.
    std::lock_guard lock(sessions[0].seek_slot->mutex);
    EXPECT_EQ(sessions[0].seek_slot->mode, present::SeekMode::NotSet);
  }
  {
    std::lock_guard lock(sessions[1].seek_slot->mutex);
    EXPECT_EQ(sessions[1].seek_slot->mode, present::SeekMode::Active);
    EXPECT_EQ(sessions[1].seek_slot->time, 1718447870.5);
    EXPECT_EQ(sessions[1].seek_slot->generation, 0u);
  }
  // The offsets count the group's sources.
  EXPECT_EQ(present::snapshot_offsets(sessions[0].offsets).size(), 3u);
  EXPECT_EQ(present::snapshot_offsets(sessions[1].offsets).size(), 1u);
  // Groups without spans pass the barrier at once.
  EXPECT_TRUE(raised_within(sync.done, 5000ms));
  // The shared stop flag is raised once the checks are done.
  sync.stop->store(true);
}

// With 2 sources given but a span on asset 6, the offsets grow to 7 entries so that index 6
// exists: max(2, 6 + 1) = 7.
TEST(MediaWorkersTest, OffsetsReachEverySpansAsset) {
  present::MediaGroupPlan plan = empty_plan("a", 0);
  present::MediaSpan span;
  span.asset_index = 6;
  span.path = "/nowhere/x.mp4";
  plan.spans.push_back(span);
  // never_start drops both the watcher and the worker, so no thread runs and the test needs no
  // keeper.
  const MediaWorkerSync sync = start_media_worker_sync(1, never_start);
  // The worker is never run here: only the session is looked at.
  const std::vector<PlaybackSession> sessions = start_media_worker({plan}, {2}, {}, 0, sync, never_start);
  EXPECT_EQ(present::snapshot_offsets(sessions[0].offsets).size(), 7u);
  EXPECT_EQ(sessions[0].spans.size(), 1u);
}

// The sync is started with the keeper, not with flaky, so flaky's calls are only the two workers':
// "a" first, then "b".
TEST(MediaWorkersTest, AWorkerThatCannotStartFailsItsGroupAndLetsTheStartFinish) {
  base::ThreadKeeper keeper("test-media");
  const MediaWorkerSync sync = start_media_worker_sync(2, kept_threads(keeper));
  int asked = 0;
  // The first worker starts, the second cannot.
  const ThreadStarter flaky = [&](std::function<void()> body, std::function<void()> if_not_started) {
    // The post-increment compares the old count, so the second call (group "b") fails and the
    // first starts normally.
    if (asked++ == 1) return if_not_started();
    keeper.start(std::move(body), std::move(if_not_started));
  };
  ::testing::internal::CaptureStderr();
  std::vector<PlaybackSession> sessions =
      start_media_worker({empty_plan("a"), empty_plan("b")}, {}, {"a", "b"}, 0, sync, flaky);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[tavio] decode thread failed: the decoding thread of Label of b could not be started\n");
  const auto failures = present::snapshot_failures(sessions[1].span_failures);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(present::covers_whole_group(failures[0]));
  EXPECT_TRUE(present::snapshot_failures(sessions[0].span_failures).empty());
  // Its closed channel tells the frame pump the group ended.
  present::FrameMessage frame;
  // The failed group's channel reports Closed, not an empty channel, so no frame is ever awaited
  // from it.
  EXPECT_EQ(sessions[1].frames.try_recv(frame), base::RecvStatus::Closed);
  EXPECT_TRUE(raised_within(sync.done, 5000ms));
  sync.stop->store(true);
}

TEST(MediaWorkersTest, AWatcherThatCannotStartRaisesTheDoneFlagAtOnce) {
  ::testing::internal::CaptureStderr();
  // fail_to_start calls if_not_started at once, so the done flag is already raised when this
  // returns and is checked without polling.
  const MediaWorkerSync sync = start_media_worker_sync(3, fail_to_start);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tavio] could not start the media workers' watcher"),
            std::string::npos);
  EXPECT_TRUE(sync.done->load());
}

}  // namespace
}  // namespace tavio
