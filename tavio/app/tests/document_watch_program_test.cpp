// The program watching its document as a user runs it: headless, with another program
// copying a file into the document's folder while it runs.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tavio/app/tests/support/program_run.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using testing::count_of;
using testing::ProgramRun;

const fs::path kSample = fs::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3";

class DocumentWatchProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-docwatch-program-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "D");
    fs::create_directories(dir_ / "tmp");
    fs::copy_file(kSample, dir_ / "D" / "race.tvd3");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs `tavio --offscreen --secs 8 D/race.tvd3` in the scratch folder while, one second in,
  // another process copies the sample to `target` (relative to the scratch folder). A busy
  // machine may take longer than that to start the program: the copy then waits until the
  // program watches its document, so that it is a change made while the document is open.
  // On a quiet machine 4 s are plenty; the longer run leaves room for a busy one, where the
  // start alone was seen to take more than 3 s.
  ProgramRun run_while_copying_to(const std::string& target) {
    const auto started_at = std::chrono::steady_clock::now();
    const testing::StartedProgram started = testing::start_tavio(
        {"--offscreen", "--secs", "8", "D/race.tvd3"}, dir_,
        {"ORVAN_TAVIO_STATE_DIR=" + (dir_ / "state").string(), "TMPDIR=" + (dir_ / "tmp").string()}, {}, dir_);
    while (!watching(started.pid) && std::chrono::steady_clock::now() < started_at + std::chrono::seconds(20)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_until(started_at + std::chrono::seconds(1));
    copy_with_cp(kSample, dir_ / target);
    return testing::finish_tavio(started);
  }

  // Whether the program runs its folder watch thread.
  static bool watching(pid_t pid) {
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
      if (testing::read_text_file(task.path() / "comm") == "orvan-docwatch\n") return true;
    }
    return false;
  }

  static void copy_with_cp(const fs::path& from, const fs::path& to) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execl("/bin/cp", "cp", from.c_str(), to.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  fs::path dir_;
};

TEST_F(DocumentWatchProgramTest, ADocumentCopiedOverWhileOpenIsAskedAboutOnce) {
  const ProgramRun run = run_while_copying_to("D/race.tvd3");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(count_of(run.err, "[tavio] race.tvd3 changed on disk\n"), 1u) << run.err;
  EXPECT_EQ(count_of(run.err, "[dialog] "), 1u) << run.err;
  EXPECT_NE(run.err.find("[dialog] The document changed on disk: “race.tvd3” was changed by another application. "
                         "Reload it now?\n"),
            std::string::npos)
      << run.err;
}

TEST_F(DocumentWatchProgramTest, AnotherFileOfTheFolderAsksNothing) {
  const ProgramRun run = run_while_copying_to("D/other.tvd3");
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("changed on disk"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("[dialog]"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tavio
