/*
 * Tests the update check: reading the simulation variable, finding the package that owns the
 * executable and the repository feed from `apt-cache policy` output, comparing installed against
 * candidate versions, and the boxes and printed lines an update request produces.
 * FakePackageManager answers commands from its table and records each one. Only `dpkg
 * --compare-versions` runs for real, so version ordering comes from the system's dpkg. Request
 * tests use ScriptedDialogs, or HeldBoxes to keep a box open, and poll the check's running flag
 * until it ends. Stdout and stderr are caught with gtest's internal capture so that whole printed
 * lines can be compared.
 */
#include "tavio/platform/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <map>
#include <thread>

#include "tavio/platform/tests/support/held_boxes.h"

namespace tavio::platform {
namespace {

using namespace std::chrono_literals;
using testing::HeldBoxes;

// A package manager that answers from a table (keyed by the command's words joined by
// blanks) and records what was run; `dpkg --compare-versions` runs the real one.
struct FakePackageManager {
  // A command missing from this table gives an error result naming argv[0], as when the program
  // cannot be started, rather than a nonzero exit status.
  std::map<std::string, base::Result<ProcessOutput>> answers;
  // Every command run, in order, joined the same way as the keys, including the real dpkg
  // comparisons.
  std::vector<std::string> asked;

  // The run function captures `this`, so the fake must outlive the queries; a copy of the queries
  // still records into the same fake.
  PackageQueries queries() {
    PackageQueries q;
    q.executable = "/usr/bin/tavio";
    q.run = [this](const std::vector<std::string>& argv) -> base::Result<ProcessOutput> {
      std::string key;
      // Words are joined by single blanks: {"apt-cache", "policy", "tavio"} becomes the key
      // "apt-cache policy tavio".
      for (const auto& word : argv) key += (key.empty() ? "" : " ") + word;
      asked.push_back(key);
      // Passed to the real dpkg, so orderings such as 3.0.0~alpha4-1 before 3.0.0-1 come from the
      // system, which must have dpkg installed.
      if (argv.size() > 1 && argv[0] == "dpkg" && argv[1] == "--compare-versions") return run_process(argv);
      const auto it = answers.find(key);
      // This text is what AFailingStepNamesItselfInTheDetail expects to see for a package with no
      // entry.
      if (it == answers.end()) return base::make_error("run " + argv[0] + ": No such file or directory");
      return it->second;
    };
    return q;
  }
};

// Builds a process result from exit code, stdout and stderr; stderr defaults to empty.
ProcessOutput output(int code, std::string out, std::string err = "") { return ProcessOutput{code, std::move(out), std::move(err)}; }

// Builds `apt-cache policy` text; the installed version is always the *** entry at priority 100
// from the dpkg status file. With `repository`, a candidate entry at priority 500 with its source
// line comes first. For example, policy("1", "2", false) lists only "*** 1 100".
std::string policy(const std::string& installed, const std::string& candidate, bool repository) {
  std::string text = "tavio:\n  Installed: " + installed + "\n  Candidate: " + candidate + "\n  Version table:\n";
  if (repository) text += "     " + candidate + " 500\n        500 https://deb.example.org/debian bookworm/main amd64 Packages\n";
  text += " *** " + installed + " 100\n        100 /var/lib/dpkg/status\n";
  return text;
}

// The value is trimmed but its words must match exactly: " feed:available " is announced as given
// yet read as Feed/Available. "FEED" is rejected with a warning on stderr, and an unset variable
// gives no simulation.
TEST(UpdateSimulation, TrimmedExactWords) {
  Announcements lines;
  const auto available = read_update_simulation(" feed:available ", lines);
  EXPECT_EQ(lines, Announcements{"updates: SIMULATING state from ORVAN_TAVIO_UPDATE_SIM= feed:available "});
  ASSERT_TRUE(available);
  EXPECT_EQ(available->kind, UpdateSimulation::Kind::Feed);
  EXPECT_EQ(available->outcome, UpdateOutcome::Available);
  const struct {
    const char* value;
    UpdateSimulation::Kind kind;
    UpdateOutcome outcome;
  } cases[] = {{"feed", UpdateSimulation::Kind::Feed, UpdateOutcome::UpToDate},
               {"feed:none", UpdateSimulation::Kind::Feed, UpdateOutcome::UpToDate},
               {"feed:required", UpdateSimulation::Kind::Feed, UpdateOutcome::Required},
               {"feed:unknown", UpdateSimulation::Kind::Feed, UpdateOutcome::Undetermined},
               {"feed:error", UpdateSimulation::Kind::Feed, UpdateOutcome::Failed},
               {"unpackaged", UpdateSimulation::Kind::Unpackaged, UpdateOutcome::UpToDate},
               {"no-feed", UpdateSimulation::Kind::NoFeed, UpdateOutcome::UpToDate}};
  for (const auto& c : cases) {
    const auto simulation = read_update_simulation(c.value, lines);
    ASSERT_TRUE(simulation) << c.value;
    EXPECT_EQ(simulation->kind, c.kind) << c.value;
    // The outcome is compared only for Feed kinds; for the others it is not checked.
    if (c.kind == UpdateSimulation::Kind::Feed) {
      EXPECT_EQ(simulation->outcome, c.outcome) << c.value;
    }
  }
  // The lines are emptied so that the final check shows that neither the rejected value nor the
  // unset variable adds an announcement.
  lines.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(read_update_simulation("FEED", lines));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] ORVAN_TAVIO_UPDATE_SIM=\"FEED\" is not a state I know; ignoring it. Try: unpackaged, no-feed, "
            "feed, feed:available, feed:required, feed:unknown, feed:error\n");
  EXPECT_FALSE(read_update_simulation(std::nullopt, lines));
  EXPECT_TRUE(lines.empty());
}

