// The real program after its own end went wrong: ended while a message box was up, its first
// instance unable to answer, or ended by a signal. Each time the next launch still opens its
// document, and a run ended by a signal leaves nothing in the temporary folder; a signal its
// caller set to be ignored does not end it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {
namespace crash_recovery_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (comm) state ppid ...": the name may hold blanks and parentheses, so read after the last ")".
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent) {
      children.push_back(static_cast<pid_t>(std::stol(name)));
    }
  }
  return children;
}

bool is_tavio(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec) == testing::tavio_executable();
}

// Ends a process that is not this test's child (a forked copy left behind) when the test ends.
struct LeftBehind {
  pid_t pid = -1;
  ~LeftBehind() {
    if (pid > 0) ::kill(pid, SIGKILL);
  }
};

// Whether the process has ended (gone, or left for its new parent to collect).
bool has_gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || line.find_first_of("ZX", close) == close + 2;
}

// The column store's instance folders left in a temporary folder.
std::vector<fs::path> colstore_instances(const fs::path& temp) {
  std::vector<fs::path> left;
  std::error_code ec;
  const fs::path root = temp / ("OrvanTavioEngine-" + std::to_string(::getuid())) / "colstore";
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (entry.is_directory()) left.push_back(entry.path());
  }
  return left;
}

// SDL shows an X11 message box from a copy of the program made by fork(). Ended while one is up
// (the first SIGTERM waits for a turn the box holds up, the second ends it at once), the program
// takes that copy with it: neither its box nor its window stays on screen, and nothing the
// program held is kept. The next launch is the first instance, opens its document, and sweeps
// the ended run's column store.
TEST(CrashRecoveryProgramTest, EndedDuringAMessageBoxTheProgramTakesTheBoxAlong) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-ended-at-box");
  const fs::path broken = program.dir() / "broken.tvd3";
  std::ofstream(broken) << "not a zip archive";
  fs::create_directories(program.dir() / "ended");
  const fs::path tmp = program.dir() / "tmp";
  const std::string temp = "TMPDIR=" + tmp.string();
  fs::create_directories(tmp);
  const std::vector<std::string> env = {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (program.dir() / "run").string(),
                                        "ORVAN_TAVIO_USAGE=off", temp};
  const testing::StartedProgram ended =
      testing::start_tavio({"--secs", "120", broken.string()}, program.dir() / "ended", env);
  // The box is up, shown by a copy of the program.
  LeftBehind box;
  const bool shown = testing::wait_until(
      [&] {
        if (testing::windows_named("^Could not open document$").empty()) return false;
        for (const pid_t child : children_of(ended.pid)) {
          if (is_tavio(child)) box.pid = child;
        }
        return box.pid > 0;
      },
      60s);
  testing::repeat_until([&] { ::kill(ended.pid, SIGTERM); }, [&] { return testing::has_ended(ended); }, 2s, 30s);
  const testing::ProgramRun run = testing::finish_tavio(ended);
  ASSERT_TRUE(shown) << run.err;
  EXPECT_EQ(run.signal, SIGTERM) << run.err;
  const std::vector<fs::path> left = colstore_instances(tmp);
  ASSERT_EQ(left.size(), 1u);

  EXPECT_TRUE(testing::wait_until([&] { return has_gone(box.pid); }, 10s)) << "the box's copy outlives the program";
  EXPECT_TRUE(testing::wait_until([] { return testing::windows_named("^Could not open document$").empty(); }, 10s));

  // The next launch with the same runtime folder is the first instance, and opens its document
  // in a window of its own.
  ASSERT_TRUE(program.start(display, {temp})) << program.errors();
  EXPECT_TRUE(testing::windows_named("2nd instance").empty()) << program.errors();
  EXPECT_EQ(program.errors().find("could not reach the running instance"), std::string::npos) << program.errors();
  EXPECT_FALSE(program.ended());
  EXPECT_FALSE(fs::exists(left.front())) << "the ended run's column store is swept";
}

// A first instance that holds the guard and the socket but never answers (stopped, say): a
// launch gives up on it after a few seconds, says why, and opens its document itself.
TEST(CrashRecoveryProgramTest, ALaunchWhoseFirstInstanceNeverAnswersOpensItsDocumentItself) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-unanswered");
  const fs::path instance = program.dir() / "run" / "orvan-tavio";
  fs::create_directories(instance);
  fs::permissions(instance, fs::perms::owner_all, fs::perm_options::replace);
  const int guard = ::open((instance / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_EQ(::flock(guard, LOCK_EX | LOCK_NB), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (instance / "forward.sock").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 8), 0);

  fs::create_directories(program.dir() / "tmp");
  ASSERT_TRUE(program.start(display, {"TMPDIR=" + (program.dir() / "tmp").string()})) << program.errors();
  EXPECT_NE(program.errors().find("[tavio] could not reach the running instance (no answer within 3000 ms); "
                                  "starting a second one\n"),
            std::string::npos)
      << program.errors();
  EXPECT_FALSE(testing::windows_named("^race\\.tvd3 .*\\(2nd instance\\)").empty()) << program.errors();
  ::close(listener);
  ::close(guard);
}

// Whether an instance folder holds a document's store (the document was opened into it).
bool holds_a_document_store(const fs::path& temp) {
  for (const fs::path& instance : colstore_instances(temp)) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(instance, ec)) {
      if (entry.is_directory()) return true;
    }
  }
  return false;
}

// The run ended by SIGTERM as Quit ends it, without asking, and said so.
void expect_ended_in_order_by_sigterm(const testing::ProgramRun& run) {
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("[tavio] SIGTERM: quitting without asking (unsaved changes are not saved)\n"),
            std::string::npos)
      << run.err;
}

