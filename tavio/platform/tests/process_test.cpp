#include "tavio/platform/process.h"

#include <gtest/gtest.h>

#include <csignal>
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

TEST(ProcessTest, MissingProgramIsAnError) {
  auto result = run_process({"tavio-no-such-program"});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "run tavio-no-such-program: No such file or directory");
  EXPECT_FALSE(run_process({}).ok());
}

}  // namespace
}  // namespace tavio::platform
