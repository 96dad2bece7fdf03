// A process killed at any moment of a save leaves "state.json" whole: the old content or the
// new one, never a mix or a truncated file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>

#include "tavio/state/atomic_file.h"
#include "tavio/state/storage.h"
#include "tavio/state/tests/storage_test_support.h"

namespace tavio {
namespace {

using namespace testing_support;

// A state large enough that a save takes a while (about 30 kB).
AppState bulky(char mark) {
  AppState s = golden_state();
  for (int i = 0; i < 400; ++i) {
    s.relinks.files.push_back({"/old/" + std::string(1, mark) + std::to_string(i) + ".mp4",
                               "/new/media/folder/" + std::to_string(i) + ".mp4"});
  }
  return s;
}

// In memory where there is such a folder: a killed process keeps the page cache, so the
// flushes to disk add nothing here but time.
class StateCrash : public StateFolder {
 protected:
  void SetUp() override {
    std::error_code ec;
    make_folder(std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path());
  }
};

TEST_F(StateCrash, KilledWritersLeaveAWholeFile) {
  const AppState a = bulky('a');
  const AppState b = bulky('b');
  const std::string bytes_a = *state::write_app_state(a);
  const std::string bytes_b = *state::write_app_state(b);
  save_app_state_to(a, dir_);
  ASSERT_EQ(bytes(), bytes_a);

  // The writer counts its finished replacements here, so the kill can wait for real progress
  // instead of a fixed time, which a loaded machine may spend before the writer even runs.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  auto* finished = new (shared) std::atomic<int>(0);

  std::mt19937 random(12345);
  int saw_a = 0, saw_b = 0, mid_write = 0;
  for (int round = 0; round < 200; ++round) {
    finished->store(0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The file operations of a save, again and again, with the two texts made once.
      const auto temp = dir_ / ("state.json.tmp." + std::to_string(::getpid()));
      for (;;) {
        state::replace_file(file(), temp, bytes_b);
        finished->fetch_add(1);
        state::replace_file(file(), temp, bytes_a);
        finished->fetch_add(1);
      }
    }
    // Kill after one to four finished replacements, sometimes a few microseconds later, so the
    // kill lands on either text and now and then inside a replacement.
    const int target = std::uniform_int_distribution<int>(1, 4)(random);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished->load() < target && std::chrono::steady_clock::now() < give_up) ::usleep(20);
    const unsigned extra = std::uniform_int_distribution<unsigned>(0, 3)(random) == 0
                               ? std::uniform_int_distribution<unsigned>(0, 100)(random) : 0;
    if (extra > 0) ::usleep(extra);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_GE(finished->load(), target) << "round " << round << ": the writer made no progress";
    const std::string now = bytes();
    const bool whole = now == bytes_a || now == bytes_b;
    ASSERT_TRUE(whole) << "round " << round << ": " << now.size() << " bytes";
    (now == bytes_a ? saw_a : saw_b)++;
    // A writer killed between the open of its temporary file and the rename leaves that file.
    for (const auto& name : others()) {
      ++mid_write;
      std::filesystem::remove(dir_ / name);
    }
  }
  // The kills landed at different points of the cycle.
  EXPECT_GT(saw_a, 0);
  EXPECT_GT(saw_b, 0);
  EXPECT_GT(mid_write, 0);
  RecordProperty("killed_mid_write", mid_write);
  ::munmap(shared, sizeof(std::atomic<int>));
}

}  // namespace
}  // namespace tavio
