#pragma once
// What the exports popup shows of the export queue, worked out without a window: one line per
// batch header, counts line and job, the footer's buttons, the toggle's label, and the running
// photo export's row. The popup collects the requests of one frame and applies them to the
// queue, in a fixed order, after the list was drawn.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "present/export/export_progress.h"
#include "present/export/export_queue.h"

namespace present {

// "⬇ " and the number of listed jobs, or "⬇ running/listed" while any runs; none while nothing
// is listed. `listed` counts the queue's jobs and a running photo export; `running` the running
// export workers and a running photo export.
std::optional<std::string> exports_toggle_label(std::size_t listed, std::size_t running);

struct BatchHeaderLine {
  std::uint64_t batch = 0;
  std::string label;  // "Export batch" when the batch is not found
  // While some of its jobs are unfinished: the bar's fraction and "{finished} of {all}".
  std::optional<float> fraction;
  std::string finished_text;
};

struct BatchCountsLine {
  std::string done;       // "{} done", always
  std::string failed;     // "· {} failed", empty when none
  std::string cancelled;  // "· {} cancelled", empty when none
  std::string waiting;    // "· {} waiting" (queued jobs), empty when none
};

struct JobLine {
  enum class Status { Queued, Cancelling, Progress, Spinner, Done, Failed, Cancelled };
  std::uint64_t job = 0;
  std::string label;
  std::filesystem::path output;
  bool in_batch = false;  // drawn indented under its batch
  Status status = Status::Queued;
  float fraction = 0;  // Progress
  // Queued "queued", Cancelling "cancelling…", Progress "finishing…", the time left or
  // "estimating…", Done "done · 12.3 MB" or "done", Failed "failed", Cancelled "cancelled".
  std::string note;
  bool time_estimate = false;  // the note is an estimate of the time left
  std::string error;           // Failed
  bool can_cancel = false;
  bool can_show = false;  // Done: "Show in Folder"
};

using ExportPanelLine = std::variant<BatchHeaderLine, BatchCountsLine, JobLine>;

// The list's lines over the queue's jobs in order: a job of no batch as its line; the first of
// a run of one batch's jobs after the batch header and counts; a batch's done and cancelled
// jobs only counted.
std::vector<ExportPanelLine> export_panel_lines(const ExportQueue& queue, ExportClock::time_point now);

struct ExportPanelFooter {
  bool clear_finished = false;  // some job can be cleared
  bool cancel_all = false;      // some job is queued or running
};
ExportPanelFooter export_panel_footer(const ExportQueue& queue);

// The running photo export's row.
struct PhotoExportLine {
  std::string title;  // "{label} — 1 photo" / "{label} — {n} photos"
  bool cancelling = false;
  std::optional<float> fraction;  // none while the total is unknown (a spinner)
  std::string done_text;          // "{frames done} of {photos}"
};
PhotoExportLine photo_export_line(const std::string& label, std::uint64_t photos, const ExportProgress& progress);

// The requests of one frame; a later request of a kind replaces an earlier one.
struct ExportPanelRequests {
  std::optional<std::uint64_t> cancel_job;
  std::optional<std::uint64_t> cancel_batch;
  bool cancel_all = false;
  bool clear_finished = false;
  std::optional<std::filesystem::path> show;
};

// What the requests are applied to: the queue and the desktop's file manager.
class ExportQueueControl {
 public:
  virtual ~ExportQueueControl() = default;
  virtual void cancel(std::uint64_t job) = 0;
  virtual void cancel_batch_rest(std::uint64_t batch) = 0;
  virtual void cancel_all() = 0;
  virtual void show_in_folder(const std::filesystem::path& path) = 0;
  virtual void clear_finished() = 0;
};

// Cancel one job, cancel a batch's rest, cancel all, show a file, clear the finished jobs.
void apply_export_panel_requests(const ExportPanelRequests& requests, ExportQueueControl& control);

}  // namespace present
