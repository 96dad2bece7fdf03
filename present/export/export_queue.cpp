/*
 * Runs export jobs on detached threads and files their outcomes on the thread that polls. Jobs are
 * pushed as Queued with their work. `poll` drains each worker's one-shot channel without blocking,
 * settles the jobs it collected, then starts Queued jobs in list order up to `max_parallel_`
 * workers. Settling sets the state and phase and reads the output size, or removes the reserved or
 * written file. A thread that finishes sends its Result; one that throws sends nothing, and the
 * closed channel is filed as a panic. The tagger is process-wide behind a mutex, and the part-file
 * registry is shared with each job's context.
 */
#include "present/export/export_queue.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/log.h"
#include "base/log_text.h"
#include "base/thread_failure.h"
#include "base/thread_name.h"
#include "present/export/export_run.h"

namespace present {
namespace {

using JobResult = base::Result<ExportReport>;

// Function-local statics give one mutex and one tagger for the whole process, created on first
// use.
std::mutex& tagger_mutex() {
  static std::mutex m;
  return m;
}
ExportJobTagger& tagger() {
  static ExportJobTagger t;
  return t;
}

constexpr std::string_view kWorkerPanicked = "the export worker panicked";

// The body of thread "export-job-{id}". A work that throws or dies sends nothing: its channel
// closes and the queue files the job as failed.
void export_job_thread(base::Sender<JobResult> result, std::string label, std::filesystem::path output,
                       ExportWork work, ExportJobContext context) {
  // The cut name is both set on the thread and used in failure reports.
  const std::string name = base::cut_thread_name(fmt::format("export-job-{}", context.job_id));
  base::name_current_thread(name);
  try {
    // Tagging sits inside the try, so a tagger that throws also ends the job as a failure.
    tag_export_job(context.job_id, label, output);
    JobResult outcome = work(context);
    // On a throw nothing is sent; the sender is destroyed when this function returns, and the
    // queue's receiver then sees Closed.
    result.try_send(std::move(outcome));
  } catch (const std::exception& e) {
    base::log("export", "job {}: {}: {}", context.job_id, kWorkerPanicked, e.what());
    base::report_thread_failure(name, e.what());
  } catch (...) {
    base::log("export", "job {}: {}", context.job_id, kWorkerPanicked);
    base::report_thread_failure(name, "unknown failure");
  }
}

}  // namespace

void set_export_job_tagger(ExportJobTagger t) {
  std::lock_guard lock(tagger_mutex());
  tagger() = std::move(t);
}

void tag_export_job(std::uint64_t job_id, std::string_view label, const std::filesystem::path& output) {
  // The tagger is copied under the lock and called outside it, so a tagger that itself calls
  // `set_export_job_tagger` cannot block on the same mutex.
  ExportJobTagger t;
  {
    std::lock_guard lock(tagger_mutex());
    t = tagger();
  }
  if (t) t(job_id, label, output);
}

std::string ExportJobState::debug_text() const {
  switch (kind) {
    case Kind::Queued: return "Queued";
    case Kind::Running: return "Running";
    // A Done state without a report prints as "Done()".
    case Kind::Done: return fmt::format("Done({})", report ? present::debug_text(*report) : "");
    case Kind::Failed: return fmt::format("Failed({})", base::quoted_for_log(error));
    case Kind::Cancelled: return "Cancelled";
  }
  return "";
}

// The elapsed time recorded at collection takes precedence over `now - started`, and a Queued job
// that never started gets none. The estimate extrapolates linearly: 30 s spent at 25 % gives 30 ×
// 0.75 / 0.25 = 90 s left.
std::optional<ExportClock::duration> ExportJob::time_left(ExportClock::time_point now) const {
  if (state.kind != ExportJobState::Kind::Queued && state.kind != ExportJobState::Kind::Running) return std::nullopt;
  if (state.kind == ExportJobState::Kind::Running && progress->cancel_requested()) return std::nullopt;
  std::optional<ExportClock::duration> spent = elapsed;
  if (!spent && started) spent = now - *started;
  if (!spent) return std::nullopt;
  const std::optional<float> f = progress->fraction();
  // A missing, NaN or non-positive fraction gives no estimate. A fraction of 1 or more gives zero,
  // even before the 3 s and 2 % thresholds.
  if (!f || !std::isfinite(*f) || *f <= 0) return std::nullopt;
  if (*f >= 1.0f) return ExportClock::duration::zero();
  if (*spent < std::chrono::seconds(3) || *f < 0.02f) return std::nullopt;
  const double seconds = std::chrono::duration<double>(*spent).count();
  const double f64 = static_cast<double>(*f);
  const double remaining = seconds * (1 - f64) / f64;
  // Rejects NaN and negative results of the division.
  if (!(remaining >= 0)) return std::nullopt;
  return std::chrono::duration_cast<ExportClock::duration>(std::chrono::duration<double>(remaining));
}

// Negative durations count as 0 s. Examples: 3725 s gives "~1h 02m left", 125 s gives "~2m 05s
// left" and 42 s gives "~42s left".
std::string format_time_left(ExportClock::duration d) {
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  const std::uint64_t s = whole < 0 ? 0 : static_cast<std::uint64_t>(whole);
  if (s >= 3600) return fmt::format("~{}h {:02}m left", s / 3600, s % 3600 / 60);
  if (s >= 60) return fmt::format("~{}m {:02}s left", s / 60, s % 60);
  return fmt::format("~{}s left", s);
}

// Goes through `set_max_parallel`, so a limit of 0 becomes 1.
ExportQueue::ExportQueue(std::uint64_t max_parallel) { set_max_parallel(max_parallel); }

ExportQueue::~ExportQueue() = default;

ExportJob* ExportQueue::find(std::uint64_t id) {
  for (ExportJob& job : jobs_) {
    if (job.id == id) return &job;
  }
  return nullptr;
}

// A linear search by id that returns null once the job has been cancelled while queued or cleared.
const ExportJob* ExportQueue::job(std::uint64_t id) const { return const_cast<ExportQueue*>(this)->find(id); }

std::uint64_t ExportQueue::add_batch(std::string label) {
  // Batches and jobs draw from the same counter, so a batch id never equals a job id.
  const std::uint64_t id = next_id_++;
  batches_.push_back(ExportBatch{id, std::move(label)});
  return id;
}

// The job is left Queued (the default state) and starts at a later `poll`. Its id is returned.
std::uint64_t ExportQueue::push_queued(std::optional<std::uint64_t> batch, bool output_cleaned, std::string label,
                                       std::filesystem::path output, std::uint64_t total_frames, ExportWork work,
                                       std::optional<FileIdentity> reserved) {
  ExportJob job;
  job.id = next_id_++;
  job.batch = batch;
  job.label = std::move(label);
  job.output = std::move(output);
  job.progress = ExportProgress::create(total_frames);
  job.work = std::move(work);
  job.output_cleaned = output_cleaned;
  job.reserved = reserved;
  jobs_.push_back(std::move(job));
  return jobs_.back().id;
}

std::uint64_t ExportQueue::enqueue_video(std::optional<std::uint64_t> batch, std::string label, ExportSettings settings,
                                         MediaGroupPlan plan, AnalysisModel analysis,
                                         std::optional<FileIdentity> reserved) {
  // A reversed range is recorded as zero seconds in the info; the frame total is computed
  // separately from the raw start and end.
  const double length = settings.end - settings.start;
  const ExportVideoInfo video{length > 0 ? length : 0.0, settings.fps,  settings.width,
                              settings.height,           settings.codec, settings.video_bitrate};
  const std::uint64_t total = export_total_frames(settings.start, settings.end, settings.fps);
  const bool output_cleaned = settings.runner_cleans_output;
  std::filesystem::path output = settings.output_path;
  // The work is copied into its thread once; the analysis copy is shared rather than copied.
  ExportWork work = [settings = std::move(settings), plan = std::move(plan),
                     analysis = std::make_shared<AnalysisModel>(std::move(analysis))](const ExportJobContext& context) {
    // `context.part_files` lets `run_export` record its temporary under this job's id, so `settle`
    // or `remove_running_temporaries` can delete it.
    return run_export(settings, plan, *analysis, *context.progress, context.part_files);
  };
  const std::uint64_t id =
      push_queued(batch, output_cleaned, std::move(label), std::move(output), total, std::move(work), reserved);
  // `push_queued` appends, so the back of the list is the job just pushed.
  jobs_.back().video = video;
  return id;
}

// The job is filed as Failed at once, so `poll` never starts it. `output_cleaned` is true, so its
// output is never removed.
std::uint64_t ExportQueue::push_failed(std::optional<std::uint64_t> batch, std::string label,
                                       std::filesystem::path output, std::string error) {
  ExportJob job;
  job.id = next_id_++;
  job.batch = batch;
  job.label = std::move(label);
  job.output = std::move(output);
  job.progress = ExportProgress::create(0);
  job.state = ExportJobState::failed(std::move(error));
  job.output_cleaned = true;
  jobs_.push_back(std::move(job));
  return jobs_.back().id;
}

void ExportQueue::clean_output(ExportJob& job) {
  // The flag is set before any removal, so each job removes its reserved file at most once. An
  // empty path is never touched.
  if (job.output_cleaned || job.output.empty()) return;
  job.output_cleaned = true;
  // Only the empty file the launcher reserved for this job, identified as it was made.
  if (job.reserved) remove_if_same_file(job.output, *job.reserved, /*only_empty=*/true);
}

// A requested cancel turns every outcome into Cancelled. This covers a thread that died, a run
// that returned an error and a run that finished; only a clean, uncancelled report becomes Done.
void ExportQueue::settle(ExportJob& job, std::optional<JobResult> result) {
  if (job.started) job.elapsed = ExportClock::now() - *job.started;
  const bool cancel = job.progress->cancel_requested();
  if (!result) {
    // The thread ended without a result: whatever it left behind goes.
    part_files_->remove(job.id);
    job.state = cancel ? ExportJobState::of(ExportJobState::Kind::Cancelled)
                       : ExportJobState::failed(std::string(kWorkerPanicked));
  } else if (!result->ok()) {
    job.state = cancel ? ExportJobState::of(ExportJobState::Kind::Cancelled) : ExportJobState::failed(result->error());
  } else if ((*result)->video.cancelled || cancel) {
    // A cancel wins even over a run that got to finish its file: that very file goes.
    if (const std::optional<FileIdentity>& written = (*result)->written) {
      // Removal here does not require an empty file, but it requires the identity the run
      // reported, so a file that replaced it at that path stays.
      remove_if_same_file(job.output, *written, /*only_empty=*/false);
    }
    job.state = ExportJobState::of(ExportJobState::Kind::Cancelled);
  } else {
    job.state = ExportJobState::done(std::move(**result));
  }
  switch (job.state.kind) {
    case ExportJobState::Kind::Done: {
      job.progress->set_phase(ExportPhase::Done);
      std::error_code error;
      // The error_code overload does not throw; an unreadable size leaves `output_size` empty.
      const std::uintmax_t size = std::filesystem::file_size(job.output, error);
      job.output_size = error ? std::nullopt : std::optional<std::uint64_t>(size);
      break;
    }
    case ExportJobState::Kind::Cancelled:
      job.progress->set_phase(ExportPhase::Cancelled);
      // Only the reserved empty file is removed here, and only when `output_cleaned` is clear.
      clean_output(job);
      break;
    default:
      job.progress->set_phase(ExportPhase::Failed);
      clean_output(job);
      break;
  }
}

// A job with no work left is filed Failed with only a Finished event and no Started.
void ExportQueue::start(ExportJob& job, std::vector<ExportQueueEvent>& events) {
  if (!job.work || !*job.work) {
    job.state = ExportJobState::failed("export job lost its work");
    clean_output(job);
    events.push_back({ExportQueueEvent::Kind::Finished, job.id});
    return;
  }
  // The work is moved out and the optional reset, so `job.work` is empty from here on.
  ExportWork work = std::move(*job.work);
  job.work.reset();
  auto [sender, receiver] = base::make_channel<JobResult>();
  ExportJobContext context{job.id, job.progress, PartFileSlot{job.id, part_files_}};
  try {
    // The thread is detached: the queue never joins it, and results come back only through the
    // channel. `std::thread` throws `std::system_error` when it cannot start a thread.
    std::thread(export_job_thread, std::move(sender), job.label, job.output, std::move(work), std::move(context))
        .detach();
  } catch (const std::system_error& e) {
    job.state = ExportJobState::failed(fmt::format("could not start export thread: {}", e.what()));
    job.progress->set_phase(ExportPhase::Failed);
    clean_output(job);
    events.push_back({ExportQueueEvent::Kind::Finished, job.id});
    return;
  }
  // State, start time and worker are recorded only after the thread exists.
  job.state = ExportJobState::of(ExportJobState::Kind::Running);
  job.started = ExportClock::now();
  workers_.push_back(Worker{std::move(receiver), job.progress, job.id});
  events.push_back({ExportQueueEvent::Kind::Started, job.id});
}

std::vector<ExportQueueEvent> ExportQueue::poll() {
  std::vector<ExportQueueEvent> events;
  std::vector<std::pair<std::uint64_t, std::optional<JobResult>>> collected;
  for (auto it = workers_.begin(); it != workers_.end();) {
    // A placeholder that is overwritten when a result is received.
    JobResult result = base::make_error("");
    switch (it->result.try_recv(result)) {
      // Received and Closed both end the worker and emit Finished; any other status leaves it for
      // the next poll.
      case base::RecvStatus::Received: collected.emplace_back(it->job, std::move(result)); break;
      case base::RecvStatus::Closed: collected.emplace_back(it->job, std::nullopt); break;
      default: ++it; continue;
    }
    events.push_back({ExportQueueEvent::Kind::Finished, it->job});
    it = workers_.erase(it);
  }
  // Jobs are settled after the worker loop, outside the erase iteration. A job no longer in the
  // list is skipped.
  for (auto& [id, result] : collected) {
    if (ExportJob* job = find(id)) settle(*job, std::move(result));
  }
  // Each `start` either adds a worker or files the job Failed, so the search moves on; the loop
  // stops when no Queued job is left. Example: with a limit of 2, one running and three queued,
  // only the first queued job starts.
  while (workers_.size() < max_parallel_) {
    auto next = std::find_if(jobs_.begin(), jobs_.end(),
                             [](const ExportJob& j) { return j.state.kind == ExportJobState::Kind::Queued; });
    if (next == jobs_.end()) break;
    start(*next, events);
  }
  return events;
}

// A running job only gets a cancel request, and `settle` files it later. A queued job leaves the
// list at once without any event. Finished jobs are untouched.
void ExportQueue::cancel(std::uint64_t job_id) {
  const auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const ExportJob& j) { return j.id == job_id; });
  if (it == jobs_.end()) return;
  if (it->state.kind == ExportJobState::Kind::Running) {
    it->progress->request_cancel();
  } else if (it->state.kind == ExportJobState::Kind::Queued) {
    // The job is moved out before the erase, so `clean_output` can still use it once the iterator
    // is gone.
    ExportJob removed = std::move(*it);
    jobs_.erase(it);
    clean_output(removed);
    prune_batches();
  }
}

