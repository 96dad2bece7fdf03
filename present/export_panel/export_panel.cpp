/*
 * Builds, without any window code, the data the exports popup draws: the toggle label, the list
 * lines, the footer flags and the running photo export's row. Jobs are walked in queue order. A
 * batch gets a header and a counts line at the start of each consecutive run of its jobs, followed
 * by only its queued, running and failed jobs. The popup's collected requests go to an
 * ExportQueueControl in one fixed order.
 */
#include "present/export_panel/export_panel.h"

#include <fmt/format.h>

#include <algorithm>

namespace present {

std::optional<std::string> exports_toggle_label(std::size_t listed, std::size_t running) {
  // With nothing listed, the toggle has no label at all.
  if (listed == 0) return std::nullopt;
  if (running == 0) return fmt::format("⬇ {}", listed);
  return fmt::format("⬇ {}/{}", running, listed);
}

namespace {

using Kind = ExportJobState::Kind;

BatchHeaderLine batch_header(const ExportQueue& queue, std::uint64_t batch) {
  BatchHeaderLine line;
  line.batch = batch;
  const std::vector<ExportBatch>& batches = queue.batches();
  const auto found = std::find_if(batches.begin(), batches.end(), [&](const ExportBatch& b) { return b.id == batch; });
  // A job may name a batch that is no longer in the batch list; its header then uses the generic
  // label.
  line.label = found != batches.end() ? found->label : "Export batch";
  std::size_t all = 0;
  std::size_t finished = 0;
  for (const ExportJob& job : queue.jobs()) {
    if (job.batch != batch) continue;
    ++all;
    if (job.state.finished()) ++finished;
  }
  // The bar and the "finished of all" text appear only while some job of the batch is unfinished;
  // a fully finished batch shows the label alone.
  if (finished < all) {
    line.fraction = queue.batch_progress(batch);
    line.finished_text = fmt::format("{} of {}", finished, all);
  }
  return line;
}

BatchCountsLine batch_counts(const std::vector<ExportJob>& jobs, std::uint64_t batch) {
  std::size_t done = 0;
  std::size_t failed = 0;
  std::size_t cancelled = 0;
  std::size_t waiting = 0;
  for (const ExportJob& job : jobs) {
    if (job.batch != batch) continue;
    switch (job.state.kind) {
      case Kind::Done:
        ++done;
        break;
      case Kind::Failed:
        ++failed;
        break;
      case Kind::Cancelled:
        ++cancelled;
        break;
      case Kind::Queued:
        ++waiting;
        break;
      // Running jobs fall in no bucket, so the counts line can add up to fewer than the batch's
      // jobs.
      case Kind::Running:
        break;
    }
  }
  BatchCountsLine line;
  line.done = fmt::format("{} done", done);
  if (failed != 0) line.failed = fmt::format("· {} failed", failed);
  if (cancelled != 0) line.cancelled = fmt::format("· {} cancelled", cancelled);
  if (waiting != 0) line.waiting = fmt::format("· {} waiting", waiting);
  return line;
}

JobLine job_line(const ExportJob& job, ExportClock::time_point now) {
  JobLine line;
  line.job = job.id;
  line.label = job.label;
  line.output = job.output;
  line.in_batch = job.batch.has_value();
  // A pending cancel outranks progress. The job shows "cancelling…" without a cancel button, even
  // though it is still running.
  const bool cancel_requested = job.progress && job.progress->cancel_requested();
  switch (job.state.kind) {
    case Kind::Queued:
      line.status = JobLine::Status::Queued;
      line.note = "queued";
      line.can_cancel = true;
      break;
    case Kind::Running: {
      const std::optional<float> fraction = job.progress ? job.progress->fraction() : std::nullopt;
      if (cancel_requested) {
        line.status = JobLine::Status::Cancelling;
        line.note = "cancelling…";
        break;
      }
      line.can_cancel = true;
      // Without a known fraction, such as a missing progress object or an unknown total, a running
      // job shows a spinner.
      if (!fraction) {
        line.status = JobLine::Status::Spinner;
        break;
      }
      line.status = JobLine::Status::Progress;
      line.fraction = *fraction;
      // While finishing, "finishing…" is shown instead of a time estimate.
      if (job.progress->phase() == ExportPhase::Finishing) {
        line.note = "finishing…";
      } else if (const auto left = job.time_left(now)) {
        line.note = format_time_left(*left);
        line.time_estimate = true;
      } else {
        line.note = "estimating…";
      }
      break;
    }
    case Kind::Done:
      line.status = JobLine::Status::Done;
      // Sizes are decimal megabytes: 12 345 678 bytes shows "done · 12.3 MB". Without a recorded
      // size it shows just "done".
      line.note = job.output_size ? fmt::format("done · {:.1f} MB", static_cast<double>(*job.output_size) / 1e6)
                                  : std::string("done");
      line.can_show = true;
      break;
    case Kind::Failed:
      line.status = JobLine::Status::Failed;
      line.note = "failed";
      line.error = job.state.error;
      break;
    case Kind::Cancelled:
      line.status = JobLine::Status::Cancelled;
      line.note = "cancelled";
      break;
  }
  return line;
}

}  // namespace

std::vector<ExportPanelLine> export_panel_lines(const ExportQueue& queue, ExportClock::time_point now) {
  const std::vector<ExportJob>& jobs = queue.jobs();
  std::vector<ExportPanelLine> lines;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const ExportJob& job = jobs[i];
    if (!job.batch) {
      lines.emplace_back(job_line(job, now));
      continue;
    }
    // The header and counts are emitted whenever a batch run starts. If a batch's jobs are split
    // by other jobs, the batch gets a second header and counts line.
    if (i == 0 || jobs[i - 1].batch != job.batch) {
      lines.emplace_back(batch_header(queue, *job.batch));
      lines.emplace_back(batch_counts(jobs, *job.batch));
    }
    const Kind kind = job.state.kind;
    // A batch's done and cancelled jobs appear only in its counts line, never as lines of their
    // own.
    if (kind == Kind::Queued || kind == Kind::Running || kind == Kind::Failed) lines.emplace_back(job_line(job, now));
  }
  return lines;
}

