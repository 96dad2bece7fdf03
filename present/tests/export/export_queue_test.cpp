// The export queue with works of the test's own: ids, the parallel limit, cancelling,
// clearing, batch progress, remaining time, what becomes of a job's result and of its files.

#include <gtest/gtest.h>
#include <pthread.h>

#include <condition_variable>
#include <fmt/format.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "media-ffmpeg/tests/fixtures.h"
#include "present/export/export_queue.h"
#include "present/tests/support/export_works.h"

namespace present {
namespace {
namespace export_queue_test {

using namespace std::chrono_literals;
using Kind = ExportJobState::Kind;
using test_support::Gate;

ExportReport report(bool cancelled = false) {
  ExportReport r;
  r.video.frames_encoded = 3;
  r.video.cancelled = cancelled;
  return r;
}

// Returns work that blocks on the shared gate until the test releases it, then hands back the
// captured outcome. This keeps a job Running while the test inspects the queue. The gate is held
// through a shared_ptr, so the worker thread and the test wait on the same object.
ExportWork gated(std::shared_ptr<Gate> gate, base::Result<ExportReport> outcome = report()) {
  return [gate, outcome](const ExportJobContext&) {
    gate->wait();
    return outcome;
  };
}

// Returns work that finishes as soon as it starts and returns the captured outcome, with no gate
// to wait on.
ExportWork at_once(base::Result<ExportReport> outcome = report()) {
  return [outcome](const ExportJobContext&) { return outcome; };
}

// Polls until `done` holds (at most 10 s).
template <class Pred>
void poll_until(ExportQueue& queue, Pred done) {
  // Each pass calls poll, because a finished job's result only becomes its state when the queue is
  // polled. The ASSERT at the end leaves only this helper on a timeout; the calling test goes on
  // to its next lines.
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < limit) {
    queue.poll();
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_TRUE(done());
}

// Dereferences job(id) without a check. A job that has left the list gives nullptr (see
// CancelAllAndTheRestOfABatch), so call this only for ids still listed.
Kind kind_of(const ExportQueue& queue, std::uint64_t id) { return queue.job(id)->state.kind; }

// Overwrites any file of that name in the fixture's scratch directory. An empty content string
// gives the empty file that the tests use as a clip's reservation.
std::filesystem::path scratch_file(const std::string& name, const std::string& content) {
  const std::filesystem::path path = std::filesystem::path(media::test::scratch_dir()) / name;
  std::ofstream(path) << content;
  return path;
}

// Each queue counts ids from 1, and jobs and batches draw from one counter. In `clips` the batch
// takes 1, the next job 2, and the job pushed through push_failed 3. That job enters the list
// already Failed, carrying the given text.
TEST(ExportQueueIds, OneCounterFromOneForJobsAndBatches) {
  ExportQueue queue;
  EXPECT_EQ(queue.push_queued(std::nullopt, true, "a", "", 0, at_once()), 1u);
  ExportQueue clips;
  const std::uint64_t batch = clips.add_batch("Maneuver clips \u2014 Boat");
  EXPECT_EQ(batch, 1u);
  EXPECT_EQ(clips.push_queued(batch, false, "c1", "", 0, at_once()), 2u);
  EXPECT_EQ(clips.push_failed(batch, "c2", "", "no unused file name left"), 3u);
  EXPECT_EQ(clips.job(3)->state.kind, Kind::Failed);
  EXPECT_EQ(clips.job(3)->state.debug_text(), "Failed(\"no unused file name left\")");
}

TEST(ExportQueueRun, JobsStartInOrderUpToTheLimit) {
  // Limit 0 still runs one job, so the first poll starts max(limit, 1) jobs. With limit 3 the
  // events are Started 1, 2, 3 in id order and job 4 stays Queued. The gate keeps all of them
  // running through these checks.
  for (std::uint64_t limit : {0, 1, 3}) {
    SCOPED_TRACE(limit);
    ExportQueue queue(limit);
    auto gate = std::make_shared<Gate>();
    for (int i = 0; i < 4; ++i) queue.push_queued(std::nullopt, true, "job", "", 10, gated(gate));
    const auto events = queue.poll();
    const std::uint64_t running = std::max<std::uint64_t>(limit, 1);
    ASSERT_EQ(events.size(), running);
    for (std::uint64_t i = 0; i < running; ++i) {
      EXPECT_EQ(events[i], (ExportQueueEvent{ExportQueueEvent::Kind::Started, i + 1}));
      EXPECT_EQ(kind_of(queue, i + 1), Kind::Running);
    }
    EXPECT_EQ(kind_of(queue, running + 1), Kind::Queued);
    EXPECT_TRUE(queue.busy());
    // Releasing the gate lets the running jobs return. Later polls start the rest, and every job
    // must end Done with an elapsed time recorded.
    gate->release();
    poll_until(queue, [&] { return !queue.busy(); });
    for (const ExportJob& job : queue.jobs()) {
      EXPECT_EQ(job.state.kind, Kind::Done);
      EXPECT_EQ(job.progress->phase(), ExportPhase::Done);
      EXPECT_TRUE(job.elapsed.has_value());
    }
  }
}

// Only one job starts on the first poll here, so this queue runs them one at a time. In the poll
// that collects job 1, the freed slot is filled at once: Finished 1 is listed before Started 2.
TEST(ExportQueueRun, FinishedEventsComeBeforeStarts) {
  ExportQueue queue;
  queue.push_queued(std::nullopt, true, "first", "", 0, at_once());
  queue.push_queued(std::nullopt, true, "second", "", 0, at_once());
  queue.poll();
  std::vector<ExportQueueEvent> events;
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (events.empty() && std::chrono::steady_clock::now() < limit) events = queue.poll();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], (ExportQueueEvent{ExportQueueEvent::Kind::Finished, 1}));
  EXPECT_EQ(events[1], (ExportQueueEvent{ExportQueueEvent::Kind::Started, 2}));
}

// A requested cancel outranks any outcome. An error after a cancel becomes Cancelled, not Failed,
// and so does a full report.
TEST(ExportQueueRun, ResultsBecomeStates) {
  struct Case {
    const char* name;
    base::Result<ExportReport> outcome;
    bool cancel;
    Kind kind;
    ExportPhase phase;
  } cases[] = {
      {"a report", report(), false, Kind::Done, ExportPhase::Done},
      {"an error", base::make_error("export: frame 3 readback failed: gone"), false, Kind::Failed, ExportPhase::Failed},
      {"a cancelled pass", report(true), false, Kind::Cancelled, ExportPhase::Cancelled},
      {"an error after a cancel", base::make_error("stopped"), true, Kind::Cancelled, ExportPhase::Cancelled},
      // The job completed before it saw the request: the request still wins.
      {"a report after a cancel", report(), true, Kind::Cancelled, ExportPhase::Cancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExportQueue queue;
    auto gate = std::make_shared<Gate>();
    const std::uint64_t id = queue.push_queued(std::nullopt, true, "job", "", 3, gated(gate, c.outcome));
    queue.poll();
    // Cancelling a running job only sets the request flag on its progress. Its state stays Running
    // until poll collects what the work returns.
    if (c.cancel) {
      queue.cancel(id);
      EXPECT_TRUE(queue.job(id)->progress->cancel_requested());
      queue.poll();
      EXPECT_EQ(kind_of(queue, id), Kind::Running);  // until its result is collected
    }
    gate->release();
    poll_until(queue, [&] { return queue.job(id)->state.finished(); });
    EXPECT_EQ(kind_of(queue, id), c.kind);
    EXPECT_EQ(queue.job(id)->progress->phase(), c.phase);
  }
}

// The work's exception is caught by the queue and becomes a Failed state with fixed text, and
// files the job registered before it threw are removed. The return after the throw never runs, but
// it gives the lambda its deduced return type.
TEST(ExportQueueRun, AWorkThatThrowsFailsItsJobOnly) {
  ExportQueue queue;
  std::filesystem::path left_behind;
  const std::uint64_t id = queue.push_queued(std::nullopt, true, "crash", "", 0, [&](const ExportJobContext& context) {
    // A temporary the job made before it died is removed by the queue.
    left_behind = scratch_file("dead.part", "partial");
    // The registration ties the file to this job's id and to the file's identity at that moment.
    context.part_files.registry->add(context.job_id, left_behind, *file_identity(left_behind));
    throw std::runtime_error("deliberate");
    return base::Result<ExportReport>(report());
  });
  queue.poll();
  poll_until(queue, [&] { return queue.job(id)->state.finished(); });
  EXPECT_EQ(queue.job(id)->state.debug_text(), "Failed(\"the export worker panicked\")");
  EXPECT_FALSE(std::filesystem::exists(left_behind));
}

// A job whose work is empty is reported Finished on the first poll without ever starting. Its
// progress therefore stays in the Queued phase.
TEST(ExportQueueRun, AJobWithoutWorkFails) {
  ExportQueue queue;
  const std::uint64_t id = queue.push_queued(std::nullopt, true, "empty", "", 0, ExportWork());
  const auto events = queue.poll();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, ExportQueueEvent::Kind::Finished);
  EXPECT_EQ(queue.job(id)->state.error, "export job lost its work");
  EXPECT_EQ(queue.job(id)->progress->phase(), ExportPhase::Queued);
}

TEST(ExportQueueRun, TheThreadIsNamedAndTaggedFirst) {
  std::vector<std::string> tags;
  // The tagger records id, label and output path. The work below reads how many tags exist when it
  // runs, to show the tag is set before the work starts.
  set_export_job_tagger([&](std::uint64_t id, std::string_view label, const std::filesystem::path& output) {
    tags.push_back(fmt::format("{} {} {}", id, label, output.string()));
  });
  ExportQueue queue;
  // These 123455 batches take ids 1 to 123455. Pruning them does not rewind the counter, so the
  // job gets 123456.
  for (int i = 1; i < 123456; ++i) queue.add_batch("filler");
  queue.prune_batches();
  std::string name;
  std::size_t tags_seen = 0;
  const std::uint64_t id = queue.push_queued(std::nullopt, true, "Onboard", "/out/a.mp4", 0, [&](const ExportJobContext&) {
    char buffer[32] = {};
    // Thread names are limited to 16 bytes with the terminator, so "export-job-123456" is read
    // back cut to "export-job-1234".
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    tags_seen = tags.size();
    return base::Result<ExportReport>(report());
  });
  EXPECT_EQ(id, 123456u);
  queue.poll();
  poll_until(queue, [&] { return queue.job(id)->state.finished(); });
  // The tagger is global and captures the local `tags`, so it is reset before this test's locals
  // go away.
  set_export_job_tagger(nullptr);
  EXPECT_EQ(name, "export-job-1234");
  EXPECT_EQ(tags_seen, 1u);
  EXPECT_EQ(tags, std::vector<std::string>{"123456 Onboard /out/a.mp4"});
}

// Queued jobs that are cancelled leave the list, and the batch goes once it has no jobs. An output
// is removed only when it is a clip's reservation that still matches its recorded identity and is
// still empty. The single video's existing file, the filled clip and the replaced file all stay.
TEST(ExportQueueFiles, CancellingAQueuedJob) {
  ExportQueue queue(1);
  auto gate = std::make_shared<Gate>();
  queue.push_queued(std::nullopt, true, "runs", "", 0, gated(gate));
  // A single video: an existing file at its output is not the queue's to remove.
  const auto existing = scratch_file("existing.mp4", "");
  const std::uint64_t video = queue.push_queued(std::nullopt, true, "video", existing, 0, at_once());
  // A clip with its empty reservation.
  const auto reserved = scratch_file("clip.mp4", "");
  const std::uint64_t batch = queue.add_batch("clips");
  const std::uint64_t clip = queue.push_queued(batch, false, "clip", reserved, 0, at_once(), file_identity(reserved));
  // A clip whose reservation was filled by someone else meanwhile.
  const auto filled = scratch_file("filled.mp4", "");
  const std::uint64_t busy_clip = queue.push_queued(batch, false, "filled", filled, 0, at_once(), file_identity(filled));
  // Writing after the push makes the reserved file non-empty, as if another writer had used it.
  std::ofstream(filled) << "someone's video";
  // A clip whose reservation was replaced by another file of the same name.
  const auto replaced = scratch_file("replaced.mp4", "");
  const auto old_identity = file_identity(replaced);
  scratch_file("keep.tmp", "");  // made first, so it cannot take the old file's inode
  std::filesystem::remove(replaced);
  std::filesystem::rename(std::filesystem::path(media::test::scratch_dir()) / "keep.tmp", replaced);
  const std::uint64_t swapped = queue.push_queued(batch, false, "swapped", replaced, 0, at_once(), old_identity);
  queue.poll();

  // The limit is 1, so "runs" holds the only slot and these four are all still queued when
  // cancelled.
  for (std::uint64_t id : {video, clip, busy_clip, swapped}) queue.cancel(id);
  EXPECT_EQ(queue.jobs().size(), 1u);  // queued jobs leave the list
  EXPECT_TRUE(queue.batches().empty());
  EXPECT_TRUE(std::filesystem::exists(existing));
  EXPECT_FALSE(std::filesystem::exists(reserved));
  EXPECT_TRUE(std::filesystem::exists(filled));
  EXPECT_TRUE(std::filesystem::exists(replaced));
  gate->release();
  poll_until(queue, [&] { return !queue.busy(); });
}

// A clip that fails loses its reservation, and output_cleaned records that the cleanup was done.
TEST(ExportQueueFiles, AFailedClipLosesItsReservationOnce) {
  ExportQueue queue;
  const auto reserved = scratch_file("failed-clip.mp4", "");
  const std::uint64_t id = queue.push_queued(std::nullopt, false, "clip", reserved, 0,
                                             at_once(base::make_error("boom")), file_identity(reserved));
  queue.poll();
  poll_until(queue, [&] { return queue.job(id)->state.finished(); });
  EXPECT_FALSE(std::filesystem::exists(reserved));
  EXPECT_TRUE(queue.job(id)->output_cleaned);

  // A finished job records its output's size.
  const auto written = scratch_file("done.mp4", "12345");
  const std::uint64_t done = queue.push_queued(std::nullopt, true, "video", written, 0, at_once());
  poll_until(queue, [&] { return queue.job(done)->state.finished(); });
  // The report written holds "12345", so the recorded size is 5 bytes.
  EXPECT_EQ(queue.job(done)->output_size, std::optional<std::uint64_t>(5));
}

TEST(ExportQueueList, ClearingKeepsBatchesThatStillRun) {
  ExportQueue queue(1);
  auto gate = std::make_shared<Gate>();
  const std::uint64_t batch = queue.add_batch("clips");
  const std::uint64_t first = queue.push_queued(batch, false, "c1", "", 0, at_once());
  const std::uint64_t last = queue.push_queued(batch, false, "c2", "", 0, gated(gate));
  const std::uint64_t lone = queue.push_queued(std::nullopt, true, "v", "", 0, at_once());
  // With limit 1, c2 running means c1 has already finished. "v" is still queued at this point.
  poll_until(queue, [&] { return kind_of(queue, last) == Kind::Running; });
  // A finished clip in a batch that still has a running clip is not clearable, so clearing keeps
  // all three jobs.
  EXPECT_FALSE(queue.has_clearable());
  queue.clear_finished();
  EXPECT_EQ(queue.jobs().size(), 3u);
  gate->release();
  poll_until(queue, [&] { return !queue.busy(); });
  // Once nothing runs, clearing removes every job and then the batch left empty.
  EXPECT_TRUE(queue.has_clearable());
  queue.clear_finished();
  EXPECT_TRUE(queue.jobs().empty());
  EXPECT_TRUE(queue.batches().empty());
  (void)first;
  (void)lone;
}

TEST(ExportQueueList, CancelAllAndTheRestOfABatch) {
  ExportQueue queue(1);
  auto gate = std::make_shared<Gate>();
  const std::uint64_t batch = queue.add_batch("clips");
  const std::uint64_t running = queue.push_queued(batch, true, "c1", "", 0, gated(gate));
  queue.push_queued(batch, true, "c2", "", 0, at_once());
  const std::uint64_t other = queue.push_queued(std::nullopt, true, "v", "", 0, at_once());
  queue.poll();
  // The rest of the batch is cancelled. Running c1 only gets a request and stays listed, while
  // queued c2 leaves, leaving c1 and "v". cancel_all then removes the queued "v".
  queue.cancel_batch_rest(batch);
  EXPECT_TRUE(queue.job(running)->progress->cancel_requested());
  EXPECT_EQ(queue.jobs().size(), 2u);
  queue.cancel_all();
  EXPECT_EQ(queue.jobs().size(), 1u);
  EXPECT_EQ(queue.job(other), nullptr);
  gate->release();
  poll_until(queue, [&] { return !queue.busy(); });
  EXPECT_EQ(kind_of(queue, running), Kind::Cancelled);  // it completed, but the request wins
}

// A job that wrote its whole file before it saw the cancel: the file it wrote goes with it,
// and nothing else at that path ever does.
TEST(ExportQueueFiles, ACancelThatComesAsTheJobFinishesLeavesNoFile) {
  // After a cancel, the file the job wrote is removed only while the path still has the identity
  // recorded in the report. A file renamed over that path afterwards is left in place.
  struct Case {
    const char* name;
    bool cancel;
    bool replaced_afterwards;  // another file took the path before the result was collected
    bool file_left;
  };
  const Case cases[] = {
      {"cancelled", true, false, false},
      {"not cancelled", false, false, true},
      {"cancelled, path taken by another file", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path output = std::filesystem::path(media::test::scratch_dir()) / "finished-as-cancelled.mp4";
    // Clears any file left at this path by the previous case.
    std::filesystem::remove(output);
    ExportQueue queue;
    auto written = std::make_shared<Gate>();
    auto collected = std::make_shared<Gate>();
    // The work writes the whole file and records its identity in the report. It then signals
    // `written` and holds on `collected`, so the test can cancel or replace the file before the
    // result is returned.
    const std::uint64_t id = queue.push_queued(std::nullopt, true, "job", output, 3, [=](const ExportJobContext&) {
      ExportReport r = report();
      std::ofstream(output) << "a whole file";
      r.written = file_identity(output);
      written->release();
      collected->wait();
      return base::Result<ExportReport>(r);
    });
    queue.poll();
    written->wait();
    // The cancel comes after the file is complete but before the result reaches the queue.
    if (c.cancel) queue.cancel(id);
    if (c.replaced_afterwards) {
      // Made while the job's file still exists, so it is another file, then moved over it.
      const std::filesystem::path other = output.string() + ".other";
      std::ofstream(other) << "someone else's";
      std::filesystem::rename(other, output);
    }
    collected->release();
    poll_until(queue, [&] { return queue.job(id)->state.finished(); });
    EXPECT_EQ(kind_of(queue, id), c.cancel ? Kind::Cancelled : Kind::Done);
    EXPECT_EQ(std::filesystem::exists(output), c.file_left);
    std::filesystem::remove(output);
  }
}

TEST(ExportQueueList, ShutdownStopsRunningJobsAndDropsQueuedOnes) {
  ExportQueue queue(1);
  std::atomic<bool> saw_cancel{false};
  // This work returns only once it sees a cancel request, so it finishes only if shutdown asks it
  // to stop.
  const std::uint64_t running = queue.push_queued(std::nullopt, true, "r", "", 0, [&](const ExportJobContext& c) {
    while (!c.progress->cancel_requested()) std::this_thread::sleep_for(1ms);
    saw_cancel = true;
    return base::Result<ExportReport>(report(true));
  });
  queue.push_queued(std::nullopt, true, "q", "", 0, at_once());
  queue.poll();
  queue.shutdown();
  // Shutdown drops the queued job at once. The running one stays listed until poll collects its
  // cancelled result.
  EXPECT_EQ(queue.jobs().size(), 1u);
  poll_until(queue, [&] { return queue.job(running)->state.finished(); });
  EXPECT_TRUE(saw_cancel);
  EXPECT_EQ(kind_of(queue, running), Kind::Cancelled);
}

// With limit 3, all three clips run together. A finished clip counts 1 whether it was done or
// failed, and a running clip counts frames over planned frames. Here that is (1 + 1 + 2/4) / 3 =
// 2.5/3.
TEST(ExportQueueList, BatchProgressCountsFinishedAndRunningClips) {
  ExportQueue queue(3);
  auto gate = std::make_shared<Gate>();
  const std::uint64_t batch = queue.add_batch("clips");
  const std::uint64_t done = queue.push_queued(batch, true, "c1", "", 0, at_once());
  const std::uint64_t failed = queue.push_queued(batch, true, "c2", "", 0, at_once(base::make_error("failed")));
  const std::uint64_t half = queue.push_queued(batch, true, "c3", "", 4, gated(gate));
  EXPECT_EQ(queue.batch_progress(batch), 0.0f);
  queue.poll();
  queue.job(half)->progress->add_frame();
  queue.job(half)->progress->add_frame();
  poll_until(queue, [&] { return queue.job(done)->state.finished() && queue.job(failed)->state.finished(); });
  EXPECT_FLOAT_EQ(queue.batch_progress(batch), 2.5f / 3);
  // The cancel request makes c3 count 0, giving 2/3. An unknown batch id gives 0.
  queue.cancel(half);  // a running job asked to stop counts nothing
  EXPECT_FLOAT_EQ(queue.batch_progress(batch), 2.0f / 3);
  EXPECT_EQ(queue.batch_progress(999), 0.0f);
  gate->release();
  poll_until(queue, [&] { return !queue.busy(); });
}

// No estimate is given when the job is not Running, has no start time, has a cancel request, plans
// no frames, has run under 3 s, or is under 2 % done. For 2 of 100 frames in 10 s, that is 5 s per
// frame with 98 frames to go, so 490 s.
TEST(ExportTimeLeft, FromTheProgressSoFar) {
  const auto now = ExportClock::now();
  auto running = [&](std::uint64_t done, std::uint64_t total, ExportClock::duration spent) {
    ExportJob job;
    job.state = ExportJobState::of(Kind::Running);
    job.progress = ExportProgress::create(total);
    for (std::uint64_t i = 0; i < done; ++i) job.progress->add_frame();
    job.started = now - spent;
    return job;
  };
  EXPECT_FALSE(running(50, 100, 2s).time_left(now));   // under 3 s
  // 1 of 100 is 1 %, under the limit. The case below, 2 of 100, is exactly 2 % and does get an
  // estimate.
  EXPECT_FALSE(running(1, 100, 60s).time_left(now));   // under 2 %
  EXPECT_FALSE(running(0, 0, 60s).time_left(now));     // no frames planned
  const auto left = running(2, 100, 10s).time_left(now);
  ASSERT_TRUE(left);
  EXPECT_NEAR(std::chrono::duration<double>(*left).count(), 490, 0.01);
  EXPECT_EQ(running(100, 100, 1s).time_left(now), ExportClock::duration::zero());
  ExportJob cancelled = running(50, 100, 10s);
  cancelled.progress->request_cancel();
  EXPECT_FALSE(cancelled.time_left(now));
  ExportJob done = running(50, 100, 10s);
  done.state = ExportJobState::of(Kind::Done);
  EXPECT_FALSE(done.time_left(now));
  ExportJob queued = running(50, 100, 10s);
  queued.started.reset();
  EXPECT_FALSE(queued.time_left(now));
}

// Under a minute shows whole seconds, cut down rather than rounded (59.9 s gives 59s). Under an
// hour shows minutes with two-digit seconds. From an hour on it shows hours with two-digit minutes
// and drops the seconds: 7322 s is 2 h 2 m 2 s, shown as "~2h 02m".
TEST(ExportTimeLeft, Text) {
  struct Case {
    ExportClock::duration d;
    const char* text;
  } cases[] = {
      {59s, "~59s left"},      {59900ms, "~59s left"},    {60s, "~1m 00s left"},
      {3599s, "~59m 59s left"}, {3600s, "~1h 00m left"}, {7322s, "~2h 02m left"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_time_left(c.d), c.text);
}

}  // namespace export_queue_test
}  // namespace
}  // namespace present
