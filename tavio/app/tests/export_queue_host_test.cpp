// The application's export queue: what the turn sees of a job, and the exit that leaves no
// temporary behind when a job does not stop in time.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "tavio/app/core/export_queue_host.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;

TEST(ExportQueueHost, ADoneJobReportsItsCounts) {
  ExportQueueHost host(1);
  present::ExportReport report;
  report.video.frames_encoded = 900;
  report.video.gap_frames = 150;
  report.video.spans_opened = 2;
  report.video.overlay_drawn = true;
  report.audio.track_written = true;
  report.audio.pcm_frames = 1'440'000;
  // The job's work returns the prepared report, whose counts the host copies into the job's done
  // state.
  const std::uint64_t id = host.queue()->push_queued(std::nullopt, true, "race", "/tmp/race.mp4", 900,
                                                     [report](const present::ExportJobContext&) { return report; });
  std::vector<ExportEvent> events;
  const auto limit = std::chrono::steady_clock::now() + 10s;
  // The job is looked up again on every pass; polling collects the events the turn would see, for
  // at most 10 s.
  while (!std::holds_alternative<ExportDone>(host.job(id)->state) && std::chrono::steady_clock::now() < limit) {
    for (const ExportEvent& e : host.poll()) events.push_back(e);
    std::this_thread::sleep_for(2ms);
  }
  // Exactly one Started and then one Finished, with nothing else in between.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, ExportEvent::Kind::Started);
  EXPECT_EQ(events[1].kind, ExportEvent::Kind::Finished);
  const ExportJobView view = *host.job(id);
  EXPECT_EQ(view.label, "race");
  EXPECT_EQ(view.total_frames, 900u);
  const auto& done = std::get<ExportDone>(view.state);
  EXPECT_EQ(done.frames_encoded, 900u);
  EXPECT_EQ(done.gap_frames, 150u);
  EXPECT_EQ(done.spans_opened, 2u);
  EXPECT_TRUE(done.overlay_drawn);
  EXPECT_TRUE(done.track_written);
  EXPECT_EQ(done.pcm_frames, 1'440'000u);
  // With its only job done, the host is no longer busy.
  EXPECT_FALSE(host.busy());
}

TEST(ExportQueueHost, QuittingRemovesTheTemporaryOfAJobThatDoesNotStop) {
  const std::filesystem::path part =
      std::filesystem::temp_directory_path() / ("tavio-host-stuck-" + std::to_string(::getpid()) + ".part");
  std::atomic<bool> release{false};
  {
    ExportQueueHost host(1, 50ms);
    const std::uint64_t id = host.queue()->push_queued(
        std::nullopt, true, "stuck", "", 0, [&](const present::ExportJobContext& context) {
          std::ofstream(part) << "half a video";
          // Registers the file under this job's id with its identity, which is how shutdown finds
          // it.
          context.part_files.registry->add(context.job_id, part, *present::file_identity(part));
          while (!release) std::this_thread::sleep_for(1ms);  // ignores the cancel request
          return base::Result<present::ExportReport>(present::ExportReport{});
        });
    // The first poll starts the queued job.
    host.poll();
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!std::filesystem::exists(part) && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(std::filesystem::exists(part));
    // Shutdown asks the job to cancel and removes its registered temporary while the job is still
    // running.
    host.shutdown();
    EXPECT_TRUE(host.queue()->job(id)->progress->cancel_requested());
    EXPECT_FALSE(std::filesystem::exists(part));
    // Lets the job return so the polling loop sees the host go idle before it is destroyed.
    release = true;
    while (host.busy() && std::chrono::steady_clock::now() < limit) {
      host.poll();
      std::this_thread::sleep_for(1ms);
    }
  }
}

}  // namespace
}  // namespace tavio
