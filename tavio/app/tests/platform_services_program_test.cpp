// The platform services of the built program: crash reports sent at the next start, usage
// sessions, and one running instance that later launches hand their documents to.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/json/parse.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/platform/tests/support/xvfb.h"
#include "tavio/telemetry/tests/support/envelope_reading.h"
#include "tavio/telemetry/tests/support/loopback_http_server.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ProgramRun;

class PlatformServicesProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-services-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    for (const char* sub : {"state", "tmp", "run", "first", "second", "third", "other/sub"}) fs::create_directories(dir_ / sub);
    ::chmod((dir_ / "run").c_str(), 0700);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Everything this program keeps lives in the scratch folder; reports go to the loopback
  // service.
  std::vector<std::string> environment(std::vector<std::string> more = {}) const {
    for (const char* name : {"ORVAN_TAVIO_SENTRY", "ORVAN_TAVIO_CRASH_TEST", "ORVAN_TAVIO_SENTRY_DEBUG", "CI"}) {
      more.emplace_back(name);
    }
    more.push_back("ORVAN_TAVIO_STATE_DIR=" + (dir_ / "state").string());
    more.push_back("TMPDIR=" + (dir_ / "tmp").string());
    more.push_back("XDG_RUNTIME_DIR=" + (dir_ / "run").string());
    more.push_back("SENTRY_DSN=" + server_.dsn());
    bool usage_given = false;
    for (const std::string& e : more) usage_given = usage_given || e.rfind("ORVAN_TAVIO_USAGE=", 0) == 0;
    if (!usage_given) more.push_back("ORVAN_TAVIO_USAGE=auto");
    return more;
  }

  ProgramRun run(const std::vector<std::string>& args, std::vector<std::string> env = {}, const char* scratch = "first") {
    return testing::run_tavio(args, dir_ / scratch, environment(std::move(env)));
  }

  std::vector<fs::path> spooled() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir_ / "state" / "crash-spool", ec)) files.push_back(entry.path());
    return files;
  }

  // The event and session payloads the service received, in arrival order.
  std::vector<base::json::JsonValue> received(const std::string& type) const {
    std::vector<base::json::JsonValue> payloads;
    for (const auto& request : server_.requests()) {
      const auto envelope = telemetry::testing::read_envelope(request.body);
      if (const auto* payload = envelope.payload_of(type)) payloads.push_back(*payload);
    }
    return payloads;
  }

  fs::path dir_;
  telemetry::testing::LoopbackHttpServer server_;
};

TEST_F(PlatformServicesProgramTest, ADeliberateCrashIsSpooledAndSentAtTheNextStart) {
  const ProgramRun number = run({"--build-number"}, {"ORVAN_TAVIO_SENTRY=off"});
  ASSERT_EQ(number.code, 0);
  const std::string build = number.out.substr(0, number.out.find('\n'));

  const ProgramRun crash = run({"--offscreen", "--secs", "0"}, {"ORVAN_TAVIO_CRASH_TEST=boom"});
  EXPECT_EQ(crash.signal, SIGABRT) << crash.err;
  EXPECT_NE(crash.err.find("[tavio] deliberate crash test (boom) \u2014 this is not a real bug\n"), std::string::npos)
      << crash.err;
  ASSERT_EQ(spooled().size(), 1u);

  const ProgramRun next = run({"--offscreen", "--secs", "0"});
  EXPECT_EQ(next.code, 0) << next.err;
  ASSERT_TRUE(server_.wait_for_requests(1, 5s));
  const auto events = received("event");
  ASSERT_EQ(events.size(), 1u);
  const auto& event = events[0];
  EXPECT_EQ(event.find("level")->as_string(), "fatal");
  EXPECT_EQ(event.find("release")->as_string(), "tavio@3.0.0-alpha.4");
  EXPECT_EQ(event.find("dist")->as_string(), build);
  EXPECT_EQ(event.find("environment")->as_string(), "production");
  const auto& exception = event.find("exception")->find("values")->as_array().at(0);
  EXPECT_EQ(exception.find("value")->as_string(), "deliberate crash test (boom) \u2014 this is not a real bug");
  for (const auto& request : server_.requests()) {
    EXPECT_EQ(request.body.find(dir_.string()), std::string::npos) << request.body;
    EXPECT_EQ(request.body.find("\":\"/"), std::string::npos) << request.body;
  }
  EXPECT_TRUE(spooled().empty());
}

TEST_F(PlatformServicesProgramTest, UsageOffWritesAndSendsNothing) {
  const ProgramRun crash = run({"--offscreen", "--secs", "0"}, {"ORVAN_TAVIO_USAGE=off", "ORVAN_TAVIO_CRASH_TEST=boom"});
  EXPECT_EQ(crash.signal, SIGABRT);
  EXPECT_EQ(crash.err.rfind("[tavio] sentry: off (usage reporting is off)\n", 0), 0u) << crash.err;
  EXPECT_FALSE(fs::exists(dir_ / "state" / "crash-spool"));
  const ProgramRun next = run({"--offscreen", "--secs", "0"}, {"ORVAN_TAVIO_USAGE=off"});
  EXPECT_EQ(next.code, 0);
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(PlatformServicesProgramTest, TheWorkerCrashTestSurvivesAFailingExportJob) {
  const ProgramRun worker = run({"--offscreen", "--secs", "0"}, {"ORVAN_TAVIO_CRASH_TEST=worker"});
  EXPECT_EQ(worker.code, 0) << worker.err;
  EXPECT_NE(worker.out.find("worker crash test: job 1 -> Failed(\"the export worker panicked\")\n"), std::string::npos)
      << worker.out;
  EXPECT_NE(worker.out.find("worker crash test: process still running"), std::string::npos) << worker.out;
  // The job's failure is reported, tagged with the job.
  ASSERT_TRUE(server_.wait_for_requests(1, 5s));
  const auto events = received("event");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].find("level")->as_string(), "error");
  EXPECT_EQ(events[0].find("tags")->find("export.job")->as_string(), "1");
  EXPECT_EQ(events[0].find("extra")->find("export.output")->as_string(), "orvan-crash-test.mp4");
}

