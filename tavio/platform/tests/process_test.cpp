#include "tavio/platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <string>

namespace tavio::platform {
namespace {

TEST(ProcessTest, ArgumentsReachTheProgramUnread) {
  // No shell sees the arguments: separators, substitutions and quotes stay text.
  const std::string tricky = "a; echo injected $(id) `id` \"q\" 'q' | cat > /tmp/x";
  auto result = run_process({"printf", "%s", tricky});
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->exit_code, 0);
  EXPECT_EQ(result->out, tricky);
}

TEST(ProcessTest, ExitStatusAndLongOutput) {
  auto failing = run_process({"sh", "-c", "exit 3"});
  ASSERT_TRUE(failing.ok());
  EXPECT_EQ(failing->exit_code, 3);
  // More than a pipe holds at once.
  auto big = run_process({"head", "-c", "300000", "/dev/zero"});
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->out.size(), 300000u);
  auto killed = run_process({"sh", "-c", "kill -TERM $$"});
  ASSERT_TRUE(killed.ok());
  EXPECT_EQ(killed->exit_code, 128 + 15);
}

TEST(ProcessTest, HelpersGetTheDefaultBrokenPipeSignal) {
  // The program itself ignores SIGPIPE; a helper it starts must not inherit that.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
  auto status = run_process({"grep", "^SigIgn:", "/proc/self/status"});
  std::signal(SIGPIPE, previous);
  ASSERT_TRUE(status.ok()) << status.error();
  const std::string mask = status->out.substr(status->out.find_first_not_of(" \t", 7));
  const unsigned long long ignored = std::stoull(mask, nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << status->out;
}

TEST(ProcessTest, StandardErrorIsKeptApart) {
  // More than a pipe holds on each stream, written in turns.
  auto both = run_process({"sh", "-c", "head -c 200000 /dev/zero; echo oops >&2; head -c 200000 /dev/zero >&2; echo out"});
  ASSERT_TRUE(both.ok()) << both.error();
  EXPECT_EQ(both->out.size(), 200004u);
  EXPECT_EQ(both->err.substr(0, 5), "oops\n");
  EXPECT_EQ(both->err.size(), 200005u);
}

TEST(ProcessTest, AStartedProgramIsNotWaitedFor) {
  // The program waits for this test to open a pipe: start_process returning first proves it
  // does not wait.
  const std::string base = ::testing::TempDir() + "tavio-started-" + std::to_string(::getpid());
  const std::string fifo = base + ".fifo";
  const std::string marker = base + ".done";
  std::remove(marker.c_str());
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto pid = start_process({"sh", "-c", "cat \"$0\" > /dev/null; touch \"$1\"", fifo, marker});
  ASSERT_TRUE(pid.ok()) << pid.error();
  const int writer = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ::close(writer);
  bool appeared = false;
  for (int i = 0; i < 1000 && !appeared; ++i) {
    appeared = ::access(marker.c_str(), F_OK) == 0;
    if (!appeared) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(appeared);
  std::remove(marker.c_str());
  std::remove(fifo.c_str());
  EXPECT_EQ(start_process({"tavio-no-such-program"}).error(), "run tavio-no-such-program: No such file or directory");
}

TEST(ProcessTest, MissingProgramIsAnError) {
  auto result = run_process({"tavio-no-such-program"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "run tavio-no-such-program: No such file or directory");
  EXPECT_FALSE(run_process({}).ok());
}

}  // namespace
}  // namespace tavio::platform
