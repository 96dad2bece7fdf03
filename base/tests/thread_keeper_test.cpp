/*
 * Tests a thread keeper that starts each body through a thread-making function, counts the threads
 * it has not yet joined, logs failures to stderr under its name, and waits for its threads when
 * destroyed, up to an optional limit. Making, running and joining all happen off the calling
 * thread, so the tests poll `unjoined()` through `eventually` instead of checking once.
 */
#include "base/thread_keeper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits up to a minute (a slow machine) for `done`; false when it never held (a hang).
template <class F>
bool eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

TEST(ThreadKeeper, AStartReturnsBeforeItsThreadIsMadeAndTheEndedThreadIsJoined) {
  std::latch may_make(1);
  std::atomic<int> made = 0;
  // The maker blocks on the latch until the test lets go, holding the keeper in the making so
  // `start` can be seen returning while no thread exists yet.
  base::ThreadKeeper keeper("test-keeper", base::ThreadKeeper::kExitWait, [&](std::function<void()> body) {
    may_make.wait();
    ++made;
    return std::thread(std::move(body));
  });
  std::atomic<bool> ran = false;
  keeper.start([&] { ran = true; });
  // The keeper is still held in the making: the start returned without a thread.
  EXPECT_EQ(made.load(), 0);
  EXPECT_FALSE(ran.load());
  // The count covers the pending start already: it counts from `start`, not from the moment the
  // thread is made.
  EXPECT_EQ(keeper.unjoined(), 1u);
  may_make.count_down();
  EXPECT_TRUE(eventually([&] { return keeper.unjoined() == 0; }));
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(made.load(), 1);
}

TEST(ThreadKeeper, ItsEndWaitsForEveryThreadItStarted) {
  auto may_end = std::make_shared<std::latch>(1);
  std::atomic<bool> ended = false;
  std::thread releaser;
  {
    base::ThreadKeeper keeper("test-keeper");
    keeper.start([&, may_end] {
      may_end->wait();
      ended = true;
    });
    releaser = std::thread([may_end] {
      std::this_thread::sleep_for(50ms);
      may_end->count_down();
    });
  }
  // Reaching this line means the keeper's destructor blocked for about 50 ms, until the releaser
  // let the body finish.
  EXPECT_TRUE(ended.load());
  releaser.join();
}

TEST(ThreadKeeper, AThreadThatCannotBeMadeRunsItsAnswerInstead) {
  // The maker throws the error that thread creation gives when resources run out, so the keeper
  // has to run the second callable instead of the body.
  base::ThreadKeeper keeper("test-keeper", base::ThreadKeeper::kExitWait, [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  });
  std::atomic<bool> ran = false;
  std::atomic<bool> answered = false;
  ::testing::internal::CaptureStderr();
  keeper.start([&] { ran = true; }, [&] { answered = true; });
  EXPECT_TRUE(eventually([&] { return keeper.unjoined() == 0; }));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answered.load());
  EXPECT_FALSE(ran.load());
  // Only the prefix is checked, because the rest of the line is the error's own text.
  EXPECT_NE(err.find("[tavio] test-keeper: could not start a thread: "), std::string::npos) << err;
}

TEST(ThreadKeeper, AFailingBodyIsLoggedAndItsThreadStillJoined) {
  base::ThreadKeeper keeper("test-keeper");
  ::testing::internal::CaptureStderr();
  keeper.start([] { throw std::runtime_error("decoder gone"); });
  // The exception never leaves the thread: its what() text is logged, and the thread is still
  // joined.
  EXPECT_TRUE(eventually([&] { return keeper.unjoined() == 0; }));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] test-keeper: a thread ended by a failure: decoder gone\n");
}

TEST(ThreadKeeper, AThreadThatNeverEndsIsLeftAfterTheWaitAtTheEnd) {
  auto may_end = std::make_shared<std::latch>(1);
  // Both are shared because the body keeps running after the keeper and this scope are gone.
  auto ended = std::make_shared<std::atomic<bool>>(false);
  ::testing::internal::CaptureStderr();
  {
    // A 20 ms limit on the end wait; the destructor then gives up on threads still running and
    // logs how many it left.
    base::ThreadKeeper keeper("test-keeper", 20ms);
    keeper.start([may_end, ended] {
      may_end->wait();
      *ended = true;
    });
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] test-keeper: 1 thread(s) still running 0.02 s after they were told to end; left to end with the "
            "process\n");
  EXPECT_FALSE(ended->load());
  // Left alone, it still ends cleanly once let go.
  may_end->count_down();
  EXPECT_TRUE(eventually([&] { return ended->load(); }));
}

}  // namespace