// SIGTERM ends the run as Quit does, without asking: the column store goes with it.
TEST(CrashRecoveryProgramTest, SigtermEndsTheRunInOrderAndLeavesNoColumnStore) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-sigterm");
  const fs::path temp = program.dir() / "tmp";
  fs::create_directories(temp);
  ASSERT_TRUE(program.start(display, {"TMPDIR=" + temp.string()})) << program.errors();
  ASSERT_TRUE(testing::wait_until([&] { return holds_a_document_store(temp); }, 60s)) << program.errors();

  const testing::ProgramRun run = program.end_with_signal(SIGTERM);
  expect_ended_in_order_by_sigterm(run);
  EXPECT_TRUE(colstore_instances(temp).empty());
  // The windows were remembered for the next run, as a Quit remembers them.
  EXPECT_TRUE(fs::exists(program.state_file()));
}

// The signals the kernel says the process ignores: the "SigIgn" mask of its status.
unsigned long long ignored_signals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return 0;
}

// SIGHUP and SIGINT ignored in this process while a program is started, which inherits that
// through fork and exec, as nohup and a shell's background job hand it on.
class IgnoredWhileStarting {
 public:
  IgnoredWhileStarting() {
    for (std::size_t i = 0; i < std::size(kIgnored); ++i) previous_[i] = std::signal(kIgnored[i], SIG_IGN);
  }
  ~IgnoredWhileStarting() {
    for (std::size_t i = 0; i < std::size(kIgnored); ++i) std::signal(kIgnored[i], previous_[i]);
  }
  IgnoredWhileStarting(const IgnoredWhileStarting&) = delete;
  IgnoredWhileStarting& operator=(const IgnoredWhileStarting&) = delete;

  static constexpr int kIgnored[] = {SIGHUP, SIGINT};

 private:
  void (*previous_[std::size(kIgnored)])(int) = {};
};

// A signal the caller set to be ignored stays ignored: it neither ends the run nor drops its
// edits. SIGTERM, not ignored, still ends the run in order.
TEST(CrashRecoveryProgramTest, ASignalTheCallerIgnoresDoesNotEndTheRun) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-ignored-signals");
  {
    IgnoredWhileStarting ignoring;
    ASSERT_TRUE(program.start(display)) << program.errors();
  }
  const unsigned long long ignored = ignored_signals(program.pid());
  for (const int signal : IgnoredWhileStarting::kIgnored) {
    EXPECT_TRUE((ignored >> (signal - 1)) & 1) << signal << " in SigIgn " << std::hex << ignored;
    ::kill(program.pid(), signal);
  }
  // A handled signal ends the run within a turn of the event loop (at most a quarter second).
  EXPECT_FALSE(testing::wait_until([&] { return program.ended(); }, 2s)) << program.errors();

  const testing::ProgramRun run = program.end_with_signal(SIGTERM);
  expect_ended_in_order_by_sigterm(run);
  EXPECT_EQ(run.err.find("SIGHUP"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("SIGINT"), std::string::npos) << run.err;
}

// A copy of the sample whose document.json also holds `megabytes` of empty arrays beside the
// records (a member no record reads): it takes a while to read, its data the sample's.
bool write_slow_sample(const fs::path& out, int megabytes) {
  const char* script =
      "import sys, zipfile\n"
      "with zipfile.ZipFile(sys.argv[1]) as a, zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as b:\n"
      "  for info in a.infolist():\n"
      "    data = a.read(info.filename)\n"
      "    if info.filename == 'document.json':\n"
      "      text = data.decode().rstrip()\n"
      "      data = (text[:-1] + ',\"x\":[' + '[],' * (int(sys.argv[3]) * 1000000 // 3) + '[]]}').encode()\n"
      "    b.writestr(info, data, compress_type=zipfile.ZIP_DEFLATED)\n";
  return testing::run_command({"python3", "-c", script, testing::sample_document().string(), out.string(),
                               std::to_string(megabytes)})
             .first == 0;
}

// A signal while the document is still being read: the run waits for its loader before the
// column store's folder goes, so the load ends as it would have (its store filled) and not
// with its folder gone from under it.
TEST(CrashRecoveryProgramTest, ASignalDuringALoadEndsTheRunAfterTheLoader) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  testing::SampleProgram program("tavio-signal-while-loading");
  const fs::path slow = program.dir() / "slow.tvd3";
  ASSERT_TRUE(write_slow_sample(slow, 100));
  const fs::path temp = program.dir() / "tmp";
  fs::create_directories(temp);
  fs::create_directories(program.dir() / "loading");
  const testing::StartedProgram started = testing::start_tavio(
      {"--secs", "120", slow.string()}, program.dir() / "loading",
      {"DISPLAY=" + display, "XDG_RUNTIME_DIR=" + (program.dir() / "run").string(), "ORVAN_TAVIO_USAGE=off",
       "TMPDIR=" + temp.string()});
  // The document's store is made as its load starts.
  const bool loading = testing::wait_until([&] { return holds_a_document_store(temp); }, 60s, 5ms);
  ::kill(started.pid, SIGTERM);
  const testing::ProgramRun run = testing::finish_tavio(started);
  ASSERT_TRUE(loading) << run.err;
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find(" bytes extracted in "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("extraction failed"), std::string::npos) << run.err;
  EXPECT_TRUE(colstore_instances(temp).empty());
}

}  // namespace crash_recovery_program_test
}  // namespace
}  // namespace tavio