// The package is the name before ": " in the dpkg-query answer, and the feed is the source line
// under the candidate's priority 500 entry. With no repository entry, or when apt-cache exits with
// status 100, the result is still UpdateFeedInfo but with no feed; a failing apt-cache is also
// reported on stderr.
TEST(PackageUpdateInfo, ThePackageOfTheExecutableAndTheRepositoryThatOffersIt) {
  FakePackageManager apt;
  Announcements lines;
  apt.answers.emplace("dpkg-query -S /usr/bin/tavio", output(0, "tavio:amd64: /usr/bin/tavio\n"));
  apt.answers.emplace("apt-cache policy tavio:amd64", output(0, policy("3.0.0~alpha4-1", "3.0.0~alpha4-1", true)));
  auto info = read_package_update_info(std::nullopt, apt.queries(), lines);
  ASSERT_TRUE(std::holds_alternative<UpdateFeedInfo>(info));
  EXPECT_EQ(std::get<UpdateFeedInfo>(info).package, "tavio:amd64");
  EXPECT_EQ(std::get<UpdateFeedInfo>(info).feed, "https://deb.example.org/debian bookworm/main amd64 Packages");

  // insert_or_assign is needed here, because emplace would keep the earlier answer.
  apt.answers.insert_or_assign("apt-cache policy tavio:amd64", output(0, policy("3.0.0~alpha4-1", "3.0.0~alpha4-1", false)));
  EXPECT_FALSE(std::get<UpdateFeedInfo>(read_package_update_info(std::nullopt, apt.queries(), lines)).feed);

  apt.answers.insert_or_assign("apt-cache policy tavio:amd64", output(100, "", "E: broken lists"));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(std::get<UpdateFeedInfo>(read_package_update_info(std::nullopt, apt.queries(), lines)).feed);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] could not read the update feed for this package (exit status 100); treating it as having none\n");
}

