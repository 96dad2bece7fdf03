// The exports popup's lines over queues in the states a user meets, with works of the test's
// own that the test lets finish.

#include "present/export_panel/export_panel.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <thread>

#include "media-ffmpeg/tests/fixtures.h"
#include "present/tests/support/export_works.h"

namespace present {
namespace {
namespace export_panel_test {

using namespace std::chrono_literals;
using Status = JobLine::Status;
using test_support::finishes;
using test_support::runs_until;
using Latch = test_support::Gate;

// Calls poll every millisecond until the predicate holds or ten seconds pass, then asserts it. An
// ASSERT inside a void helper returns only from the helper, so a timeout marks the test failed but
// the caller carries on.
template <class Pred>
void poll_until(ExportQueue& queue, Pred done) {
  const auto limit = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < limit) {
    queue.poll();
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(done());
}

// Dereferences job(id) without a check, so the id must name a job the queue still holds.
bool running(const ExportQueue& queue, std::uint64_t id) {
  return queue.job(id)->state.kind == ExportJobState::Kind::Running;
}

// Keeps only the lines that hold alternative T of the variant, in their original order, so a test
// can index headers, counts and job lines separately.
template <class T>
std::vector<T> lines_of(const std::vector<ExportPanelLine>& lines) {
  std::vector<T> out;
  for (const ExportPanelLine& line : lines) {
    if (const T* t = std::get_if<T>(&line)) out.push_back(*t);
  }
  return out;
}

// With nothing listed there is no label. With none running it shows the count alone. Otherwise it
// shows running over listed, e.g. 1 running of 3 gives "⬇ 1/3".
TEST(ExportsToggleLabel, CountsListedAndRunning) {
  EXPECT_EQ(exports_toggle_label(0, 0), std::nullopt);
  EXPECT_EQ(exports_toggle_label(3, 0), "⬇ 3");
  EXPECT_EQ(exports_toggle_label(3, 1), "⬇ 1/3");
  EXPECT_EQ(exports_toggle_label(1, 1), "⬇ 1/1");
}

TEST(ExportPanelLines, EmptyQueueHasNoLinesAndNoFooter) {
  ExportQueue queue;
  EXPECT_TRUE(export_panel_lines(queue, ExportClock::now()).empty());
  const ExportPanelFooter footer = export_panel_footer(queue);
  EXPECT_FALSE(footer.clear_finished);
  EXPECT_FALSE(footer.cancel_all);
}

TEST(ExportPanelLines, TenClipBatchWithDoneFailedRunningAndWaiting) {
  ExportQueue queue;
  const std::uint64_t batch = queue.add_batch("Maneuver clips");
  auto latch = std::make_shared<Latch>();
  std::vector<std::uint64_t> ids;
  for (int i = 0; i < 10; ++i) {
    // Clips 1–3 finish, clip 4 fails with a reason, clip 5 blocks on the latch, and clips 6–10
    // finish once they are reached.
    ExportWork work = i < 3 ? finishes() : i == 3 ? finishes("encoder gave up") : i == 4 ? runs_until(latch) : finishes();
    ids.push_back(queue.push_queued(batch, true, fmt::format("clip {}", i + 1), fmt::format("/tmp/clip{}.mp4", i + 1),
                                    100, std::move(work)));
  }
  // Once clip 5 runs, the assertions below expect clips 1–4 to have ended and 6–10 to still wait.
  // That makes "4 of 10" finished and a fraction of 4/10 = 0.4.
  poll_until(queue, [&] { return running(queue, ids[4]); });

  const std::vector<ExportPanelLine> lines = export_panel_lines(queue, ExportClock::now());
  const auto headers = lines_of<BatchHeaderLine>(lines);
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].label, "Maneuver clips");
  EXPECT_EQ(headers[0].finished_text, "4 of 10");
  ASSERT_TRUE(headers[0].fraction);
  EXPECT_FLOAT_EQ(*headers[0].fraction, 0.4f);
  const auto counts = lines_of<BatchCountsLine>(lines);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0].done + " " + counts[0].failed + " " + counts[0].waiting, "3 done · 1 failed · 5 waiting");
  EXPECT_EQ(counts[0].cancelled, "");
  const auto jobs = lines_of<JobLine>(lines);
  ASSERT_EQ(jobs.size(), 7u);  // the failed, the running and the five waiting clips
  EXPECT_EQ(jobs[0].label, "clip 4");
  EXPECT_EQ(jobs[0].note, "failed");
  EXPECT_EQ(jobs[0].error, "encoder gave up");
  EXPECT_FALSE(jobs[0].can_cancel);
  EXPECT_EQ(jobs[1].label, "clip 5");
  EXPECT_TRUE(jobs[1].can_cancel);
  EXPECT_EQ(jobs[2].note, "queued");
  for (const JobLine& job : jobs) EXPECT_TRUE(job.in_batch);
  EXPECT_TRUE(export_panel_footer(queue).cancel_all);
  EXPECT_FALSE(export_panel_footer(queue).clear_finished);  // the batch is still active

  // Releasing the latch lets clip 5 end; the polling below then runs the five waiting clips until
  // the queue is idle.
  latch->release();
  poll_until(queue, [&] { return !queue.busy(); });
  const auto finished = export_panel_lines(queue, ExportClock::now());
  const auto header = lines_of<BatchHeaderLine>(finished);
  ASSERT_EQ(header.size(), 1u);
  EXPECT_FALSE(header[0].fraction);  // a finished batch shows its label and counts only
  EXPECT_EQ(lines_of<JobLine>(finished).size(), 1u);  // the failed clip
  EXPECT_TRUE(export_panel_footer(queue).clear_finished);
  EXPECT_FALSE(export_panel_footer(queue).cancel_all);
}

