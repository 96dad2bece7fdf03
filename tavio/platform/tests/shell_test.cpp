/*
 * Tests opening targets through the desktop shell. A fake xdg-open placed first on PATH appends
 * the arguments of each run to a log, so the tests can see what open_with_shell passed on and what
 * it refused with a log line instead. file_uri's percent-encoding is checked directly.
 * show_in_folder_now is run over a private session bus, once with a fake file manager answering
 * and once without one, where it falls back to opening the folder through xdg-open. ScopedEnv puts
 * PATH and the bus address back after each test.
 */
#include "tavio/platform/shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "media-ffmpeg/availability.h"
#include "tavio/platform/tests/support/session_bus.h"

namespace tavio::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// An environment variable set for one test and put back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The earlier value is kept so the destructor can restore it; a variable that was unset before
    // is unset again rather than left empty.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive this object; every use here passes a string
  // literal.
  const char* name_;
  std::optional<std::string> old_;
};

// A folder with a stand-in `xdg-open` first on PATH; each run appends its arguments (one per
// line, then a line "--") to a log.
class FakeXdgOpen : public ::testing::Test {
 protected:
  FakeXdgOpen()
      : dir_(fs::temp_directory_path() / ("tavio-shell-" + std::to_string(::getpid()))),
        path_(("PATH"), (dir_ / "bin").string() + ":" + std::getenv("PATH")) {
    fs::create_directories(dir_ / "bin");
    const fs::path script = dir_ / "bin" / "xdg-open";
    // Each run appends its own block of lines ended by "--", so runs that overlap still leave
    // separate blocks.
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log_path().string()
                          << "'\necho -- >> '" << log_path().string() << "'\n";
    // owner_all includes execute, which the script needs to be run by name.
    fs::permissions(script, fs::perms::owner_all);
  }
  ~FakeXdgOpen() override { fs::remove_all(dir_); }

  fs::path log_path() const { return dir_ / "xdg-open.log"; }

  // The arguments of every run so far, after waiting (up to ten seconds) for `expected` of them.
  std::vector<std::vector<std::string>> runs(std::size_t expected) {
    std::vector<std::vector<std::string>> all;
    // Polls up to 1000 times at 10 ms; every pass rereads the log from the start, so all is
    // cleared first, and a block without its "--" yet is not counted.
    for (int i = 0; i < 1000; ++i) {
      all.clear();
      std::ifstream in(log_path());
      std::vector<std::string> current;
      for (std::string line; std::getline(in, line);) {
        if (line == "--") {
          all.push_back(std::move(current));
          current.clear();
        } else {
          current.push_back(line);
        }
      }
      // On timeout the runs seen so far are returned, and the test's comparison reports the
      // shortfall.
      if (all.size() >= expected) break;
      std::this_thread::sleep_for(10ms);
    }
    return all;
  }

  fs::path dir_;
  ScopedEnv path_;
};

TEST_F(FakeXdgOpen, OpensWebLinksExistingFilesAndTheProgramsOwnAddresses) {
  const fs::path file = dir_ / "clip one.mp4";
  std::ofstream(file) << "x";
  open_with_shell("https://example.org/race?leg=2&x=%20", "the link");
  open_with_shell(file.string(), "the file");
  open_with_shell(media::kHevcStoreLink, "the HEVC decoder package");
  // The three run side by side, in any order.
  auto seen = runs(3);
  // Sorting removes the order of the concurrent runs; expected is written already in sorted order.
  std::sort(seen.begin(), seen.end());
  const std::vector<std::vector<std::string>> expected = {
      {file.string()}, {std::string(media::kHevcStoreLink)}, {"https://example.org/race?leg=2&x=%20"}};
  EXPECT_EQ(seen, expected);
}

TEST_F(FakeXdgOpen, RefusesEverythingElseAndStartsNothing) {
  const struct {
    const char* target;
    const char* reason;
  } cases[] = {
      {"; rm -rf ~", "neither a web address nor the absolute path of a file"},
      {"-h", "neither a web address nor the absolute path of a file"},
      {"file:///etc/passwd", "neither a web address nor the absolute path of a file"},
      {"apt://something-else", "neither a web address nor the absolute path of a file"},
      {"https://example.org/a b", "a web address may not hold blanks or control characters"},
      {"/no/such/file.mp4", "no such file"},
      {"/tmp", "no such file"},
  };
  for (const auto& c : cases) {
    ::testing::internal::CaptureStderr();
    open_with_shell(c.target, "the target");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              std::string("[tavio] could not open the target (refused: ") + c.reason + ")\n")
        << c.target;
  }
  // The pause gives any wrongly started helper time to write the log before its absence is
  // checked.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(fs::exists(log_path()));
}

TEST(FileUri, PercentEncodesAllButThePlainCharacters) {
  // The space becomes %20, '#' %23, the parentheses %28 and %29, and each byte of the two-byte é
  // is encoded, giving %C3%A9.
  EXPECT_EQ(file_uri("/tmp/My File#1 (\xc3\xa9).mp4"), "file:///tmp/My%20File%231%20%28%C3%A9%29.mp4");
  EXPECT_EQ(file_uri("/a-b_c.d~e/f"), "file:///a-b_c.d~e/f");
}

TEST_F(FakeXdgOpen, ShowItemsReachesTheFileManagerOnTheSessionBus) {
  testing::PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty());
  testing::FakeFileManager manager(bus.address());
  ASSERT_TRUE(manager.ready());
  ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address());
  const fs::path file = dir_ / "race day.mp4";
  std::ofstream(file) << "x";
  // A file manager answering on the bus shows the item itself, so xdg-open never runs and no log
  // appears.
  EXPECT_EQ(show_in_folder_now(file), ShowInFolderWay::FileManager);
  const auto calls = manager.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::vector<std::string>{file_uri(file)});
  EXPECT_FALSE(fs::exists(log_path()));
}

TEST_F(FakeXdgOpen, WithoutAFileManagerTheFolderOpens) {
  const fs::path file = dir_ / "race.mp4";
  std::ofstream(file) << "x";
  {
    testing::PrivateSessionBus bus;  // a bus, but nobody there answers ShowItems
    ASSERT_FALSE(bus.address().empty());
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    EXPECT_EQ(show_in_folder_now(file), ShowInFolderWay::OpenedFolder);
  }
  {
    // The socket at this address does not exist, so there is no bus at all; the result is the same
    // fallback as with a bus where nobody answers.
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_ / "no-bus").string());
    EXPECT_EQ(show_in_folder_now(file), ShowInFolderWay::OpenedFolder);
  }
  const auto seen = runs(2);
  ASSERT_EQ(seen.size(), 2u);
  // The fallback opens the file's parent folder, dir_, passed as the only argument.
  EXPECT_EQ(seen[0], std::vector<std::string>{dir_.string()});
  EXPECT_EQ(seen[1], std::vector<std::string>{dir_.string()});
}

}  // namespace
}  // namespace tavio::platform
