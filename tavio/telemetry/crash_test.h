#pragma once
// Two ways to prove that crash reporting works, chosen by ORVAN_TAVIO_CRASH_TEST at start-up:
// "worker" runs one export job whose work throws and shows that the process survives it;
// any other value (but empty or "0") ends the process with a deliberate fatal error that the
// crash reporter spools.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tavio::telemetry {

// The part of the export queue the worker test uses: a fresh queue of its own (one job at a
// time) that runs each job's work on the job's own thread and records a work that throws as
// Failed("the export worker panicked").
class CrashTestQueue {
 public:
  struct JobState {
    enum class Kind { Queued, Running, Done, Failed, Cancelled } kind = Kind::Queued;
    std::string error;  // Failed only
  };

  virtual ~CrashTestQueue() = default;
  // A queued job with no frames; returns its id.
  virtual std::uint64_t push_queued(std::string label, std::filesystem::path output, std::function<void()> work) = 0;
  // Starts queued jobs and collects finished ones.
  virtual void poll() = 0;
  // None when the queue holds no such job.
  virtual std::optional<JobState> job_state(std::uint64_t id) const = 0;
};

using CrashTestQueueFactory = std::function<std::unique_ptr<CrashTestQueue>()>;

enum class CrashTestKind { None, Worker, Fatal };

// What the variable's value asks for (compared exactly; none when unset, empty or "0").
CrashTestKind crash_test_kind(std::optional<std::string_view> value);

// "deliberate crash test ({value}) — this is not a real bug"
std::string fatal_crash_test_message(std::string_view value);
inline constexpr std::string_view kWorkerCrashMessage = "deliberate export-worker crash test \u2014 this is not a real bug";

// The job's state as the test prints it: "None", or "Some(" and the state's name and ")".
std::string describe_job_state(const std::optional<CrashTestQueue::JobState>& state);

// Runs the worker test on `queue`, printing its lines on standard output; gives up waiting
// after `limit`.
void run_worker_crash_test(CrashTestQueue& queue, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Reads ORVAN_TAVIO_CRASH_TEST and runs what it asks for. The worker test ends with the exit
// code to return (after flushing the reports); the fatal test does not return; otherwise none.
// `make_queue` gives the export queue (none when this build has none).
std::optional<int> arm_crash_test(const CrashTestQueueFactory& make_queue);

}  // namespace tavio::telemetry
