// The program's command line, exit codes and standard-output rules, and the "--dump" report of
// the sample race, checked on the built program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tavio/app/tests/support/program_run.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using testing::ProgramRun;

const fs::path kSamples = fs::path(TAVIO_SOURCE_DIR) / "samples";
const fs::path kGolden = fs::path(TAVIO_SOURCE_DIR) / "tavio" / "app" / "tests" / "golden";
const std::regex kVersionLine("Orvan Tavio 3\\.0\\.0-alpha\\.4 \\(build [0-9]+\\)\n");

// Standard error after the crash-report client's line ("[tavio] sentry: on (...)"), which every
// run past the usage-mode step writes first.
std::string after_sentry_line(const std::string& err) {
  const std::string line = "[tavio] sentry: ";
  if (err.rfind(line, 0) != 0) return "(no sentry line) " + err;
  return err.substr(err.find('\n') + 1);
}

class CommandLineProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-cli-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "state");
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The state folder and the column store live in the scratch folder.
  std::vector<std::string> environment(std::vector<std::string> more = {}) const {
    more.push_back("ORVAN_TAVIO_STATE_DIR=" + (dir_ / "state").string());
    more.push_back("TMPDIR=" + (dir_ / "tmp").string());
    return more;
  }
  ProgramRun run(const std::vector<std::string>& args, std::optional<int> stdout_fd = {}) {
    return testing::run_tavio(args, dir_, environment(), stdout_fd);
  }

  fs::path dir_;
};

TEST_F(CommandLineProgramTest, VersionAndBuildNumber) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"},
           {"-V"},
           {"--version", "--dump", (kSamples / "race.tvd3").string()},
           {"--dump", (kSamples / "race.tvd3").string(), "--version"},  // the report runs after the options
           {"a.tvd3", "--secs", "x", "-V", "--scrub-test", "0"},        // words after it are never read
       }) {
    const ProgramRun r = run(args);
    EXPECT_EQ(r.code, 0) << args[0];
    EXPECT_TRUE(std::regex_match(r.out, kVersionLine)) << r.out;
    EXPECT_EQ(after_sentry_line(r.err), "") << args[0];
  }
  const ProgramRun number = run({"--build-number", "--version"});
  EXPECT_EQ(number.code, 0);
  EXPECT_TRUE(std::regex_match(number.out, std::regex("[0-9]+\n"))) << number.out;
  const ProgramRun version = run({"-V"});
  EXPECT_EQ(version.out, "Orvan Tavio 3.0.0-alpha.4 (build " + number.out.substr(0, number.out.size() - 1) + ")\n");
}

TEST_F(CommandLineProgramTest, SetUsageRewritesTheStoredModeAlone) {
  const fs::path state = dir_ / "state" / "state.json";
  const ProgramRun dev = run({"--set-usage", "dev", "--scrub-test", "0", "60", "0", "30", "--version"});
  EXPECT_EQ(dev.code, 0) << dev.err;
  EXPECT_EQ(dev.out, "usage reporting: development (" + state.string() + ")\n");
  EXPECT_EQ(dev.err, "");
  EXPECT_NE(testing::read_text_file(state).find("\"usage_reporting\": \"development\""), std::string::npos)
      << testing::read_text_file(state);

  const ProgramRun off = run({"--open", "x", "--set-usage", "OFF"});
  EXPECT_EQ(off.code, 0);
  EXPECT_EQ(off.out, "usage reporting: off (" + state.string() + ")\n");

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--set-usage", "maybe"}, {"--version", "--set-usage"}}) {
    const ProgramRun bad = run(args);
    EXPECT_EQ(bad.code, 2) << args[1];
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "usage: --set-usage <auto|dev|off>\n");
  }
  EXPECT_NE(testing::read_text_file(state).find("\"usage_reporting\": \"off\""), std::string::npos);

  // Without any state folder the mode is still named, with where it could not go.
  const ProgramRun nowhere = testing::run_tavio(
      {"--set-usage", "auto"}, dir_, {"ORVAN_TAVIO_STATE_DIR", "HOME", "XDG_CONFIG_HOME", "TMPDIR=" + (dir_ / "tmp").string()});
  EXPECT_EQ(nowhere.code, 0);
  EXPECT_EQ(nowhere.out, "usage reporting: auto (no state directory on this platform — not persisted)\n");
}

TEST_F(CommandLineProgramTest, ScrubTestNeedsFourNumbersAndAPositiveRate) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--scrub-test", "0", "60", "0", "30"},
           {"--scrub-test", "0", "60", "2"},
           {"--scrub-test", "0", "60", "fast", "30", "--version"},
       }) {
    const ProgramRun r = run(args);
    EXPECT_EQ(r.code, 2) << args.size();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(after_sentry_line(r.err), "usage: --scrub-test <from> <to> <hz> <secs> (all numeric, hz>0)\n");
  }
}