void ExportQueue::cancel_all() {
  // The ids are gathered first because `cancel` erases from `jobs_` during the loop.
  std::vector<std::uint64_t> ids;
  for (const ExportJob& job : jobs_) ids.push_back(job.id);
  for (std::uint64_t id : ids) cancel(id);
}

void ExportQueue::cancel_batch_rest(std::uint64_t batch_id) {
  std::vector<std::uint64_t> ids;
  for (const ExportJob& job : jobs_) {
    if (job.batch == batch_id) ids.push_back(job.id);
  }
  for (std::uint64_t id : ids) cancel(id);
}

void ExportQueue::shutdown() {
  // Running threads are only asked to stop; they are detached and not waited for.
  for (const Worker& worker : workers_) worker.progress->request_cancel();
  std::vector<std::uint64_t> queued;
  for (const ExportJob& job : jobs_) {
    if (job.state.kind == ExportJobState::Kind::Queued) queued.push_back(job.id);
  }
  for (std::uint64_t id : queued) cancel(id);
}

void ExportQueue::remove_running_temporaries() { part_files_->remove_all(); }

namespace {

// A batch is active while any of its jobs is queued or running.
std::set<std::uint64_t> active_batches(const std::vector<ExportJob>& jobs) {
  std::set<std::uint64_t> active;
  for (const ExportJob& job : jobs) {
    if (!job.state.finished() && job.batch) active.insert(*job.batch);
  }
  return active;
}

bool clearable(const ExportJob& job, const std::set<std::uint64_t>& active) {
  // A finished job stays while its batch has unfinished jobs, so the batch's progress keeps
  // counting it.
  return job.state.finished() && !(job.batch && active.contains(*job.batch));
}

}  // namespace

