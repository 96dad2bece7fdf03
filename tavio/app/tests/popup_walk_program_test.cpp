// The real program on a private X server with the sample race, every menu and popup of the
// table below opened as a user opens it: a click (or a right-click, or the pointer resting on
// a submenu) at the place the program reports for the control, then Escape. The toolkit's
// checks stay on in the program, so a popup that leaves its fonts, styles or ids unbalanced
// ends the program at once; the walk fails on that, and on any popup that does not open.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct ReportedWindow {
  std::string kind;  // "document", "media" or "settings"
  std::map<std::string, testing::ScreenPoint> controls;  // their centres
  std::vector<std::string> popups;
};

// The program's latest report: its windows by X id.
std::map<std::string, ReportedWindow> read_report(const fs::path& path) {
  std::map<std::string, ReportedWindow> windows;
  std::istringstream lines(testing::read_text_file(path));
  ReportedWindow* current = nullptr;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "window") {
      std::string id;
      words >> id;
      current = &windows[id];
      words >> current->kind;
    } else if (word == "control" && current != nullptr) {
      float x = 0, y = 0, w = 0, h = 0;
      words >> x >> y >> w >> h;
      std::string name;
      std::getline(words >> std::ws, name);
      current->controls[name] = {static_cast<int>(x + w / 2), static_cast<int>(y + h / 2)};
    } else if (word == "popup" && current != nullptr) {
      std::string name;
      std::getline(words >> std::ws, name);
      current->popups.push_back(name);
    }
  }
  return windows;
}

enum class Press { Left, Right, Rest, Select };

struct Step {
  const char* window;   // the kind of window the control is in
  const char* control;  // its name in the report
  Press press = Press::Left;
};

// What the walk opens, in order. A submenu is opened by resting the pointer on it with its menu
// open, so its menu's title comes just before it and the two are closed together.
const std::vector<Step> kWalk = {
    // The document window's menu bar.
    {"document", "menu:File"},
    {"document", "menu:Edit"},
    {"document", "menu:Playback"},
    {"document", "menu:View"},
    {"document", "menu:Window"},
    {"document", "menu:Help"},
    // The transport row's popups.
    {"document", "boat-slot:0"},
    {"document", "add-boat"},
    {"document", "rate"},
    {"document", "audio-mix"},
    {"document", "performance"},
    {"document", "window-options"},
    // The timeline's zoom menu.
    {"document", "timeline-zoom"},
    // The header of the last pane drawn: its kind picker, its ⚙ menu.
    {"document", "pane:pane-picker"},
    {"document", "pane:\u2699"},
    // The media window: group switcher, ⚙, column chooser, a file's menu, then with a file
    // chosen the Time Source and Time Zone menus.
    {"media", "media-group-switcher"},
    {"media", "media-group-gear"},
    {"media", "media-column:File Time", Press::Right},
    {"media", "media-row:IMG_0815.JPG", Press::Right},
    {"media", "media-row:IMG_0815.JPG", Press::Select},
    {"media", "orvan::media-bar-source-menu"},
    {"media", "orvan::media-bar-zone-menu"},
};

class PopupWalkProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = platform::testing::start_xvfb();
    ASSERT_FALSE(display_.empty());
  }

  fs::path report() const { return program_.dir() / "controls.txt"; }

  // The window of that kind and its latest report, once it reports `control` (20 s at most).
  std::optional<std::pair<std::string, ReportedWindow>> window_with(const std::string& kind, const std::string& control) {
    std::optional<std::pair<std::string, ReportedWindow>> found;
    testing::wait_until(
        [&] {
          for (auto& [id, window] : read_report(report())) {
            if (window.kind == kind && window.controls.count(control) != 0) found = {id, window};
          }
          return found.has_value();
        },
        20s);
    return found;
  }

  // The popups open in the window, once `done` holds for them (10 s at most).
  template <class Done>
  bool popups_until(const std::string& id, Done done) {
    return testing::wait_until(
        [&] {
          const auto windows = read_report(report());
          const auto found = windows.find(id);
          return found != windows.end() && done(found->second.popups);
        },
        10s, 50ms);
  }

  std::string display_;
  testing::SampleProgram program_{"tavio-popup-walk"};
};

TEST_F(PopupWalkProgramTest, EveryMenuAndPopupOpensWithoutEndingTheProgram) {
  ASSERT_TRUE(program_.start(display_, {"ORVAN_TAVIO_CONTROL_REPORT=" + report().string()})) << program_.errors();
  for (std::size_t i = 0; i < kWalk.size(); ++i) {
    const Step& step = kWalk[i];
    SCOPED_TRACE(std::string(step.window) + " " + step.control);
    if (std::string(step.window) == "media" && testing::windows_named("^Media$").empty()) {
      ASSERT_FALSE(program_.open_media_window().empty()) << program_.errors();
    }
    const auto window = window_with(step.window, step.control);
    ASSERT_TRUE(window) << "not reported\n" << testing::read_text_file(report()) << program_.errors();
    const std::string& id = window->first;
    const testing::ScreenPoint at = window->second.controls.at(step.control);
    const std::size_t before = window->second.popups.size();
    switch (step.press) {
      case Press::Left:
      case Press::Select: testing::click_at(id, at); break;
      case Press::Right: testing::click_at(id, at, 3); break;
      case Press::Rest: testing::move_pointer(id, at); break;
    }
    if (step.press == Press::Select) {
      EXPECT_TRUE(popups_until(id, [](const std::vector<std::string>& p) { return p.empty(); }));
      continue;
    }
    EXPECT_TRUE(popups_until(id, [&](const std::vector<std::string>& p) { return p.size() > before; }))
        << "nothing opened\n" << testing::read_text_file(report()) << program_.errors();
    // A menu whose submenu is next stays open; otherwise Escape closes what is open, one
    // level at a time.
    const bool submenu_next = i + 1 < kWalk.size() && kWalk[i + 1].press == Press::Rest;
    if (submenu_next) continue;
    for (int level = 0; level < 4; ++level) {
      testing::type_into(id, "Escape");
      if (popups_until(id, [](const std::vector<std::string>& p) { return p.empty(); })) break;
    }
    EXPECT_TRUE(popups_until(id, [](const std::vector<std::string>& p) { return p.empty(); }))
        << testing::read_text_file(report());
  }
  const testing::ProgramRun run = program_.quit();
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("Assertion"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tavio
