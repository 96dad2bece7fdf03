#pragma once
// The media import scan: on its own thread ("media-import-scan") the chosen paths are
// collected into files, side files are set aside, and up to eight probe workers analyse the
// rest in parallel. The thread replies once on a channel with everything it found; the
// asking side reads a shared progress record meanwhile and may cancel through it.

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/json/value.h"
#include "base/result.h"
#include "datasource/import/collect_files.h"
#include "datasource/import/probe_file.h"
#include "datasource/import/side_files.h"

namespace datasource {

// Shared by the asking side, the scan thread and its workers; atomics only.
struct ScanProgress {
  std::atomic<std::size_t> files_probed{0};      // probes finished, successful or not
  std::atomic<std::size_t> files_total{0};       // files handed to the workers, set once
  std::atomic<bool> probing{false};              // set once, after files_total
  std::atomic<bool> cancel_requested{false};     // set by Cancel and by dropping the scan
};

struct ImportScanResult {
  std::vector<ProbedFile> probed;     // in the order the files were collected
  std::vector<SkippedFile> skipped;   // side files in collected order, then failed probes
  std::vector<ScanLimit> limits;
  std::vector<std::filesystem::path> selected_files;
  std::size_t folder_count = 0;
  bool was_cancelled = false;
};

// One file's place in the result table: not probed yet, probed, or failed.
using ProbeSlot = std::variant<std::monostate, ProbedFile, SkippedFile>;
std::vector<ProbeSlot> scan_result_slots(std::size_t count);

// What a scan uses of the system. Tests replace parts of it.
using ProbeFunction =
    std::function<std::variant<ProbedFile, SkippedFile>(const std::filesystem::path&, const std::string&, bool)>;
struct ScanServices {
  const FileSystem* files = &local_file_system();
  ImportLimits limits = kImportLimits;
  ProbeFunction probe = probe_import_file;
  // Logical processors this process may run on; none when that cannot be read.
  std::function<std::optional<std::size_t>()> available_parallelism;
};

class ScanJob;

// The work of one scan.
struct ImportRequest {
  std::vector<std::filesystem::path> paths;  // chosen files and folders, in the order given
  std::string zone_name;                     // every file is analysed in this zone
  bool load_gpmf = true;                     // read GoPro telemetry for start times

  // The job the scan thread runs.
  static std::unique_ptr<ScanJob> into_job(std::vector<std::filesystem::path> paths, std::string zone_name,
                                                 bool load_gpmf, ScanServices services = {});
};

// Runs the scan of one request; the only kind of work the scan thread runs.
class ScanJob {
 public:
  ScanJob(ImportRequest request, ScanServices services)
      : request_(std::move(request)), services_(std::move(services)) {}
  // Fails only when a probe worker could not be started or failed.
  base::Result<ImportScanResult> run(ScanProgress& progress);

 private:
  ImportRequest request_;
  ScanServices services_;
};

// The processors of the scheduling mask of this process; none when it cannot be read.
std::optional<std::size_t> system_parallelism();

// The processors available (4 when unknown), at most 8, at most one per file, at least 1.
std::size_t scan_worker_count(std::optional<std::size_t> parallelism, std::size_t files);

// The scan itself, on the calling thread: collect, set side files aside, probe in parallel.
base::Result<ImportScanResult> run_media_scan(const ImportRequest& request, ScanProgress& progress,
                                              const ScanServices& services = {});

// One probe worker: takes the next file until there is none or the scan is stopped, and stores
// each outcome in its slot.
struct WorkerShare {
  ScanProgress& progress;
  std::atomic<std::size_t>& next_file;
  const std::vector<std::filesystem::path>& files;
  const std::string& zone_name;
  bool load_gpmf;
  std::mutex& slots_lock;
  std::vector<ProbeSlot>& slots;
  const ProbeFunction& probe;
  const std::atomic<bool>& aborted;  // another worker failed
};
void media_scan_worker(const WorkerShare& share);

// A started scan as the asking side holds it. Dropping it cancels the scan; its thread is
// never waited for.
class RunningScan {
 public:
  RunningScan(base::Receiver<ImportScanResult> results, std::shared_ptr<ScanProgress> progress)
      : results_(std::move(results)), progress_(std::move(progress)) {}
  RunningScan(RunningScan&&) noexcept = default;
  RunningScan& operator=(RunningScan&& other) noexcept;
  RunningScan(const RunningScan&) = delete;
  RunningScan& operator=(const RunningScan&) = delete;
  ~RunningScan() { request_cancel(); }

  const std::shared_ptr<ScanProgress>& progress() const { return progress_; }
  void request_cancel() {
    if (progress_) progress_->cancel_requested.store(true);
  }

  struct Pending {};
  struct Finished {
    ImportScanResult result;
  };
  struct Failed {
    std::string error;
  };
  using Poll = std::variant<Pending, Finished, Failed>;
  // Never blocks. A result counts as cancelled also when Cancel came after the scan finished;
  // a scan thread that ended without a result has failed.
  Poll poll();

 private:
  base::Receiver<ImportScanResult> results_;
  std::shared_ptr<ScanProgress> progress_;
};

inline constexpr std::string_view kScanStoppedUnexpectedly = "the media scan stopped unexpectedly";

// Starts the scan thread with the job; "could not start the media scan thread: {}" when the
// system cannot start it.
base::Result<RunningScan> start_media_scan(std::unique_ptr<ScanJob> job);

// The body of the scan thread: runs the job and sends its result; a failure, or a result
// nobody listens for any more, ends the thread without a word on the channel.
void media_scan_thread(std::unique_ptr<ScanJob> job, std::shared_ptr<ScanProgress> progress,
                       base::Sender<ImportScanResult> results);

// The document's "preferences" → "loadGpmf" when it is a boolean, else true.
bool load_gpmf_preference(const base::json::JsonValue& body);

}  // namespace datasource