// The document named on the command line (none of which exists) shows in the log of the failed
// open; none shows when no path was taken.
std::string named_document(const std::string& err) {
  const std::regex line("\\[tavio\\] open failed: read (.*): No such file or directory\n");
  std::smatch m;
  return std::regex_search(err, m, line) ? m[1].str() : "";
}

TEST_F(CommandLineProgramTest, PathsStartTimesAndHeadlessRuns) {
  const struct {
    std::vector<std::string> args;
    std::string document;
  } cases[] = {
      // The last bare path or --open wins; an unknown "--" word takes no value.
      {{"a.tvd3", "--open", "b.tvd3", "c.tvd3", "--later", "d.tvd3"}, "d.tvd3"},
      // Values are taken whatever they look like; --open as the last word leaves none.
      {{"--open", "--offscreen", "x.tvd3", "--open"}, ""},
      // Both forms of a start time, and a word that is neither, take their value: "-x" is a path.
      {{"--start", "2024-06-15T10:00:00Z", "--start", "1718445600", "--start", "yesterday", "-x"}, "-x"},
  };
  for (const auto& c : cases) {
    // The run ends once the open failed.
    std::vector<std::string> args = {"--offscreen", "--secs", "0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramRun r = run(args);
    EXPECT_EQ(r.code, 0) << c.args[0] << r.err;
    EXPECT_EQ(named_document(r.err), c.document) << c.args[0] << "\n" << r.err;
    EXPECT_EQ(r.out.rfind("== tavio stats ==\n", 0), 0u) << r.out;
  }
}

// Standard error holds nothing but the document load's own log lines.
bool only_log_lines(const std::string& err) { return std::regex_match(err, std::regex("(\\[tavio\\] [^\n]*\n)*")); }

TEST_F(CommandLineProgramTest, AClosedReaderEndsQuietlyWithZero) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--build-number"}, {"--dump", (kSamples / "race.tvd3").string()}}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);  // nobody will ever read
    const ProgramRun r = run(args, fds[1]);
    ::close(fds[1]);
    EXPECT_EQ(r.code, 0) << args[0];
    EXPECT_TRUE(only_log_lines(r.err)) << args[0] << "\n" << r.err;
    if (args[0] != "--dump") {
      EXPECT_EQ(after_sentry_line(r.err), "") << args[0];
    }
  }
  // The same through shell pipelines whose reader stops at once.
  for (const std::string& words : {std::string("--version"), "--dump " + (kSamples / "race.tvd3").string()}) {
    const std::string command = "env TMPDIR=" + (dir_ / "tmp").string() + " ORVAN_TAVIO_STATE_DIR=" +
                                (dir_ / "state").string() + " " + testing::tavio_executable().string() + " " + words +
                                " 2>" + (dir_ / "pipe-err").string() + " | head -c0; exit ${PIPESTATUS[0]}";
    const int status = std::system(("bash -c '" + command + "'").c_str());
    EXPECT_TRUE(WIFEXITED(status)) << words;
    EXPECT_EQ(WEXITSTATUS(status), 0) << words;
    const std::string err = testing::read_text_file(dir_ / "pipe-err");
    EXPECT_TRUE(only_log_lines(err)) << words << "\n" << err;
    if (words == "--version") {
      EXPECT_EQ(after_sentry_line(err), "");
    }
  }
}

// The modes whose whole job is their output fail when it cannot be written: a full device ends
// each with 1 and the reason, after whatever the run logged before it.
TEST_F(CommandLineProgramTest, OtherWriteErrorsEndWithOne) {
  const std::string failed = "error: failed writing to stdout: No space left on device\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"--build-number"}, {"--dump", (kSamples / "race.tvd3").string()}, {"--set-usage", "off"}}) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    const ProgramRun r = run(args, full);
    ::close(full);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_TRUE(r.err.ends_with(failed)) << args[0] << "\n" << r.err;
    EXPECT_TRUE(only_log_lines(r.err.substr(0, r.err.size() - failed.size()))) << args[0] << "\n" << r.err;
    // Nothing but the crash-report client's line comes before the version lines; the usage
    // setting runs before that client starts.
    if (args[0] == "--version" || args[0] == "--build-number") EXPECT_EQ(after_sentry_line(r.err), failed);
    if (args[0] == "--set-usage") EXPECT_EQ(r.err, failed);
  }
}

