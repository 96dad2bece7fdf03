#pragma once
// Export works of the tests' own, for driving an export queue without encoding anything: one
// that ends at once, and one that runs until the test opens its gate.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "present/export/export_queue.h"

namespace present::test_support {

// A door the test opens: works wait at it, so the test decides when they finish.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return open; });
  }
};

// A work that finishes at once: done, or failed with `error`.
inline ExportWork finishes(std::optional<std::string> error = std::nullopt) {
  return [error](const ExportJobContext&) -> base::Result<ExportReport> {
    if (error) return base::make_error(*error);
    return ExportReport{};
  };
}

// A work that runs until the gate opens; it stops without a file when asked to.
inline ExportWork runs_until(std::shared_ptr<Gate> gate) {
  return [gate](const ExportJobContext& context) -> base::Result<ExportReport> {
    gate->wait();
    ExportReport report;
    report.video.cancelled = context.progress->cancel_requested();
    return report;
  };
}

}  // namespace present::test_support
