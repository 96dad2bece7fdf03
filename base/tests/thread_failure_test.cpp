/*
 * Checks the process-wide failure reporter: a report made while no reporter is set is dropped, a
 * report from another thread reaches the installed callback, and clearing it with nullptr stops
 * any further delivery.
 */
#include "base/thread_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace base {
namespace {

TEST(ThreadFailure, GoesToTheReporterFromAnyThread) {
  report_thread_failure("nobody-listens", "dropped");
  std::string seen;
  set_thread_failure_reporter([&](std::string_view thread, std::string_view what) {
    seen = std::string(thread) + ": " + std::string(what);
  });
  std::thread([] { report_thread_failure("media-worker-1", "decoder crashed"); }).join();
  EXPECT_EQ(seen, "media-worker-1: decoder crashed");
  set_thread_failure_reporter(nullptr);
  report_thread_failure("later", "ignored");
  EXPECT_EQ(seen, "media-worker-1: decoder crashed");
}

}  // namespace
}  // namespace base