// Waits (up to `limit`) until the file exists, or holds `text` when one is given.
bool wait_for_file(const fs::path& path, std::chrono::seconds limit, const std::string& text = "") {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path) && (text.empty() || testing::read_text_file(path).find(text) != std::string::npos)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// From a child process of another user: whether it could hand the socket a path.
bool another_user_can_forward(const fs::path& socket_path) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
    const char payload[] = "/from/another/user.tvd3";
    if (::send(fd, payload, sizeof payload, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof payload)) ::_exit(1);
    // Handed over only when the running instance answers that it took the path.
    ::shutdown(fd, SHUT_WR);
    char answer = 0;
    ::_exit(::recv(fd, &answer, 1, 0) == 1 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PlatformServicesProgramTest, LaterLaunchesHandTheirDocumentToTheRunningInstance) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  const std::string with_display = "DISPLAY=" + display;
  const fs::path socket_path = dir_ / "run" / "orvan-tavio" / "forward.sock";
  // Documents that open: one that cannot would be answered by a message box, which on a display
  // waits for its button.
  // B's name holds U+009B, the one-character CSI: logged, it is escaped.
  for (const fs::path& copy : {dir_ / "A.tvd3", dir_ / "other" / "sub" / "B\xc2\x9b.tvd3", dir_ / "C.tvd3"}) {
    fs::copy_file(fs::path(TAVIO_SOURCE_DIR) / "samples" / "race.tvd3", copy);
  }

  const testing::StartedProgram first =
      testing::start_tavio({"--secs", "60", "A.tvd3"}, dir_ / "first", environment({with_display}), {}, dir_);
  ASSERT_TRUE(wait_for_file(socket_path, 30s)) << testing::read_text_file(dir_ / "first" / "err");

  // From another folder: the path arrives made absolute, and the launch ends at once. Without
  // --secs a launch that kept its document would run until closed; the bound is loose because a
  // loaded machine can take seconds to start a program at all.
  const auto start = std::chrono::steady_clock::now();
  const ProgramRun forwarded = testing::finish_tavio(
      testing::start_tavio({"sub/B\xc2\x9b.tvd3"}, dir_ / "second", environment({with_display}), {}, dir_ / "other"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
  EXPECT_EQ(forwarded.code, 0) << forwarded.err;
  EXPECT_TRUE(wait_for_file(dir_ / "first" / "err", 15s,
                            "[tavio] forwarded document: " + (dir_ / "other" / "sub" / "B\\u009b.tvd3").string() + "\n"))
      << testing::read_text_file(dir_ / "first" / "err");

  if (::getuid() == 0) {
    EXPECT_FALSE(another_user_can_forward(socket_path));
  }

  // Without its socket the running instance cannot be reached: a launch tries for two seconds,
  // then runs as a second instance that never writes "state.json".
  fs::remove(socket_path);
  const auto second_start = std::chrono::steady_clock::now();
  const ProgramRun second = run({"--secs", "0.5", (dir_ / "C.tvd3").string()}, {with_display}, "third");
  EXPECT_GE(std::chrono::steady_clock::now() - second_start, 2s);
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_NE(second.err.find("[tavio] could not reach the running instance (No such file or directory); starting a "
                            "second one\n"),
            std::string::npos)
      << second.err;
  // "state.json" is the first instance's: the second one refuses every save.
  EXPECT_NE(second.err.find("[tavio] app state not saved — second instance, the first one owns state.json\n"),
            std::string::npos)
      << second.err;

  ::kill(first.pid, SIGTERM);
  const ProgramRun first_run = testing::finish_tavio(first);
  EXPECT_EQ(first_run.err.find("/from/another/user.tvd3"), std::string::npos) << first_run.err;

  // The second instance reported itself, and its usage session started and ended.
  ASSERT_TRUE(server_.wait_for_requests(3, 5s));
  bool warned = false;
  for (const auto& event : received("event")) {
    warned = warned || (event.find("level")->as_string() == "warning" &&
                        event.find("message")->find("formatted")->as_string() ==
                            "second instance started: an instance is running but did not answer the forward pipe");
  }
  EXPECT_TRUE(warned);
  const auto sessions = received("session");
  const base::json::JsonValue* ended = nullptr;
  for (const auto& session : sessions) {
    if (session.find("status")->as_string() == "exited") ended = &session;
  }
  ASSERT_NE(ended, nullptr);
  bool started = false;
  for (const auto& session : sessions) {
    started = started || (session.find("init")->as_bool() && session.find("sid")->as_string() == ended->find("sid")->as_string());
  }
  EXPECT_TRUE(started);
  EXPECT_NE(second.err.find("[tavio] session: started (mode auto, install "), std::string::npos) << second.err;
  EXPECT_NE(second.err.find("[tavio] session: ended\n"), std::string::npos) << second.err;
}

}  // namespace
}  // namespace tavio
