// Every file dialog of the program shown by the installed zenity on a private X server, as a
// user meets it: the dialog opens, Escape closes it and the picker answers as cancelled (no
// error box, nothing logged); a path typed into the save dialog comes back as the chosen file.
// Each picker runs in a child job, so a dialog that hangs cannot hold the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/commands/file_pickers.h"
#include "tavio/app/import/media_pickers.h"
#include "tavio/platform/dialogs.h"
#include "tavio/platform/tests/support/child_job.h"
#include "tavio/platform/tests/support/x_windows.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Paths = std::vector<fs::path>;

Paths as_paths(const std::optional<fs::path>& path) { return path ? Paths{*path} : Paths{}; }

struct DialogCase {
  const char* name;
  std::function<Paths(platform::Dialogs&)> pick;
};

// The pickers behind File ▸ Open…, Save, Save As…, the export dialog's video, clips and photo
// exports, and the media window's Add Media…, Add Folder… and Locate….
const std::vector<DialogCase>& dialog_cases() {
  static const std::vector<DialogCase> cases = {
      {"Open", [](platform::Dialogs& d) { return as_paths(pick_document_to_open(d, nullptr)); }},
      {"Save", [](platform::Dialogs& d) { return as_paths(pick_save_path(d, nullptr, "race.tvd3", SaveKind::Document)); }},
      {"Save As",
       [](platform::Dialogs& d) { return as_paths(pick_save_path(d, nullptr, "race copy.tvd3", SaveKind::Document)); }},
      {"Export video",
       [](platform::Dialogs& d) {
         return as_paths(pick_save_path(d, nullptr, "Onboard camera export.mp4", SaveKind::Video));
       }},
      {"Export clips", [](platform::Dialogs& d) { return as_paths(pick_folder(d, nullptr)); }},
      {"Export photo",
       [](platform::Dialogs& d) {
         return as_paths(pick_save_path(d, nullptr, "IMG_0815 2024-06-15 13-45-00.jpg", SaveKind::Image));
       }},
      {"Add Media", [](platform::Dialogs& d) { return pick_media_files(d, nullptr); }},
      {"Add Folder", [](platform::Dialogs& d) { return as_paths(pick_folder(d, nullptr)); }},
      {"Locate",
       [](platform::Dialogs& d) {
         return pick_replacement_file(d, nullptr, "/media/sailing/2024-06-15/GX020042.MP4", false);
       }},
  };
  return cases;
}

class RealFileDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-real-file-dialogs-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The server has no X core fonts: a box about a failed dialog could only be zenity's, which
    // the keys below close too, so a failure never leaves the test waiting.
    server_ = std::make_unique<platform::testing::PrivateXvfb>(std::vector<std::string>{"-fp", "built-ins"});
    ASSERT_FALSE(server_->display().empty());
    ::setenv("DISPLAY", server_->display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    // zenity starts in the scratch folder's home: no recent files or bookmarks of this machine.
    ::setenv("HOME", dir_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the picker in a child job, waits for zenity's window, presses the keys (after
  // typing `text`, when given; then `confirm_keys` in zenity's question about replacing the file,
  // when given) and gives the picker's answer and what was logged meanwhile. A dialog that never
  // comes or never closes ends within a bound, zenity killed with it.
  std::pair<Paths, std::string> answer(const DialogCase& c, const std::vector<std::string>& keys,
                                       const std::string& text = {},
                                       const std::vector<std::string>& confirm_keys = {}) {
    // The paths come back each ended by a NUL, the one byte no path holds.
    platform::testing::ChildJob picker([&c] {
      auto dialogs = platform::make_system_dialogs();
      std::string paths;
      for (const fs::path& path : c.pick(*dialogs)) paths += path.string() + '\0';
      return paths;
    });
    std::vector<std::string> windows;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while ((windows = platform::testing::windows_of_class("zenity")).empty() &&
           std::chrono::steady_clock::now() < end && picker.running()) {
      std::this_thread::sleep_for(100ms);
    }
    if (windows.empty()) {
      ADD_FAILURE() << c.name << ": no zenity window";
    } else {
      // A file chooser, not a box saying it could not be shown.
      const std::vector<std::string> arguments = platform::testing::window_process_arguments(windows.front());
      EXPECT_FALSE(arguments.empty()) << c.name;
      if (!arguments.empty()) {
        EXPECT_EQ(arguments.front(), "--file-selection") << c.name;
      }
      std::this_thread::sleep_for(1s);  // the chooser takes its keys once it has drawn
      if (!text.empty()) {
        platform::testing::press_keys(windows.front(), {"ctrl+a"});
        platform::testing::type_text(text);
      }
      platform::testing::press_keys(windows.front(), keys);
      if (!confirm_keys.empty()) confirm(c, windows.front(), picker, confirm_keys);
    }
    const std::optional<std::string> out = picker.wait(30s);
    EXPECT_TRUE(out.has_value()) << c.name << ": the picker did not end";
    Paths paths;
    if (out) {
      std::istringstream all(*out);
      for (std::string path; std::getline(all, path, '\0');) paths.emplace_back(path);
    }
    return {std::move(paths), picker.said()};
  }

  // Waits for zenity's question beside its chooser `chooser` and presses the keys in it.
  static void confirm(const DialogCase& c, const std::string& chooser, platform::testing::ChildJob& picker,
                      const std::vector<std::string>& keys) {
    std::optional<std::string> question;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!question && std::chrono::steady_clock::now() < end && picker.running()) {
      for (const std::string& window : platform::testing::windows_of_class("zenity")) {
        if (window != chooser) question = window;
      }
      if (!question) std::this_thread::sleep_for(100ms);
    }
    if (!question) {
      ADD_FAILURE() << c.name << ": zenity did not ask about replacing the file";
      return;
    }
    std::this_thread::sleep_for(1s);
    platform::testing::press_keys(*question, keys);
  }

  fs::path dir_;
  std::unique_ptr<platform::testing::PrivateXvfb> server_;
};

TEST_F(RealFileDialogsTest, EachDialogOpensAndEscapeCancelsIt) {
  for (const DialogCase& c : dialog_cases()) {
    const auto [paths, logged] = answer(c, {"Escape"});
    EXPECT_TRUE(paths.empty()) << c.name;
    EXPECT_EQ(logged, "") << c.name;
    EXPECT_TRUE(platform::testing::windows_of_class("zenity").empty()) << c.name;
  }

  // A name typed as a whole path and Enter: the document's extension is added.
  const auto [paths, logged] = answer(dialog_cases()[1], {"Return"}, (dir_ / "typed race").string());
  EXPECT_EQ(paths, (Paths{dir_ / "typed race.tvd3"})) << logged;
}

// Save As opens in the document's folder with the suggested name, and the name comes back whole,
// a newline in it included: where a file of that very name exists, zenity asks about replacing
// it. A folder that no longer exists opens the nearest one above it.
TEST_F(RealFileDialogsTest, SaveAsOpensInTheFolderGivenAndGivesTheWholeName) {
  const fs::path docs = dir_ / "docs";
  fs::create_directories(docs);
  const std::string name = "we\nird.tvd3";
  const DialogCase save_as{"Save As", [&](platform::Dialogs& d) {
                             return as_paths(pick_save_path(d, nullptr, name, SaveKind::Document, docs));
                           }};
  const auto [accepted, logged] = answer(save_as, {"Return"});
  EXPECT_EQ(accepted, (Paths{docs / name})) << logged;

  std::ofstream(docs / name) << "another document";
  const auto [replaced, replace_logged] = answer(save_as, {"Return"}, {}, {"Return"});
  EXPECT_EQ(replaced, (Paths{docs / name})) << replace_logged;

  const DialogCase gone{"Save As", [&](platform::Dialogs& d) {
                          return as_paths(pick_save_path(d, nullptr, "race.tvd3", SaveKind::Document,
                                                         docs / "removed" / "too"));
                        }};
  const auto [nearest, nearest_logged] = answer(gone, {"Return"});
  EXPECT_EQ(nearest, (Paths{docs / "race.tvd3"})) << nearest_logged;
}

}  // namespace
}  // namespace tavio