// dpkg-query exiting with status 1 ("no path found") means not packaged and is announced. Exiting
// with status 2 means the identity is unreadable and is warned about on stderr.
TEST(PackageUpdateInfo, NotPackagedOrUnreadable) {
  FakePackageManager apt;
  apt.answers.emplace("dpkg-query -S /usr/bin/tavio", output(1, "", "dpkg-query: no path found matching pattern"));
  Announcements lines;
  auto info = read_package_update_info(std::nullopt, apt.queries(), lines);
  EXPECT_EQ(lines, Announcements{"updates: no package identity (unpackaged build)"});
  EXPECT_EQ(std::get<NotUpdatable>(info), NotUpdatable::NotPackaged);

  apt.answers.insert_or_assign("dpkg-query -S /usr/bin/tavio", output(2, ""));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(std::get<NotUpdatable>(read_package_update_info(std::nullopt, apt.queries(), lines)), NotUpdatable::IdentityUnreadable);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] could not read this process's package identity (exit status 2); updates are broken rather than "
            "inapplicable\n");
}

// The glob characters [, ] and * reach dpkg-query escaped with backslashes, so the path is matched
// as written.
TEST(PackageUpdateInfo, TheExecutablesPathIsMatchedLiterally) {
  FakePackageManager apt;
  PackageQueries queries = apt.queries();
  queries.executable = "/opt/tavio[1]*/bin/tavio";
  Announcements lines;
  read_package_update_info(std::nullopt, queries, lines);
  // The table is empty, so the lookup fails, but the first command is still recorded.
  ASSERT_FALSE(apt.asked.empty());
  EXPECT_EQ(apt.asked[0], "dpkg-query -S /opt/tavio\\[1\\]\\*/bin/tavio");
}

// A newer candidate gives Available, an equal or older one gives UpToDate, and a candidate of
// "(none)" or empty output gives Undetermined; none of these carries a detail.
TEST(CheckForUpdate, InstalledAgainstCandidate) {
  FakePackageManager apt;
  const struct {
    std::string policy_text;
    UpdateOutcome outcome;
  } cases[] = {
      {policy("3.0.0~alpha4-1", "3.0.0~alpha5-1", true), UpdateOutcome::Available},
      {policy("3.0.0~alpha4-1", "3.0.0-1", true), UpdateOutcome::Available},
      {policy("3.0.0-1", "3.0.0-1", true), UpdateOutcome::UpToDate},
      {policy("3.0.0-2", "3.0.0-1", true), UpdateOutcome::UpToDate},
      {policy("3.0.0-1", "(none)", false), UpdateOutcome::Undetermined},
      {"", UpdateOutcome::Undetermined},
  };
  for (const auto& c : cases) {
    // The key has no architecture suffix, because check_for_update is given the bare package name
    // "tavio".
    apt.answers.insert_or_assign("apt-cache policy tavio", output(0, c.policy_text));
    const UpdateResult result = check_for_update("tavio", apt.queries());
    EXPECT_EQ(result.outcome, c.outcome) << c.policy_text;
    EXPECT_FALSE(result.detail);
  }
}

// From stderr "W: first\nE: Could not open lock file\n\n", only the E: line reaches the detail,
// followed by the exit status.
TEST(CheckForUpdate, AFailingStepNamesItselfInTheDetail) {
  FakePackageManager apt;
  apt.answers.emplace("apt-cache policy tavio", output(100, "", "W: first\nE: Could not open lock file\n\n"));
  UpdateResult result = check_for_update("tavio", apt.queries());
  EXPECT_EQ(result.outcome, UpdateOutcome::Failed);
  EXPECT_EQ(result.detail, "apt-cache policy failed: E: Could not open lock file (exit status 100)");
  // "other" has no table entry, so the fake's error text appears, marked "(not started)" instead
  // of an exit status.
  result = check_for_update("other", apt.queries());
  EXPECT_EQ(result.detail, "apt-cache policy failed: run apt-cache: No such file or directory (not started)");
}

// Waits until the check of `status` has ended, its box closed (five seconds at most).
bool wait_until_idle(const UpdateStatus& status) {
  // 500 tries of 10 ms give the five-second bound; the flag is an atomic because the check runs on
  // another thread.
  for (int i = 0; i < 500 && status.info->check->running.load(); ++i) std::this_thread::sleep_for(10ms);
  return !status.info->check->running.load();
}

// Hands the simulation value straight to read_update_status, with no environment variable
// involved.
UpdateStatus simulated_status(const char* value) { return read_update_status(std::string(value)); }

