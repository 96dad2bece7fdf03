// The real program on a private X server whose standard output cannot be written: on a full
// device, on a pipe nobody reads, or closed at start together with standard input and error. A
// comment is added and a two-second video export started from the media pane's menu: the
// program runs on, the export is written, and ending the program still asks about the unsaved
// comment, whose answer keeps it. Started with its standard streams closed, the program puts
// /dev/null in their place before anything else takes their numbers: the column store's lock
// file stays as the store made it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "present/export/export_dialog_state.h"
#include "present/export/export_range.h"
#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {
namespace unwritable_output_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

enum class Output { FullDevice, ClosedPipe, ClosedAtStart };

struct OutputCase {
  const char* name;
  Output output;
  // What standard error says of the first line that could not be written (nothing is kept of
  // a closed standard error).
  const char* said;
  // The exit-time report cannot be written either: on a full device it ends the run with 1,
  // once everything else is done.
  int exit_code;
};

const OutputCase kCases[] = {
    {"full device", Output::FullDevice,
     "[tavio] standard output cannot be written (No space left on device): the lines for it are dropped\n", 1},
    {"closed pipe", Output::ClosedPipe,
     "[tavio] standard output cannot be written (Broken pipe): the lines for it are dropped\n", 0},
    {"closed at start", Output::ClosedAtStart, nullptr, 0},
};

constexpr const char* kCommented = "\ncomments: 11\n";
constexpr const char* kQuestion = "^Save changes before closing\\?$";

// The column store's lock files of the running instances in the temporary folder `temp`.
std::vector<fs::path> colstore_owner_locks(const fs::path& temp) {
  std::vector<fs::path> locks;
  std::error_code ec;
  const fs::path root = temp / ("OrvanTavioEngine-" + std::to_string(::getuid())) / "colstore";
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (fs::exists(entry.path() / "owner.lock")) locks.push_back(entry.path() / "owner.lock");
  }
  return locks;
}

// What the process's descriptor `fd` is open on.
std::string descriptor_target(pid_t pid, int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec).string();
}

// The export dialog's range line, "{start} — duration {length} at {rate} fps ({n} frames)"; empty
// while it is not drawn.
std::string range_line(const testing::ReportedWindow& shown) {
  for (const std::string& name : shown.drawn_starting("pane:")) {
    if (name.find(" \u2014 duration ") != std::string::npos) return name;
  }
  return {};
}

// The frames the range line counts; none when it shows no count.
std::optional<long> frames_of(const std::string& line) {
  const std::size_t open = line.rfind('(');
  if (open == std::string::npos || line.find(" frames)", open) == std::string::npos) return std::nullopt;
  return std::strtol(line.c_str() + open + 1, nullptr, 10);
}

// The clock two seconds after the range's start, which the line begins with (after "pane:"), read
// and written as the dialog reads and writes its times.
std::string two_seconds_after_start(const std::string& line) {
  const std::size_t end = line.find(" \u2014 ");
  if (!line.starts_with("pane:") || end == std::string::npos) return {};
  const std::optional<double> start = present::parse_clock_entry(std::nullopt, line.substr(5, end - 5), 0);
  return start ? present::format_dialog_time(std::nullopt, *start + 2) : std::string();
}

// Starts the program with its standard output as the case has it. The test's own ends of a
// pipe or device are closed once the program holds its copy.
class OutputLaunch {
 public:
  explicit OutputLaunch(Output output) : output_(output) {
    if (output == Output::FullDevice) fd_ = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (output == Output::ClosedPipe) {
      int ends[2];
      if (::pipe2(ends, O_CLOEXEC) == 0) {
        ::close(ends[0]);  // nobody will ever read
        fd_ = ends[1];
      }
    }
  }
  ~OutputLaunch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OutputLaunch(const OutputLaunch&) = delete;
  OutputLaunch& operator=(const OutputLaunch&) = delete;

  bool ready() const { return output_ == Output::ClosedAtStart || fd_ >= 0; }
  testing::SampleProgram::Launch launch() const {
    return [this](const std::vector<std::string>& args, const fs::path& scratch, std::vector<std::string> env) {
      if (output_ == Output::ClosedAtStart) {
        return testing::start_tavio_without_standard_streams(args, scratch, std::move(env));
      }
      return testing::start_tavio(args, scratch, std::move(env), fd_);
    };
  }

 private:
  Output output_;
  int fd_ = -1;
};