TEST(ExportPanelLines, RunningJobTimeLeftAndCancelling) {
  ExportQueue queue;
  auto latch = std::make_shared<Latch>();
  // The job has 1000 total frames, so each add_frame below is 0.1 %.
  const std::uint64_t id = queue.push_queued(std::nullopt, true, "Video", "/tmp/v.mp4", 1000, runs_until(latch));
  poll_until(queue, [&] { return running(queue, id); });
  const ExportJob& job = *queue.job(id);
  const ExportClock::time_point started = *job.started;

  // Expects exactly one job line. When there is none it returns a default JobLine, so a missing
  // line fails the EXPECT instead of indexing an empty vector.
  auto only_job = [&](ExportClock::time_point now) {
    const auto jobs = lines_of<JobLine>(export_panel_lines(queue, now));
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? JobLine{} : jobs[0];
  };
  for (int i = 0; i < 15; ++i) job.progress->add_frame();  // 1.5 %
  JobLine line = only_job(started + 10s);
  EXPECT_EQ(line.status, Status::Progress);
  EXPECT_EQ(line.note, "estimating…");
  for (int i = 15; i < 500; ++i) job.progress->add_frame();  // 50 %
  // The expected note fits a linear estimate: 500 of 1000 frames took 60 s, so the other 500 take
  // about 60 s more.
  line = only_job(started + 60s);
  EXPECT_EQ(line.note, "~1m 00s left");
  EXPECT_TRUE(line.time_estimate);
  // The Finishing phase replaces the time estimate even at the same clock time.
  job.progress->set_phase(ExportPhase::Finishing);
  EXPECT_EQ(only_job(started + 60s).note, "finishing…");

  // Cancel only asks; the work stays blocked on the latch. The line therefore shows cancelling
  // with no second cancel, and reads "cancelled" only after the latch is released and polling ends
  // the job.
  queue.cancel(id);
  line = only_job(started + 61s);
  EXPECT_EQ(line.status, Status::Cancelling);
  EXPECT_EQ(line.note, "cancelling…");
  EXPECT_FALSE(line.can_cancel);
  latch->release();
  poll_until(queue, [&] { return !queue.busy(); });
  EXPECT_EQ(only_job(started + 62s).note, "cancelled");
}