// The variable is set only around the construction of PendingUpdateStatus, so the test relies on
// the value being read then. take() is polled for up to five seconds; it yields the status once
// and nothing afterwards.
TEST(UpdateStatusRead, AnnouncesItsLinesAndIsReadOffTheCallingThread) {
  ::setenv("ORVAN_TAVIO_UPDATE_SIM", "no-feed", 1);
  PendingUpdateStatus pending;
  ::unsetenv("ORVAN_TAVIO_UPDATE_SIM");
  std::optional<UpdateStatus> status;
  for (int i = 0; i < 500 && !status; ++i) {
    status = pending.take();
    if (!status) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(status);
  EXPECT_FALSE(pending.take());
  EXPECT_EQ(status->announcements,
            (Announcements{"updates: SIMULATING state from ORVAN_TAVIO_UPDATE_SIM=no-feed", status->status_text}));
  ::testing::internal::CaptureStdout();
  print_announcements(status->announcements);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "updates: SIMULATING state from ORVAN_TAVIO_UPDATE_SIM=no-feed\n" + status->status_text + "\n");
  // print_announcements empties the list once it has printed it.
  EXPECT_TRUE(status->announcements.empty());
}

TEST(UpdateStatusRead, ForeignTextInItsLinesReachesTheTerminalEscaped) {
  Announcements lines{"updates: packaged, feed https://deb.example.org/\x1b[2J\xc2\x9b" "31m\xff \u2014 ok"};
  ::testing::internal::CaptureStdout();
  print_announcements(lines);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "updates: packaged, feed https://deb.example.org/\\x1b[2J\\u009b31m\\xff \u2014 ok\n");
}

// The outcome box is the check thread's: while it is open the requesting thread goes on, and a
// second request is refused.
TEST(UpdateRequest, AnAvailableUpdateAsksAndAnsweringYesShowsTheStatusWithoutAnUpdatePage) {
  ASSERT_FALSE(update_page_url());  // this build names no update host
  UpdateStatus status = simulated_status("feed:available");
  EXPECT_EQ(status.help_label, "Check for Updates\u2026");
  EXPECT_EQ(status.status_text, "updates: packaged, feed a package repository (simulated)");
  // HeldBoxes answers Yes but keeps each box open until release(), so the second request arrives
  // while the first check is still running.
  auto boxes = std::make_shared<HeldBoxes>(std::vector<ScriptedDialogs::Answer>{MessageAnswer::Yes});
  ::testing::internal::CaptureStdout();
  request_update_check(status, boxes);
  ASSERT_TRUE(boxes->wait_asked(1));
  // A second request while the first outcome is not closed yet opens nothing.
  request_update_check(status, boxes);
  // The refused request leaves the first check running and records no box of its own.
  EXPECT_TRUE(status.info->check->running.load());
  boxes->release();
  ASSERT_TRUE(wait_until_idle(status));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "updates: check says Available \u2014 (simulated)\n"
            "updates: a check is already running; ignoring the second request\n");
  // Two boxes are recorded: the question, and then, after Yes and with no update page, the status
  // text titled "Check for Updates".
  const auto records = boxes->records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].title, "Orvan Tavio");
  EXPECT_EQ(records[0].text,
            "An update is available.\n\nYour package manager will install it automatically in the background. Would "
            "you like to get it now instead?\n\n(simulated)");
  EXPECT_EQ(std::get<MessageBoxRequest>(records[0].request).buttons, MessageButtons::YesNo);
  EXPECT_EQ(std::get<MessageBoxRequest>(records[0].request).owner, nullptr);
  EXPECT_EQ(records[1].title, "Check for Updates");
  EXPECT_EQ(records[1].text, status.status_text);
  // Every box was shown off the test thread.
  for (const std::thread::id thread : boxes->threads()) EXPECT_NE(thread, std::this_thread::get_id());
  // Once the box is closed, the next request starts a check of its own.
  ::testing::internal::CaptureStdout();
  // A new capture is started because GetCapturedStdout ended the previous one.
  request_update_check(status, boxes);
  ASSERT_TRUE(boxes->wait_asked(3));
  ASSERT_TRUE(wait_until_idle(status));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "updates: check says Available \u2014 (simulated)\n");
}

