/*
 * Adapts the export engine's queue to the port the event loop polls, translating engine events and
 * jobs into the port's own event and view types. Shutdown stops the queue and waits up to
 * exit_wait_ for running jobs to end. It then removes the temporaries of any jobs still running.
 */
#include "tavio/app/core/export_queue_host.h"

#include <thread>

namespace tavio {

ExportQueueHost::ExportQueueHost(std::uint64_t max_parallel, std::chrono::milliseconds exit_wait)
    : queue_(max_parallel), exit_wait_(exit_wait) {}

std::vector<ExportEvent> ExportQueueHost::poll() {
  std::vector<ExportEvent> events;
  for (const present::ExportQueueEvent& e : queue_.poll()) {
    // Every engine event that is not Started is reported as Finished.
    events.push_back({e.kind == present::ExportQueueEvent::Kind::Started ? ExportEvent::Kind::Started
                                                                           : ExportEvent::Kind::Finished,
                      e.job});
  }
  return events;
}

std::optional<ExportJobView> ExportQueueHost::job(std::uint64_t id) const {
  const present::ExportJob* found = queue_.job(id);
  // An unknown id gives none.
  if (!found) return std::nullopt;
  return export_job_view(*found);
}

void ExportQueueHost::shutdown() {
  queue_.shutdown();
  const auto deadline = std::chrono::steady_clock::now() + exit_wait_;
  // Polls every 10 ms, discarding the events, until no job runs or the deadline passes; with the
  // 5-second default that is about 500 polls at most.
  while (queue_.running() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    queue_.poll();
  }
  // This runs even when the wait ran out, so jobs still running leave no temporaries behind.
  queue_.remove_running_temporaries();
}

ExportJobView export_job_view(const present::ExportJob& job) {
  ExportJobView view;
  view.id = job.id;
  view.label = job.label;
  view.output = job.output;
  if (job.video) {
    const present::ExportVideoInfo& v = *job.video;
    view.video = ExportVideoParameters{v.media_seconds, v.fps, v.width, v.height, v.codec, double(v.bitrate)};
  }
  view.started = job.started;
  // The elapsed time, when there is one, is held as seconds in a double.
  if (job.elapsed) view.run_duration = std::chrono::duration<double>(*job.elapsed);
  view.total_frames = job.progress->total_frames();
  using Kind = present::ExportJobState::Kind;
  switch (job.state.kind) {
    case Kind::Queued: view.state = ExportQueued{}; break;
    case Kind::Running: view.state = ExportRunning{}; break;
    case Kind::Failed: view.state = ExportFailed{job.state.error}; break;
    case Kind::Cancelled: view.state = ExportCancelled{}; break;
    case Kind::Done: {
      // A Done job without a report is described by a default-constructed report.
      const present::ExportReport report = job.state.report.value_or(present::ExportReport{});
      ExportDone done;
      done.frames_encoded = report.video.frames_encoded;
      done.gap_frames = report.video.gap_frames;
      done.spans_opened = report.video.spans_opened;
      done.hardware = report.video.hardware;
      done.overlay_drawn = report.video.overlay_drawn;
      done.overlay_seconds = std::chrono::duration<double>(report.video.overlay_wall).count();
      done.pcm_frames = report.audio.pcm_frames;
      done.silence_frames = report.audio.silence_frames;
      done.track_written = report.audio.track_written;
      view.state = done;
      break;
    }
  }
  return view;
}

}  // namespace tavio