ExportPanelFooter export_panel_footer(const ExportQueue& queue) {
  ExportPanelFooter footer;
  footer.clear_finished = queue.has_clearable();
  // Failed, done and cancelled jobs never enable "cancel all".
  footer.cancel_all = std::any_of(queue.jobs().begin(), queue.jobs().end(), [](const ExportJob& job) {
    return job.state.kind == Kind::Queued || job.state.kind == Kind::Running;
  });
  return footer;
}

PhotoExportLine photo_export_line(const std::string& label, std::uint64_t photos, const ExportProgress& progress) {
  PhotoExportLine line;
  // One photo gets the singular form; every other count, zero included, gets the plural.
  line.title = photos == 1 ? fmt::format("{} — 1 photo", label) : fmt::format("{} — {} photos", label, photos);
  line.cancelling = progress.cancel_requested();
  line.fraction = progress.fraction();
  // The progress's frame count is the number of photos done, because the photo export counts
  // photos as frames.
  line.done_text = fmt::format("{} of {}", progress.frames_done(), photos);
  return line;
}

void apply_export_panel_requests(const ExportPanelRequests& requests, ExportQueueControl& control) {
  // The requests are applied in this fixed order, whatever order they were clicked in during the
  // frame: one job, a batch's rest, all, show, then clear finished.
  if (requests.cancel_job) control.cancel(*requests.cancel_job);
  if (requests.cancel_batch) control.cancel_batch_rest(*requests.cancel_batch);
  if (requests.cancel_all) control.cancel_all();
  if (requests.show) control.show_in_folder(*requests.show);
  if (requests.clear_finished) control.clear_finished();
}

}  // namespace present