void ExportQueue::clear_finished() {
  const std::set<std::uint64_t> active = active_batches(jobs_);
  std::erase_if(jobs_, [&](const ExportJob& job) { return clearable(job, active); });
  prune_batches();
}

bool ExportQueue::has_clearable() const {
  const std::set<std::uint64_t> active = active_batches(jobs_);
  return std::any_of(jobs_.begin(), jobs_.end(), [&](const ExportJob& job) { return clearable(job, active); });
}

void ExportQueue::prune_batches() {
  // Drops each batch that no remaining job refers to.
  std::erase_if(batches_, [&](const ExportBatch& batch) {
    return std::none_of(jobs_.begin(), jobs_.end(), [&](const ExportJob& job) { return job.batch == batch.id; });
  });
}

// Finished jobs count 1, running jobs count their fraction, and queued jobs or running jobs asked
// to cancel count 0. Example: two done, one running at 0.5 and one queued give 2.5 / 4 = 0.625. An
// unknown batch gives 0.
float ExportQueue::batch_progress(std::uint64_t batch_id) const {
  float jobs = 0;
  float sum = 0;
  for (const ExportJob& job : jobs_) {
    if (job.batch != batch_id) continue;
    ++jobs;
    if (job.state.finished()) {
      sum += 1;
    } else if (job.state.kind == ExportJobState::Kind::Running && !job.progress->cancel_requested()) {
      sum += job.progress->fraction().value_or(0.0f);
    }
  }
  if (jobs == 0) return 0.0f;
  return std::clamp(sum / jobs, 0.0f, 1.0f);
}

bool ExportQueue::busy() const {
  // True while a worker is registered or any job waits as Queued.
  return !workers_.empty() || std::any_of(jobs_.begin(), jobs_.end(), [](const ExportJob& job) {
           return job.state.kind == ExportJobState::Kind::Queued;
         });
}

}  // namespace present
