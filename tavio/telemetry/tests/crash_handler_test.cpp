// Crashes in child processes: each leaves one envelope in the spool, which the next start sends.

#include "tavio/telemetry/crash_handler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <thread>

#include "base/read_file.h"
#include "base/time/utc.h"
#include "tavio/telemetry/spool.h"
#include "tavio/telemetry/telemetry.h"
#include "tavio/telemetry/tests/support/envelope_reading.h"
#include "tavio/telemetry/tests/support/loopback_http_server.h"
#include "tavio/telemetry/tests/support/scratch_dir.h"

namespace tavio::telemetry {
namespace {

namespace fs = std::filesystem;

// Points the client at the given DSN with the production environment, without going through
// decide_client.
ClientSettings loopback_settings(const std::string& dsn) {
  ClientSettings settings;
  settings.dsn = parse_dsn(dsn);
  settings.release = ReleaseInfo{"tavio@3.0.0-alpha.4", "202406151240", "production"};
  return settings;
}

// Runs `body` in a child process and gives its wait status.
int run_in_child(const std::function<void()>& body) {
  // The child runs `body` and then _exit(0), which skips exit handlers and the test framework's
  // teardown in the child. A crash in `body` ends the child by a signal instead, and the wait
  // status shows which one.
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Uses the error_code form, so a missing spool folder gives an empty list instead of an exception.
std::vector<fs::path> spooled(const fs::path& state_dir) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(state_dir / "crash-spool", ec)) files.push_back(entry.path());
  return files;
}

// Gives an empty string when the file cannot be read.
std::string file_text(const fs::path& path) {
  auto bytes = base::read_file_bytes(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "";
}

// Stores through a null address to raise SIGSEGV. The volatile pointer keeps the compiler from
// dropping the store.
void segfault() {
  volatile std::uintptr_t address = 0;
  *reinterpret_cast<volatile int*>(address) = 1;
}

int recurse(int depth) {
  if (depth < 0) return 0;  // never: the recursion ends only by overflowing the stack
  // A 1 KiB volatile frame that is used after the recursive call, so each call keeps its stack
  // space and the call cannot become a loop.
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  return recurse(depth + 1) + frame[0];
}

class CrashHandlerTest : public ::testing::Test {
 protected:
  testing::ScratchDir state_{"tavio-crash"};
  testing::LoopbackHttpServer server_;

  // A child that starts a client and a session, leaves a breadcrumb naming a path, then crashes.
  int crash_child(const std::function<void()>& crash) {
    // crash() never returns, so the child's guard is never dropped. The envelope has to be written
    // by the crash handler alone. The breadcrumb carries a full path so the test can check
    // scrubbing.
    return run_in_child([&] {
      auto guard = start_client(loopback_settings(server_.dsn()), state_.path());
      start_usage_session(UsageMode::Auto, "5b0c1f2e-0000-4000-8000-000000000001");
      add_breadcrumb("document", "default", BreadcrumbLevel::Info, "opening /home/ann/races/Fjord.tvd3");
      crash();
    });
  }
};

TEST_F(CrashHandlerTest, ASegfaultLeavesOneEnvelopeThatTheNextStartSends) {
  const int status = crash_child(segfault);
  // The handler writes the envelope, and the child still ends by SIGSEGV rather than through
  // _exit.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);

  const auto files = spooled(state_.path());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files[0].filename().string().ends_with(".envelope"));
  // The spool folder is owner-only (0700).
  EXPECT_EQ(fs::status(state_.path() / "crash-spool").permissions() & fs::perms::all, fs::perms::owner_all);
  // The report (with the usage session it ended) is the user's alone.
  EXPECT_EQ(fs::status(files[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  const std::string text = file_text(files[0]);
  // No "/home" appears anywhere in the spooled text: the breadcrumb's path is cut down to
  // "Fjord.tvd3".
  EXPECT_EQ(text.find("/home"), std::string::npos) << text;
  const auto envelope = testing::read_envelope(text);
  const auto* event = envelope.payload_of("event");
  ASSERT_NE(event, nullptr) << text;
  EXPECT_EQ(event->find("level")->as_string(), "fatal");
  EXPECT_EQ(event->find("release")->as_string(), "tavio@3.0.0-alpha.4");
  EXPECT_EQ(event->find("dist")->as_string(), "202406151240");
  // The envelope header and the event carry the same event_id.
  EXPECT_EQ(event->find("event_id")->as_string(), envelope.header.find("event_id")->as_string());
  const auto& exception = event->find("exception")->find("values")->as_array().at(0);
  EXPECT_EQ(exception.find("type")->as_string(), "SIGSEGV");
  // handled false marks a crash that no code caught.
  EXPECT_EQ(exception.find("mechanism")->find("handled")->as_bool(), false);
  // The user id is the install id passed to start_usage_session.
  EXPECT_EQ(event->find("user")->find("id")->as_string(), "5b0c1f2e-0000-4000-8000-000000000001");
  EXPECT_EQ(event->find("breadcrumbs")->find("values")->as_array().back().find("message")->as_string(),
            "opening Fjord.tvd3");
  const auto* session = envelope.payload_of("session");
  ASSERT_NE(session, nullptr) << text;
  // The session that the crash ended travels in the same envelope, marked crashed, with one error
  // and a readable ISO timestamp.
  EXPECT_EQ(session->find("status")->as_string(), "crashed");
  EXPECT_EQ(session->find("errors")->as_uint(), 1u);
  EXPECT_TRUE(base::parse_iso_time(session->find("timestamp")->as_string()));

  // The next start posts it and empties the spool.
  {
    // A fresh client in the parent sends the spooled envelope. The flush and the guard's drop both
    // wait for it to go out.
    auto guard = start_client(loopback_settings(server_.dsn()), state_.path());
    flush_telemetry();
  }
  bool posted = false;
  // Every request is searched, because the child's own session-start envelope may also have
  // reached the server. The body has to equal the file's text byte for byte.
  for (const auto& request : server_.requests()) posted = posted || request.body == text;
  EXPECT_TRUE(posted);
  // Envelopes that were sent are removed from the spool.
  EXPECT_TRUE(spooled(state_.path()).empty());
}

// The overflow uses up the thread's normal stack, so the one spooled file shows the handler still
// ran.
TEST_F(CrashHandlerTest, AStackOverflowIsCaughtOnTheAlternateStack) {
  const int status = crash_child([] { recurse(0); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  ASSERT_EQ(spooled(state_.path()).size(), 1u);
}

TEST_F(CrashHandlerTest, TerminateReportsTheExceptionOnce) {
  // An exception that leaves a thread's body ends the process through std::terminate.
  const int status = crash_child([] {
    // The exception leaves the thread body uncaught. Its text holds quotes, a newline, a control
    // byte and a path.
    std::thread([] { throw std::runtime_error("bad \"quote\" in /srv/data/file.bin\n\x01"); }).join();
  });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
  const auto files = spooled(state_.path());
  ASSERT_EQ(files.size(), 1u);
  const auto envelope = testing::read_envelope(file_text(files[0]));
  const auto& exception = envelope.payload_of("event")->find("exception")->find("values")->as_array().at(0);
  // The type is "std::terminate", not the class of the exception thrown.
  EXPECT_EQ(exception.find("type")->as_string(), "std::terminate");
  // Only the path is cut to "file.bin". The quotes, the newline and \x01 come back unchanged from
  // the spooled JSON.
  EXPECT_EQ(exception.find("value")->as_string(), "bad \"quote\" in file.bin\n\x01");
}

TEST_F(CrashHandlerTest, NothingIsSpooledWithoutAClient) {
  // The child never starts a client, so no spool folder is made even in the shared state folder.
  const int status = run_in_child([] { ::raise(SIGSEGV); });
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(state_.path() / "crash-spool"));
}

TEST_F(CrashHandlerTest, AnUnansweredSpoolIsKeptForTheNextStart) {
  // SIGBUS is spooled as well.
  crash_child([] { ::raise(SIGBUS); });
  ASSERT_EQ(spooled(state_.path()).size(), 1u);
  // With the service answering 500, the envelope stays in the spool for a later start.
  server_.set_status(500);
  {
    auto guard = start_client(loopback_settings(server_.dsn()), state_.path());
    flush_telemetry();
  }
  EXPECT_EQ(spooled(state_.path()).size(), 1u);
  // Nothing listens at all: kept too, and the client closes at once.
  const auto start = std::chrono::steady_clock::now();
  { auto guard = start_client(loopback_settings("http://k@127.0.0.1:1/1"), state_.path()); }
  // Port 1 refuses the connection. The envelope is kept, and closing takes less than 2 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(spooled(state_.path()).size(), 1u);
}

// A state folder the spool is the first to need is made private, as the state's own writer
// makes it: it lists the user's documents and folders.
TEST_F(CrashHandlerTest, TheSpoolMakesAMissingStateFolderPrivate) {
  // Both folders are missing at first. prepare_spool_dir creates them, gives the spool path or an
  // error text, and leaves the state folder and the spool both at 0700.
  const fs::path state = state_.path() / "config" / "OrvanTavio";
  const auto spool = prepare_spool_dir(state);
  ASSERT_TRUE(spool) << spool.error();
  EXPECT_EQ(*spool, state / "crash-spool");
  EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(*spool).permissions() & fs::perms::all, fs::perms::owner_all);
}

// 23 spooled files go in, but only kMaxSpooled are posted. With twenty, the oldest three (n 0 to
// 2) are dropped, so the first request is n 3 and the last is n 22. The dropped ones are removed
// too.
TEST_F(CrashHandlerTest, TheSpoolKeepsTheNewestTwenty) {
  const fs::path spool = *prepare_spool_dir(state_.path());
  for (int i = 0; i < 23; ++i) {
    char name[64];
    // Zero-padded to 13 digits, so name order matches the counter order.
    std::snprintf(name, sizeof name, "%013d-1.envelope", 1000 + i);
    std::FILE* file = std::fopen((spool / name).c_str(), "w");
    // A minimal envelope: an empty header, an item header of type event, and a payload that
    // carries its index n.
    std::fprintf(file, "{}\n{\"type\":\"event\"}\n{\"n\":%d}\n", i);
    std::fclose(file);
  }
  {
    auto guard = start_client(loopback_settings(server_.dsn()), state_.path());
    flush_telemetry();
  }
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), kMaxSpooled);
  EXPECT_NE(requests.front().body.find("{\"n\":3}"), std::string::npos);
  EXPECT_NE(requests.back().body.find("{\"n\":22}"), std::string::npos);
  EXPECT_TRUE(spooled(state_.path()).empty());
}

// Checks format_iso_millis against the library's formatter for several millisecond values, a
// negative one among them.
TEST(FormatIsoMillis, MatchesTheLibraryFormat) {
  for (std::int64_t millis : {std::int64_t{0}, std::int64_t{951782400000}, std::int64_t{1718448000123},
                              std::int64_t{4102444799999}, std::int64_t{-1}}) {
    char out[32];
    const std::size_t n = format_iso_millis(millis, out);
    // The string is built from `out` and the returned length, so it does not depend on a
    // terminator.
    EXPECT_EQ(std::string(out, n), base::format_iso_utc(static_cast<double>(millis) / 1000.0)) << millis;
  }
}

}  // namespace
}  // namespace tavio::telemetry