TEST(ExportPanelLines, RunningWithoutFramesShowsASpinner) {
  ExportQueue queue;
  auto latch = std::make_shared<Latch>();
  // Zero total frames and an empty output path; with no frame count the running line is a spinner,
  // not a progress bar.
  const std::uint64_t id = queue.push_queued(std::nullopt, true, "Video", "", 0, runs_until(latch));
  poll_until(queue, [&] { return running(queue, id); });
  const auto jobs = lines_of<JobLine>(export_panel_lines(queue, ExportClock::now()));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].status, Status::Spinner);
  EXPECT_TRUE(jobs[0].can_cancel);
  latch->release();
  poll_until(queue, [&] { return !queue.busy(); });
}

TEST(ExportPanelLines, DoneJobShowsItsSizeInMegabytes) {
  // A file resized to 12,345,678 bytes reads as 12.3 MB, which is 10^6 bytes per MB rounded to one
  // decimal; 2^20 bytes would give 11.8.
  const std::filesystem::path output = std::filesystem::path(media::test::scratch_dir()) / "export-panel-done.mp4";
  std::ofstream(output).close();
  std::filesystem::resize_file(output, 12'345'678);
  ExportQueue queue;
  const std::uint64_t id = queue.push_queued(std::nullopt, true, "Video", output, 10, finishes());
  poll_until(queue, [&] { return queue.job(id)->state.kind == ExportJobState::Kind::Done; });
  const auto jobs = lines_of<JobLine>(export_panel_lines(queue, ExportClock::now()));
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].note, "done · 12.3 MB");
  EXPECT_TRUE(jobs[0].can_show);
  EXPECT_EQ(jobs[0].output, output);
  std::filesystem::remove(output);
}

TEST(PhotoExportLine, TitleProgressAndCancel) {
  // A progress with no total gives no fraction until set_total_frames. One photo uses the
  // singular. 1 of 4 frames gives 0.25 and "1 of 4".
  ExportProgress progress(0);
  PhotoExportLine line = photo_export_line("Photos of Start", 1, progress);
  EXPECT_EQ(line.title, "Photos of Start — 1 photo");
  EXPECT_FALSE(line.fraction);
  progress.set_total_frames(4);
  progress.add_frame();
  line = photo_export_line("Photos of Start", 4, progress);
  EXPECT_EQ(line.title, "Photos of Start — 4 photos");
  EXPECT_FLOAT_EQ(*line.fraction, 0.25f);
  EXPECT_EQ(line.done_text, "1 of 4");
  progress.request_cancel();
  EXPECT_TRUE(photo_export_line("Photos of Start", 4, progress).cancelling);
}

// Records each control call as text so a test can check which calls were made and in what order.
class RecordingControl final : public ExportQueueControl {
 public:
  std::vector<std::string> calls;
  void cancel(std::uint64_t job) override { calls.push_back(fmt::format("cancel {}", job)); }
  void cancel_batch_rest(std::uint64_t batch) override { calls.push_back(fmt::format("cancel batch {}", batch)); }
  void cancel_all() override { calls.push_back("cancel all"); }
  void show_in_folder(const std::filesystem::path& path) override { calls.push_back("show " + path.string()); }
  void clear_finished() override { calls.push_back("clear"); }
};

TEST(ApplyExportPanelRequests, InTheirFixedOrder) {
  RecordingControl control;
  // A request with every field set yields all five calls in one fixed order. An empty request
  // calls nothing.
  apply_export_panel_requests({7, 2, true, true, std::filesystem::path("/tmp/a.mp4")}, control);
  EXPECT_EQ(control.calls,
            (std::vector<std::string>{"cancel 7", "cancel batch 2", "cancel all", "show /tmp/a.mp4", "clear"}));
  RecordingControl none;
  apply_export_panel_requests({}, none);
  EXPECT_TRUE(none.calls.empty());
}

}  // namespace export_panel_test
}  // namespace
}  // namespace present