TEST_F(CommandLineProgramTest, DumpOfTheSampleRace) {
  for (const char* name : {"race.tvd3", "race.tvd2"}) {
    const ProgramRun r = run({"--dump", (kSamples / name).string()});
    EXPECT_EQ(r.code, 0) << name;
    EXPECT_TRUE(only_log_lines(r.err)) << r.err;
    const std::string golden = testing::read_text_file(kGolden / (std::string(name) + ".txt"));
    ASSERT_FALSE(golden.empty()) << name;
    EXPECT_EQ(r.out, golden) << name;
    // What the sample is made to show: 20 legs of which 12 are listed, 10 comments of which 8
    // are, a photo shown for ten seconds, a 360-degree clip and one missing file.
    EXPECT_NE(r.out.find("legs: 20 ("), std::string::npos);
    EXPECT_NE(r.out.find("  … 8 more\nmaneuvers: "), std::string::npos);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("\ncomments: 10\n(  [^\n]*\n){8}coverage bands: ")));
    EXPECT_NE(r.out.find("1718448780.0..1718448790.0 s  IMG_0815.JPG  projection=flat\n"), std::string::npos);
    EXPECT_NE(r.out.find(" s  VID_360_0007.MP4  projection=equirectangular\n"), std::string::npos);
    EXPECT_NE(r.out.find("unresolved media (1):\n"), std::string::npos);
    // The report removes this process's column-store folder; only the store's shared lock stays.
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "tmp")) {
      EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "init.lock") << entry.path();
    }
  }
}

TEST_F(CommandLineProgramTest, TheExitReportOfARunThatShowedThe360ClipListsItsView) {
  // The sample opens with the onboard camera beside the 360-degree group; the run starts inside
  // the 360-degree clip and ends by itself.
  const ProgramRun r =
      run({"--offscreen", "--secs", "3", "--start", "1718448780", (kSamples / "race.tvd3").string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\nwindow 1 of 1: redraws=[0-9]+ \\(2 leaves\\)\n"
                                                  "  leaf#[0-9]+ 360 view: yaw=0\\.0° pitch=0\\.0° fov=90\\.0° "
                                                  "horizon=[^\n]+\n"
                                                  "  overlay drags: 0\n")))
      << r.out;
}

TEST_F(CommandLineProgramTest, AnUnreadableDocumentPrintsOnlyTheError) {
  fs::create_directories(dir_ / "docs");
  {
    std::ofstream(dir_ / "docs" / "broken.tvd3") << "not a zip archive";
    std::ofstream(dir_ / "docs" / "broken.tvd2") << "{\"boats\": [";
  }
  for (const fs::path& path : {dir_ / "docs" / "missing.tvd3", dir_ / "docs" / "broken.tvd3",
                               dir_ / "docs" / "broken.tvd2", dir_ / "docs"}) {
    const ProgramRun r = run({"--dump", path.string()});
    EXPECT_EQ(r.code, 1) << path;
    EXPECT_EQ(r.out, "") << path;
    EXPECT_TRUE(std::regex_match(after_sentry_line(r.err), std::regex("error: [^\n]+\n"))) << r.err;
  }
}

// A boat named with the one-character CSI (U+009B) is printed escaped, as ESC is: the report
// cannot clear or retitle the terminal it is read on.
TEST_F(CommandLineProgramTest, DumpEscapesC1ControlsOfDocumentTexts) {
  fs::create_directories(dir_ / "docs");
  const fs::path path = dir_ / "docs" / "c1.tvd2";
  std::ofstream(path) << R"({"version":"3","mainBoatKey":"K","boats":[{"key":"K","name":"Fjord\u009b2J\u009d0;x Runner"}]})";
  const ProgramRun r = run({"--dump", path.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("\n  * Fjord\\u009b2J\\u009d0;x Runner \u2014 "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("\xc2\x9b"), std::string::npos);
  EXPECT_EQ(r.out.find("\xc2\x9d"), std::string::npos);
}

// Without a display (and not headless) no window could ever be seen: the run stops at once
// with the start-up error, whatever the document, instead of running invisibly.
TEST_F(CommandLineProgramTest, WithoutADisplayTheRunStopsAtOnce) {
  fs::create_directories(dir_ / "run");
  fs::permissions(dir_ / "run", fs::perms::owner_all, fs::perm_options::replace);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {(kSamples / "race.tvd3").string()}, {}, {"--secs", "30"}}) {
    const auto started = std::chrono::steady_clock::now();
    const ProgramRun r = testing::run_tavio(
        args, dir_, environment({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "ORVAN_TAVIO_USAGE=off",
                                 "XDG_RUNTIME_DIR=" + (dir_ / "run").string()}));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("create window: no display\n"), std::string::npos) << r.err;
    // It stops on its own (in well under a second on a quiet machine), long before the 30 s run
    // would end: the bound tells stopping from running on, with room for a loaded machine.
    EXPECT_LT(took, std::chrono::seconds(15)) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace tavio
