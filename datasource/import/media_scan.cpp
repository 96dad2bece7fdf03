#include "datasource/import/media_scan.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/log.h"
#include "base/thread_failure.h"
#include "base/thread_name.h"

namespace datasource {
namespace {

constexpr std::string_view kScanThreadName = "media-import-scan";
constexpr std::string_view kWorkerThreadName = "import-probe";
constexpr std::size_t kMaxWorkers = 8;
constexpr std::size_t kUnknownParallelism = 4;

// The first failure of a worker, and the flag that stops the others.
struct WorkerFailure {
  std::mutex lock;
  std::optional<std::string> text;
  std::atomic<bool> raised{false};

  void record(std::string what) {
    {
      std::lock_guard guard(lock);
      if (!text) text = std::move(what);
    }
    raised.store(true);
  }
};

}  // namespace

std::vector<ProbeSlot> scan_result_slots(std::size_t count) { return std::vector<ProbeSlot>(count); }

std::unique_ptr<ScanJob> ImportRequest::into_job(std::vector<std::filesystem::path> paths, std::string zone_name,
                                                 bool load_gpmf, ScanServices services) {
  return std::make_unique<ScanJob>(ImportRequest{std::move(paths), std::move(zone_name), load_gpmf},
                                   std::move(services));
}

base::Result<ImportScanResult> ScanJob::run(ScanProgress& progress) {
  return run_media_scan(request_, progress, services_);
}

std::optional<std::size_t> system_parallelism() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) != 0) return std::nullopt;
  const int count = CPU_COUNT(&set);
  if (count <= 0) return std::nullopt;
  return static_cast<std::size_t>(count);
}

std::size_t scan_worker_count(std::optional<std::size_t> parallelism, std::size_t files) {
  const std::size_t workers = std::min(parallelism.value_or(kUnknownParallelism), kMaxWorkers);
  return std::max<std::size_t>(1, std::min(workers, files));
}

void media_scan_worker(const WorkerShare& share) {
  for (;;) {
    if (share.progress.cancel_requested.load() || share.aborted.load()) return;
    const std::size_t index = share.next_file.fetch_add(1);
    if (index >= share.files.size()) return;
    auto outcome = share.probe(share.files[index], share.zone_name, share.load_gpmf);
    share.progress.files_probed.fetch_add(1);
    ProbeSlot slot = std::visit([](auto&& o) -> ProbeSlot { return std::move(o); }, std::move(outcome));
    std::lock_guard guard(share.slots_lock);
    share.slots[index] = std::move(slot);
  }
}

base::Result<ImportScanResult> run_media_scan(const ImportRequest& request, ScanProgress& progress,
                                              const ScanServices& services) {
  const CancelCheck cancelled = [&progress] { return progress.cancel_requested.load(); };
  CollectedFiles collected = walk_import_paths(request.paths, *services.files, services.limits, cancelled);
  SideFileSplit split = find_srt_companions(collected.files);
  const std::vector<std::filesystem::path>& files = split.to_probe;
  progress.files_total.store(files.size());
  progress.probing.store(true);

  const auto parallelism = services.available_parallelism ? services.available_parallelism() : system_parallelism();
  const std::size_t worker_count = scan_worker_count(parallelism, files.size());
  std::atomic<std::size_t> next_file{0};
  std::mutex slots_lock;
  std::vector<ProbeSlot> slots = scan_result_slots(files.size());
  WorkerFailure failure;
  const WorkerShare share{progress, next_file, files, request.zone_name, request.load_gpmf,
                          slots_lock, slots,      services.probe,   failure.raised};
  {
    std::vector<std::jthread> workers;
    try {
      for (std::size_t i = 0; i < worker_count; ++i) {
        workers.emplace_back([&share, &failure] {
          base::name_current_thread(kWorkerThreadName);
          try {
            media_scan_worker(share);
          } catch (const std::exception& e) {
            base::report_thread_failure(kWorkerThreadName, e.what());
            failure.record(e.what());
          } catch (...) {
            base::report_thread_failure(kWorkerThreadName, "unknown failure");
            failure.record("unknown failure");
          }
        });
      }
    } catch (const std::system_error& e) {
      failure.record(fmt::format("could not start a probe worker: {}", e.code().message()));
    }
  }  // every worker has ended here
  if (failure.text) return base::make_error(*failure.text);

  ImportScanResult result;
  std::vector<SkippedFile> failed;
  for (ProbeSlot& slot : slots) {
    if (auto* probed = std::get_if<ProbedFile>(&slot)) result.probed.push_back(std::move(*probed));
    if (auto* skipped = std::get_if<SkippedFile>(&slot)) failed.push_back(std::move(*skipped));
  }
  result.skipped = std::move(split.skipped);
  std::move(failed.begin(), failed.end(), std::back_inserter(result.skipped));
  result.limits = std::move(collected.limits);
  result.selected_files = std::move(collected.selected_files);
  result.folder_count = collected.folder_count;
  result.was_cancelled = progress.cancel_requested.load();
  return result;
}

RunningScan& RunningScan::operator=(RunningScan&& other) noexcept {
  if (this != &other) {
    request_cancel();
    results_ = std::move(other.results_);
    progress_ = std::move(other.progress_);
  }
  return *this;
}

RunningScan::Poll RunningScan::poll() {
  ImportScanResult result;
  switch (results_.try_recv(result)) {
    case base::RecvStatus::Received:
      result.was_cancelled = result.was_cancelled || (progress_ && progress_->cancel_requested.load());
      return Finished{std::move(result)};
    case base::RecvStatus::Closed:
      return Failed{std::string(kScanStoppedUnexpectedly)};
    case base::RecvStatus::Empty:
    case base::RecvStatus::TimedOut:
      break;
  }
  return Pending{};
}

void media_scan_thread(std::unique_ptr<ScanJob> job, std::shared_ptr<ScanProgress> progress,
                       base::Sender<ImportScanResult> results) {
  base::name_current_thread(kScanThreadName);
  try {
    auto result = job->run(*progress);
    job.reset();
    if (!result) {
      base::log("tavio", "media scan failed: {}", result.error());
      return;
    }
    // Nobody listening any more (the scan was dropped) is no failure.
    results.try_send(std::move(*result));
  } catch (const std::exception& e) {
    base::report_thread_failure(base::cut_thread_name(kScanThreadName), e.what());
    base::log("tavio", "media scan failed: {}", e.what());
  } catch (...) {
    base::report_thread_failure(base::cut_thread_name(kScanThreadName), "unknown failure");
    base::log("tavio", "media scan failed");
  }
}

base::Result<RunningScan> start_media_scan(std::unique_ptr<ScanJob> job) {
  auto progress = std::make_shared<ScanProgress>();
  auto channel = base::make_channel<ImportScanResult>(1);
  try {
    std::thread(media_scan_thread, std::move(job), progress, std::move(channel.sender)).detach();
  } catch (const std::system_error& e) {
    return base::make_error(fmt::format("could not start the media scan thread: {}", e.code().message()));
  }
  return RunningScan(std::move(channel.receiver), std::move(progress));
}

bool load_gpmf_preference(const base::json::JsonValue& body) {
  const base::json::JsonValue* preferences = body.find("preferences");
  const base::json::JsonValue* flag = preferences ? preferences->find("loadGpmf") : nullptr;
  return flag && flag->is_bool() ? flag->as_bool() : true;
}

}  // namespace datasource