// Each simulated outcome, answered No, shows exactly one box; only the required update is titled
// "Orvan Tavio" and asks a question.
TEST(UpdateRequest, EachOutcomesBox) {
  const struct {
    const char* simulation;
    const char* title;
    MessageIcon icon;
    const char* text;
  } cases[] = {
      {"feed", "Check for Updates", MessageIcon::Information, "Orvan Tavio is up to date.\n\n(simulated)"},
      {"feed:required", "Orvan Tavio", MessageIcon::Question,
       "A required update is available and should be installed now.\n\nWould you like to get it?\n\n(simulated)"},
      {"feed:unknown", "Check for Updates", MessageIcon::Warning,
       "Your package manager could not determine whether an update is available.\n\nThis is not the same as being "
       "up to date \u2014 please try again later.\n\n(simulated)"},
      {"feed:error", "Check for Updates", MessageIcon::Warning,
       "The update check failed.\n\nThis is not the same as being up to date \u2014 check your network connection "
       "and try again.\n\n(simulated)"},
  };
  for (const auto& c : cases) {
    UpdateStatus status = simulated_status(c.simulation);
    auto dialogs = std::make_shared<ScriptedDialogs>(std::vector<ScriptedDialogs::Answer>{MessageAnswer::No});
    ::testing::internal::CaptureStdout();
    request_update_check(status, dialogs);
    ASSERT_TRUE(wait_until_idle(status)) << c.simulation;
    ::testing::internal::GetCapturedStdout();
    const auto records = dialogs->records();
    ASSERT_EQ(records.size(), 1u) << c.simulation;
    EXPECT_EQ(records[0].title, c.title);
    EXPECT_EQ(std::get<MessageBoxRequest>(records[0].request).icon, c.icon);
    EXPECT_EQ(records[0].text, c.text);
  }
}

// Neither state runs a check; the records are read without waiting, so each box is shown before
// request_update_check returns.
TEST(UpdateRequest, NoFeedAndUnpackaged) {
  UpdateStatus no_feed = simulated_status("no-feed");
  EXPECT_EQ(no_feed.help_label, "Update to Latest Version\u2026");
  EXPECT_EQ(no_feed.status_text,
            "updates: packaged with NO feed, so your package manager will never update this copy; this build names no "
            "update page");
  // A ScriptedDialogs with no answers given still records the box it shows.
  auto dialogs = std::make_shared<ScriptedDialogs>();
  request_update_check(no_feed, dialogs);
  ASSERT_EQ(dialogs->records().size(), 1u);
  EXPECT_EQ(dialogs->records()[0].text, no_feed.status_text);

  UpdateStatus unpackaged = simulated_status("unpackaged");
  // An unpackaged build has no info, so there is no check state to run.
  EXPECT_FALSE(unpackaged.info);
  EXPECT_EQ(unpackaged.help_label, "Check for Updates\u2026");
  EXPECT_EQ(unpackaged.status_text,
            "updates: this build is not an installed package, so your package manager does not update it (install it "
            "from a package repository to get updates)");
  auto boxes = std::make_shared<ScriptedDialogs>();
  request_update_check(unpackaged, boxes);
  ASSERT_EQ(boxes->records().size(), 1u);
  EXPECT_EQ(boxes->records()[0].title, "Check for Updates");
  EXPECT_EQ(std::get<MessageBoxRequest>(boxes->records()[0].request).icon, MessageIcon::Information);
  EXPECT_EQ(boxes->records()[0].text, unpackaged.status_text);
}

// The detail has the form "<step> failed: <text> (<status>)".
TEST(UpdateRequest, DescribeStepError) {
  EXPECT_EQ(describe_update_step_error("apt-cache policy", "E: no lists", "exit status 100"),
            "apt-cache policy failed: E: no lists (exit status 100)");
}

}  // namespace
}  // namespace tavio::platform
