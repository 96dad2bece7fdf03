#pragma once
// The queue of video exports: jobs in submission order, each run on its own thread
// ("export-job-{id}") up to a parallel limit, polled once per event-loop turn without waiting;
// its progress, remaining time, cancelling and clearing. Only the UI thread touches the queue;
// a running job shares with it only its progress (atomics) and a one-shot result channel.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.h"
#include "base/result.h"
#include "present/analysis/analysis_model.h"
#include "present/export/export_progress.h"
#include "present/export/export_report.h"
#include "present/export/export_settings.h"
#include "present/export/output_files.h"
#include "present/media/media_plans.h"

namespace present {

using ExportClock = std::chrono::steady_clock;

// What a running job's work is handed: its id, its progress and where it records its temporary.
struct ExportJobContext {
  std::uint64_t job_id = 0;
  std::shared_ptr<ExportProgress> progress;
  PartFileSlot part_files;
};

// A job's work: runs once on the job's thread; a report or an error text.
using ExportWork = std::function<base::Result<ExportReport>(const ExportJobContext&)>;

struct ExportJobState {
  enum class Kind : std::uint8_t { Queued, Running, Done, Failed, Cancelled };
  Kind kind = Kind::Queued;
  std::optional<ExportReport> report;  // Done
  std::string error;                   // Failed

  static ExportJobState done(ExportReport report) { return {Kind::Done, std::move(report), {}}; }
  static ExportJobState failed(std::string error) { return {Kind::Failed, std::nullopt, std::move(error)}; }
  static ExportJobState of(Kind kind) { return {kind, std::nullopt, {}}; }
  bool finished() const { return kind != Kind::Queued && kind != Kind::Running; }

  // "Queued", "Running", "Done(ExportReport { … })", "Failed(\"text\")", "Cancelled".
  std::string debug_text() const;
};

// What a video job was asked for, as the log lines show it.
struct ExportVideoInfo {
  double media_seconds = 0;  // the range's length, never negative
  double fps = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t codec = 0;    // FourCC
  std::uint32_t bitrate = 0;  // bit/s
};

struct ExportJob {
  std::uint64_t id = 0;
  std::optional<std::uint64_t> batch;
  std::string label;
  std::filesystem::path output;  // may be empty: never removed then
  std::optional<ExportVideoInfo> video;
  std::optional<std::uint64_t> output_size;  // bytes, read when the job is filed Done
  std::optional<ExportClock::time_point> started;
  std::optional<ExportClock::duration> elapsed;  // from start to collection
  ExportJobState state;
  std::shared_ptr<ExportProgress> progress;
  std::optional<ExportWork> work;  // from submission until the job starts
  // Set: the queue never removes the output. Clear: it removes the empty file the launcher
  // reserved (`reserved`), once.
  bool output_cleaned = true;
  std::optional<FileIdentity> reserved;

  // The remaining time from the progress so far: none before 3 s or 2 %, for jobs that are
  // neither queued nor running, and for a running job asked to cancel.
  std::optional<ExportClock::duration> time_left(ExportClock::time_point now) const;
};

struct ExportBatch {
  std::uint64_t id = 0;
  std::string label;
};

struct ExportQueueEvent {
  enum class Kind : std::uint8_t { Started, Finished };
  Kind kind = Kind::Started;
  std::uint64_t job = 0;
  bool operator==(const ExportQueueEvent&) const = default;
};

// Called first on every job's thread with its id, label and output: crash reporting tags the
// thread's reports with them. Set once at start-up (nothing is called before).
using ExportJobTagger = std::function<void(std::uint64_t job_id, std::string_view label,
                                           const std::filesystem::path& output)>;
void set_export_job_tagger(ExportJobTagger tagger);
void tag_export_job(std::uint64_t job_id, std::string_view label, const std::filesystem::path& output);

class ExportQueue {
 public:
  explicit ExportQueue(std::uint64_t max_parallel = 1);
  ~ExportQueue();
  ExportQueue(const ExportQueue&) = delete;
  ExportQueue& operator=(const ExportQueue&) = delete;

  std::uint64_t add_batch(std::string label);
  std::uint64_t push_queued(std::optional<std::uint64_t> batch, bool output_cleaned, std::string label,
                            std::filesystem::path output, std::uint64_t total_frames, ExportWork work,
                            std::optional<FileIdentity> reserved = std::nullopt);
  std::uint64_t push_failed(std::optional<std::uint64_t> batch, std::string label, std::filesystem::path output,
                            std::string error);
  // A job that runs `run_export` with its own copies of the settings, the group's plan and the
  // analysis; the queue removes the reserved output of a failed job only when the settings say
  // the runner does not clean up after itself.
  std::uint64_t enqueue_video(std::optional<std::uint64_t> batch, std::string label, ExportSettings settings,
                              MediaGroupPlan plan, AnalysisModel analysis,
                              std::optional<FileIdentity> reserved = std::nullopt);

  // Collects finished jobs, then starts queued ones up to the parallel limit. Never waits.
  std::vector<ExportQueueEvent> poll();
  void cancel(std::uint64_t job_id);
  void cancel_all();
  void cancel_batch_rest(std::uint64_t batch_id);
  // At exit: asks every running job to stop and drops the queued ones; nothing is waited for.
  void shutdown();
  void clear_finished();
  bool has_clearable() const;
  void prune_batches();
  float batch_progress(std::uint64_t batch_id) const;

  // Removes the temporaries of jobs still running (when the program quits without them).
  void remove_running_temporaries();

  const std::vector<ExportJob>& jobs() const { return jobs_; }
  const std::vector<ExportBatch>& batches() const { return batches_; }
  const ExportJob* job(std::uint64_t id) const;
  std::size_t running() const { return workers_.size(); }
  // A job runs or waits to run.
  bool busy() const;
  std::uint64_t max_parallel() const { return max_parallel_; }
  void set_max_parallel(std::uint64_t limit) { max_parallel_ = limit == 0 ? 1 : limit; }

 private:
  struct Worker {
    base::Receiver<base::Result<ExportReport>> result;
    std::shared_ptr<ExportProgress> progress;
    std::uint64_t job = 0;
  };

  ExportJob* find(std::uint64_t id);
  void clean_output(ExportJob& job);
  void settle(ExportJob& job, std::optional<base::Result<ExportReport>> result);
  void start(ExportJob& job, std::vector<ExportQueueEvent>& events);

  std::vector<ExportJob> jobs_;
  std::vector<Worker> workers_;
  std::vector<ExportBatch> batches_;
  std::uint64_t max_parallel_ = 1;
  std::uint64_t next_id_ = 1;
  std::shared_ptr<PartFileRegistry> part_files_ = std::make_shared<PartFileRegistry>();
};

// "~{h}h {mm}m left", "~{m}m {ss}s left" or "~{s}s left" from the whole seconds.
std::string format_time_left(ExportClock::duration d);

}  // namespace present