TEST(UnwritableOutputProgramTest, AnEditAndAnExportOutliveTheOutputAndTheQuestionIsAsked) {
  const std::string display = platform::testing::start_xvfb();
  ASSERT_FALSE(display.empty());
  for (const OutputCase& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::SampleProgram program("tavio-unwritable-output");
    // The stand-in for zenity answers the export's save dialog with a file in the scratch
    // folder; nothing else is asked of it.
    const fs::path exported = program.dir() / "exported.mp4";
    const fs::path bin = program.dir() / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "zenity") << "#!/bin/sh\n"
                                     "if [ \"$1\" = --file-selection ]; then echo '"
                                  << exported.string() << "'; exit 0; fi\nexit 1\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const fs::path temp = program.dir() / "tmp";
    fs::create_directories(temp);

    OutputLaunch output(c.output);
    ASSERT_TRUE(output.ready());
    const std::string search = "PATH=" + bin.string() + (path != nullptr ? ":" + std::string(path) : "");
    ASSERT_TRUE(program.start(display, {"TMPDIR=" + temp.string(), search}, 600, {}, {}, output.launch()))
        << program.errors();
    const std::string window = program.document_window();
    const pid_t pid = program.pid();
    auto shown = [&] { return program.shown(window); };

    if (c.output == Output::ClosedAtStart) {
      for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(descriptor_target(pid, fd), "/dev/null") << "descriptor " << fd;
    }

    ASSERT_TRUE(program.add_comment("Written with nobody reading")) << program.errors();
    ASSERT_TRUE(testing::wait_until([] { return !testing::windows_named("\\(edited\\)").empty(); }, 30s))
        << program.errors();

    // Export this video… from the media pane's menu, and the dialog's Export… button: the save
    // dialog's answer queues the job, which puts the exports toggle in the transport row.
    ASSERT_TRUE(testing::click_path_until(
        program.controls(), window, {"pane:export", "pane:export:Export this video\u2026"},
        [&] { return shown().drawn("pane:Export\u2026"); }))
        << program.errors();
    // Two seconds of it are enough: what matters is that the job runs to its end and says so.
    const std::string end = two_seconds_after_start(range_line(shown()));
    ASSERT_FALSE(end.empty()) << range_line(shown());
    const auto short_range = [&] {
      const long frames = frames_of(range_line(shown())).value_or(0);
      return frames > 0 && frames <= 120;
    };
    ASSERT_TRUE(testing::repeat_until(
        [&] {
          if (!testing::click_control_until(program.controls(), window, "pane:export-end",
                                            [&] { return shown().is_active("pane:export-end"); }, 1, 10s)) {
            return;
          }
          // End and Backspace rather than Ctrl+A, which on a loaded machine was seen to leave the
          // old text in place, so that the new one landed inside it.
          testing::type_into(window, "End");
          for (int i = 0; i < 12; ++i) testing::type_into(window, "BackSpace");
          testing::type_text(window, end);
        },
        short_range, 10s, 90s))
        << range_line(shown());
    ASSERT_TRUE(testing::click_control_until(
        program.controls(), window, "pane:Export\u2026", [&] { return shown().drawn("exports-toggle"); }, 1, 60s, 10s))
        << program.errors();
    ASSERT_FALSE(program.ended()) << program.errors();

    // The job runs to its end: the video takes its name once it is whole.
    ASSERT_TRUE(testing::wait_until([&] { return fs::exists(exported) || program.ended(); }, 400s, 500ms))
        << program.errors();
    ASSERT_FALSE(program.ended()) << program.errors();
    EXPECT_GT(fs::file_size(exported), 0u);

    if (c.output == Output::ClosedAtStart) {
      // The export's lines went to /dev/null, never into the lock file.
      const std::vector<fs::path> locks = colstore_owner_locks(temp);
      ASSERT_EQ(locks.size(), 1u);
      EXPECT_EQ(fs::file_size(locks.front()), 0u) << testing::read_text_file(locks.front());
      for (int fd = 0; fd <= 2; ++fd) EXPECT_EQ(descriptor_target(pid, fd), "/dev/null") << "descriptor " << fd;
    }

    // Quitting asks about the unsaved comment; Return takes the box's first answer, which saves.
    std::vector<std::string> question;
    ASSERT_TRUE(testing::type_until(
        window, "ctrl+q", [&] { return !(question = testing::windows_named(kQuestion)).empty() || program.ended(); },
        10s, 60s))
        << program.errors();
    ASSERT_FALSE(question.empty()) << "the program ended without asking\n" << program.errors();
    ASSERT_TRUE(testing::type_until(question.front(), "Return", [&] { return program.ended(); }, 10s, 60s))
        << program.errors();
    const testing::ProgramRun run = program.wait_for_end();
    EXPECT_EQ(run.signal, 0) << run.err;
    EXPECT_EQ(run.code, c.exit_code) << run.err;
    if (c.said != nullptr) {
      EXPECT_EQ(testing::count_of(run.err, c.said), 1u) << run.err;
    }
    const std::string saved = program.dump();
    EXPECT_NE(saved.find(kCommented), std::string::npos) << saved;
  }
}

}  // namespace unwritable_output_program_test
}  // namespace
}  // namespace tavio
