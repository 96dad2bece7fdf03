/*
 * Runs a crash-reporting self-test when ORVAN_TAVIO_CRASH_TEST asks for one. crash_test_kind maps
 * the variable to none, the worker test or the fatal test. The worker test queues a job whose work
 * throws, polls the queue until the job leaves Queued and Running or the limit passes, and prints
 * whether it ended Failed while the process lives on. The fatal test logs its message, hands it to
 * set_terminate_message and calls std::terminate, so the crash handler's terminate path spools it.
 */
#include "tavio/telemetry/crash_test.h"

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <thread>

#include "base/log.h"
#include "base/temp_folder.h"
#include "tavio/platform/env_flag.h"
#include "tavio/platform/log_text.h"
#include "tavio/telemetry/crash_handler.h"
#include "tavio/telemetry/telemetry.h"

namespace tavio::telemetry {
namespace {

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string state_text(const CrashTestQueue::JobState& state) {
  using Kind = CrashTestQueue::JobState::Kind;
  switch (state.kind) {
    case Kind::Queued: return "Queued";
    case Kind::Running: return "Running";
    case Kind::Done: return "Done";
    // The error is quoted for the log, so the printed line shows the Failed text as one value.
    case Kind::Failed: return "Failed(" + platform::quoted_for_log(state.error) + ")";
    case Kind::Cancelled: return "Cancelled";
  }
  return "";
}

}  // namespace

CrashTestKind crash_test_kind(std::optional<std::string_view> value) {
  // Matching is exact: "worker" selects the worker test, while "Worker", "1" or any other
  // non-empty value except "0" selects the fatal test.
  if (!value || value->empty() || *value == "0") return CrashTestKind::None;
  return *value == "worker" ? CrashTestKind::Worker : CrashTestKind::Fatal;
}

std::string fatal_crash_test_message(std::string_view value) {
  return fmt::format("deliberate crash test ({}) \u2014 this is not a real bug", value);
}

std::string describe_job_state(const std::optional<CrashTestQueue::JobState>& state) {
  return state ? "Some(" + state_text(*state) + ")" : "None";
}

void run_worker_crash_test(CrashTestQueue& queue, std::chrono::milliseconds limit) {
  const std::uint64_t id =
      queue.push_queued("crash-test", base::temp_folder() / "orvan-crash-test.mp4",
                        [] { throw std::runtime_error(std::string(kWorkerCrashMessage)); });
  // This first poll starts the queued job before the timing loop begins.
  queue.poll();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // The deadline is checked before each poll. With a zero limit the loop ends at once and only
    // the state after the first poll is judged.
    if (std::chrono::steady_clock::now() - start >= limit) break;
    queue.poll();
    const auto state = queue.job_state(id);
    using Kind = CrashTestQueue::JobState::Kind;
    // The loop stops once the job is gone or in any state other than Queued or Running.
    if (!state || (state->kind != Kind::Queued && state->kind != Kind::Running)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const auto state = queue.job_state(id);
  // Only Failed counts as success. Done, Cancelled, a missing job or a job still running at the
  // deadline all print UNEXPECTED.
  if (state && state->kind == CrashTestQueue::JobState::Kind::Failed) {
    print_line(fmt::format("worker crash test: job {} -> {}", id, state_text(*state)));
    print_line("worker crash test: process still running \u2014 this line proves it");
  } else {
    print_line("worker crash test: UNEXPECTED state " + describe_job_state(state));
  }
}

std::optional<int> arm_crash_test(const CrashTestQueueFactory& make_queue) {
  const std::optional<std::string_view> value = platform::env_text("ORVAN_TAVIO_CRASH_TEST");
  switch (crash_test_kind(value)) {
    case CrashTestKind::None: return std::nullopt;
    case CrashTestKind::Worker: {
      // An empty factory counts the same as one that returns no queue, and both give exit code 1.
      std::unique_ptr<CrashTestQueue> queue = make_queue ? make_queue() : nullptr;
      if (!queue) {
        print_line("worker crash test: this build has no export queue to run it on");
        return 1;
      }
      run_worker_crash_test(*queue);
      // Reports from the worker test are flushed before the caller returns its exit code 0.
      flush_telemetry();
      return 0;
    }
    case CrashTestKind::Fatal: {
      const std::string message = fatal_crash_test_message(*value);
      base::log_line("tavio", message);
      set_terminate_message(message);
      // Does not return. The message set on the line above is what on_terminate reports, since no
      // exception is in flight.
      std::terminate();
    }
  }
  // Not reached for the three kinds, each of which returns or terminates inside the switch.
  return std::nullopt;
}

}  // namespace tavio::telemetry
