/*
 * Adapts the export engine's queue to the crash test's queue interface, in a queue built with the
 * argument 1. Each pushed job becomes an export job whose work runs the given function and then
 * reports an empty ExportReport as success. Job states are translated kind by kind, and only a
 * failed job carries its error text across.
 */
#include "tavio/app/export/crash_test_queue.h"

#include "present/export/export_queue.h"

namespace tavio {
namespace {

class ExportCrashTestQueue final : public telemetry::CrashTestQueue {
 public:
  std::uint64_t push_queued(std::string label, std::filesystem::path output, std::function<void()> work) override {
    // The work is moved into the lambda. The job context is ignored, and once work() returns the
    // job always reports success with a default ExportReport.
    return queue_.push_queued(std::nullopt, /*output_cleaned=*/true, std::move(label), std::move(output), 0,
                              [work = std::move(work)](const present::ExportJobContext&) {
                                work();
                                return base::Result<present::ExportReport>(present::ExportReport{});
                              });
  }
  void poll() override { queue_.poll(); }
  std::optional<JobState> job_state(std::uint64_t id) const override {
    const present::ExportJob* job = queue_.job(id);
    if (!job) return std::nullopt;
    using From = present::ExportJobState::Kind;
    using To = JobState::Kind;
    switch (job->state.kind) {
      case From::Queued: return JobState{To::Queued, {}};
      case From::Running: return JobState{To::Running, {}};
      case From::Done: return JobState{To::Done, {}};
      case From::Failed: return JobState{To::Failed, job->state.error};
      case From::Cancelled: return JobState{To::Cancelled, {}};
    }
    // This line is reached only when the state kind holds a value outside the five cases above.
    // The caller then sees no state, just as for an unknown id.
    return std::nullopt;
  }

 private:
  present::ExportQueue queue_{1};
};

}  // namespace

// Every call builds a separate queue, so two crash test queues never share jobs.
std::unique_ptr<telemetry::CrashTestQueue> make_crash_test_queue() { return std::make_unique<ExportCrashTestQueue>(); }

}  // namespace tavio
