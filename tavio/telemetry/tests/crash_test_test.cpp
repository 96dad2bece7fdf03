/*
 * Tests the crash test hooks: which kind the crash-test variable asks for, and the worker crash
 * test, which queues a job whose work throws and prints the job's final state to stdout.
 * ThreadQueue runs each queued work on a thread of its own under one mutex and records Done or
 * Failed. StuckQueue never moves its job on, or forgets it. run_worker_crash_test pushes a job,
 * polls, and reads job_state, printing "UNEXPECTED" when the job has not failed within the wait it
 * is given.
 */
#include "tavio/telemetry/crash_test.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

namespace tavio::telemetry {
namespace {

using Kind = CrashTestQueue::JobState::Kind;

// A queue in the way the export queue runs jobs: each job's work on a thread of its own, a
// work that throws recorded as Failed("the export worker panicked").
class ThreadQueue final : public CrashTestQueue {
 public:
  // Joins every job thread, so none of them outlives the maps it writes to.
  ~ThreadQueue() override {
    for (auto& thread : threads_) thread.join();
  }
  // The label is ignored, and the output path is kept so the test can check its file name. Ids
  // start at 1, which matches "job 1" in the expected output.
  std::uint64_t push_queued(std::string, std::filesystem::path output, std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    output_ = output;
    const std::uint64_t id = next_id_++;
    jobs_[id] = {Kind::Queued, ""};
    work_[id] = std::move(work);
    return id;
  }
  // Starts each Queued job once: it is marked Running under the lock and its work is moved into
  // the thread. The thread takes the lock again to record how it ended, so it waits until poll
  // releases it.
  void poll() override {
    std::lock_guard lock(mutex_);
    for (auto& [id, state] : jobs_) {
      if (state.kind != Kind::Queued) continue;
      state.kind = Kind::Running;
      threads_.emplace_back([this, id = id, work = std::move(work_[id])] {
        JobState end{Kind::Done, ""};
        try {
          work();
        } catch (...) {
          // Any exception becomes Failed, with the same fixed text the export queue uses.
          end = {Kind::Failed, "the export worker panicked"};
        }
        std::lock_guard lock(mutex_);
        jobs_[id] = end;
      });
    }
  }
  // Gives nullopt for an id it never issued.
  std::optional<JobState> job_state(std::uint64_t id) const override {
    std::lock_guard lock(mutex_);
    const auto it = jobs_.find(id);
    return it == jobs_.end() ? std::nullopt : std::optional(it->second);
  }

  // Public, so the test can read the output path that run_worker_crash_test chose.
  std::filesystem::path output_;

 private:
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, JobState> jobs_;
  std::map<std::uint64_t, std::function<void()>> work_;
  std::vector<std::thread> threads_;
};

// A queue whose job never starts, or that forgets it.
class StuckQueue final : public CrashTestQueue {
 public:
  // When `forgets` is set, job_state gives nullopt; otherwise the job shows as Running forever.
  explicit StuckQueue(bool forgets) : forgets_(forgets) {}
  std::uint64_t push_queued(std::string, std::filesystem::path, std::function<void()>) override { return 7; }
  void poll() override {}
  std::optional<JobState> job_state(std::uint64_t) const override {
    return forgets_ ? std::nullopt : std::optional(JobState{Kind::Running, ""});
  }

 private:
  bool forgets_;
};

// Only an unset value, an empty one or exactly "0" gives None. Exactly "worker" gives Worker, and
// case and spaces count. Any other text gives Fatal.
TEST(CrashTest, WhatTheVariableAsksFor) {
  EXPECT_EQ(crash_test_kind(std::nullopt), CrashTestKind::None);
  EXPECT_EQ(crash_test_kind(""), CrashTestKind::None);
  EXPECT_EQ(crash_test_kind("0"), CrashTestKind::None);
  EXPECT_EQ(crash_test_kind("worker"), CrashTestKind::Worker);
  EXPECT_EQ(crash_test_kind("Worker"), CrashTestKind::Fatal);
  EXPECT_EQ(crash_test_kind(" worker"), CrashTestKind::Fatal);
  EXPECT_EQ(crash_test_kind("boom"), CrashTestKind::Fatal);
  EXPECT_EQ(fatal_crash_test_message("boom"), "deliberate crash test (boom) \u2014 this is not a real bug");
}

// The job fails with the queue's fixed text, and the second line only prints because the process
// went on.
TEST(CrashTest, AWorkerThatThrowsFailsItsJobAndTheProcessGoesOn) {
  ThreadQueue queue;
  ::testing::internal::CaptureStdout();
  run_worker_crash_test(queue);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "worker crash test: job 1 -> Failed(\"the export worker panicked\")\n"
            "worker crash test: process still running \u2014 this line proves it\n");
  EXPECT_EQ(queue.output_.filename(), "orvan-crash-test.mp4");
}

// The 50 ms wait keeps the test short. A job that is still running prints as Some(Running), and a
// forgotten one as None.
TEST(CrashTest, AJobThatDoesNotFailIsReportedAsUnexpected) {
  StuckQueue running(false);
  ::testing::internal::CaptureStdout();
  run_worker_crash_test(running, std::chrono::milliseconds(50));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "worker crash test: UNEXPECTED state Some(Running)\n");
  StuckQueue gone(true);
  ::testing::internal::CaptureStdout();
  run_worker_crash_test(gone, std::chrono::milliseconds(50));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "worker crash test: UNEXPECTED state None\n");
  // Quotes and newlines in a Failed text are escaped inside the quoted form.
  EXPECT_EQ(describe_job_state(CrashTestQueue::JobState{Kind::Failed, "a \"b\"\n"}), "Some(Failed(\"a \\\"b\\\"\\n\"))");
}

}  // namespace
}  // namespace tavio::telemetry
