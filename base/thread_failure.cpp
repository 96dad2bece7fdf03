/*
 * Keeps one process-wide reporter as a shared pointer under a mutex; reporting copies that pointer
 * under the lock and calls it only after the lock is released.
 */
#include "base/thread_failure.h"

#include <memory>
#include <mutex>

namespace base {
namespace {

std::mutex g_mutex;
std::shared_ptr<const ThreadFailureReporter> g_reporter;

}  // namespace

void set_thread_failure_reporter(ThreadFailureReporter reporter) {
  // An empty function is stored as null, so reporting then does nothing.
  auto shared = reporter ? std::make_shared<const ThreadFailureReporter>(std::move(reporter)) : nullptr;
  std::lock_guard lock(g_mutex);
  g_reporter = std::move(shared);
}

void report_thread_failure(std::string_view thread_name, std::string_view what) {
  std::shared_ptr<const ThreadFailureReporter> reporter;
  {
    std::lock_guard lock(g_mutex);
    reporter = g_reporter;
  }
  // The local copy keeps a reporter that is replaced meanwhile alive until this call returns.
  if (reporter) (*reporter)(thread_name, what);
}

}  // namespace base
