// The real program on a private X server with the sample race, every menu, popup and panel of
// the table below opened as a user opens it: clicks (or a right-click, or the pointer resting on
// a submenu) at the places the program reports for its controls. The toolkit's checks stay on
// in the program, so a popup that leaves its fonts, styles or ids unbalanced ends the program at
// once; the walk fails on that, and on anything that does not open.
//
// Nothing here trusts one click to land or one pause to be long enough: a step is tried again
// from a closed state until what it opens shows in the program's report.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using WalkWindow = testing::ReportedWindow;

enum class WalkPress { Left, Right, Rest, Escape };

struct WalkAction {
  const char* control;
  WalkPress press = WalkPress::Left;
};

// What shows that a step's actions took: popups open at least `depth` deep, or a control is
// drawn in the step's window (a panel's) or no longer drawn, or a window of that kind is up, or
// a hover text shows, or no popup is open, or the zenity stand-in holds a box open (it names
// the box's file), or the program printed a line holding `what`.
enum class WalkShows { Popups, Control, Gone, Window, Tooltip, Closed, Box, Printed };

// How the step's popup or panel is closed before the next: a click on the empty end of the
// window's menu bar (popups), Escape (panels), not at all (a window), or the zenity stand-in
// told to close its box.
enum class WalkClose { Click, Escape, None, Box };

struct WalkStep {
  const char* window;  // the kind of window the actions go to
  std::vector<WalkAction> actions;
  WalkShows shows = WalkShows::Popups;
  const char* what = nullptr;  // the control or window kind that shows it
  int depth = 1;
  WalkClose close = WalkClose::Click;
  const char* typed = nullptr;  // typed once the actions took, then `what` must show
  int right_of = 0;              // `what` must be drawn right of this
  // `what` shows where it is first drawn: a panel that fits its contents over its first passes
  // is in its place on the first pass that shows it, and stays there once the pointer moves.
  bool stays = false;
};

constexpr const char* kMediaRow = "media-row:IMG_0815.JPG";

// What the walk opens, in order. Picking a pane's kind keeps it for the steps after.
const std::vector<WalkStep> kWalkSteps = {
    // The media window first: its Time Source menu is where a mismatched font ended the program.
    {"document", {{"menu:Edit"}, {"menu-item:Media\u2026"}}, WalkShows::Window, "media", 1, WalkClose::None},
    {"media", {{kMediaRow}, {"orvan::media-bar-source-menu"}}},
    {"media", {{kMediaRow}, {"orvan::media-bar-zone-menu"}}},
    {"media", {{kMediaRow}, {"orvan::media-bar-zone-menu"}}, WalkShows::Control, "media-zone:Europe/Oslo", 1,
     WalkClose::Click, "oslo"},
    {"media", {{kMediaRow}, {"orvan::media-bar-zone-menu"}}, WalkShows::Control, "media-zone:Asia/Tokyo", 1,
     WalkClose::Click, "+09"},
    {"media", {{"media-group-switcher"}}},
    {"media", {{"media-group-gear"}}},
    {"media", {{"media-column:File Time", WalkPress::Right}}},
    {"media", {{kMediaRow, WalkPress::Right}}},
    {"media", {{kMediaRow, WalkPress::Right}, {"media-move-menu", WalkPress::Rest}}, WalkShows::Popups, nullptr, 2},
    {"media", {{"menu:File"}}},
    {"media", {{"menu:Edit"}}},
    {"media", {{"menu:View"}}},
    {"media", {{"menu:Window"}}},
    {"media", {{"menu:Help"}}},
    // New Group… makes an empty group and edits its name; a click elsewhere keeps the name.
    {"media", {{"media-new-group"}}, WalkShows::Control, "media-group-name"},
    {"media", {{"media-group-switcher"}}},
    // The document window's menu bar and its submenus.
    {"document", {{"menu:File"}}},
    {"document", {{"menu:File"}, {"menu:Open Recent", WalkPress::Rest}}, WalkShows::Popups, nullptr, 2},
    // Only here: the Playback menu is greyed while a media window has the focus.
    {"document", {{"menu:Playback"}, {"menu:Rate", WalkPress::Rest}}, WalkShows::Popups, nullptr, 2},
    {"document", {{"menu:Edit"}}},
    {"document", {{"menu:Playback"}}},
    {"document", {{"menu:View"}}},
    {"document", {{"menu:Window"}}},
    {"document", {{"menu:Help"}}},
    // Escape closes an open menu or popup: the bar's, a pane's kind picker and its export menu.
    {"document", {{"menu:File"}, {"menu-item:Open\u2026", WalkPress::Escape}}, WalkShows::Closed},
    {"document", {{"pane:pane-picker"}, {"pane:Map", WalkPress::Escape}}, WalkShows::Closed},
    {"document", {{"pane:export"}, {"pane:export:Export this video\u2026", WalkPress::Escape}}, WalkShows::Closed},
    // A click on a title of the bar opens its menu, whatever is open: another menu of the bar
    // (whose title the pointer crosses), or a pane's popup.
    {"document", {{"menu:File"}, {"menu:Edit"}}, WalkShows::Control, "menu-item:Media\u2026"},
    {"document", {{"pane:pane-picker"}, {"menu:Edit"}}, WalkShows::Control, "menu-item:Media\u2026"},
    // Help ▸ Check for Updates… shows its outcome from the check's own thread: while the box is
    // open (the stand-in holds it), the window answers and a second request is refused.
    {"document", {{"menu:Help"}, {"menu-item:Check for Updates\u2026"}}, WalkShows::Box, "box-open", 1,
     WalkClose::None},
    {"document", {{"menu:Help"}}},
    {"document", {{"menu:Help"}, {"menu-item:Check for Updates\u2026"}}, WalkShows::Printed,
     "updates: a check is already running", 1, WalkClose::Box},
    // The transport row's popups and the timeline's menu.
    {"document", {{"boat-slot:0"}}},
    {"document", {{"add-boat"}}},
    {"document", {{"rate"}}},
    {"document", {{"audio-mix"}}},
    {"document", {{"performance"}}},
    {"document", {{"window-options"}}},
    {"document", {{"timeline-zoom"}}},
    // The timeline's menu, on an empty stretch of the track and on a comment's mark.
    {"document", {{"timeline-track", WalkPress::Right}}, WalkShows::Control, "timeline-menu:add-comment"},
    {"document", {{"timeline-comment:Clean start at the pin end", WalkPress::Right}}, WalkShows::Control,
     "timeline-menu:delete-comment"},
    // The add-comment form.
    {"document", {{"menu:Edit"}, {"menu-item:Add Comment\u2026"}}, WalkShows::Control, "comment-text", 1,
     WalkClose::Escape},
    // The header of the last pane drawn (the right one, the 360 camera's): its kind picker, ⚙
    // menu, the metrics editor behind it (with a hover text of its own), the offset adjuster and
    // the export dialog. The playhead starts after the gun, so the metrics before it are the
    // ones whose button keeps its name.
    {"document", {{"pane:pane-picker"}}},
    {"document", {{"pane:\u2699"}}},
    {"document", {{"pane:\u2699"}, {"pane:Edit before-gun metrics"}}, WalkShows::Control, "pane:editor-close-x", 1,
     WalkClose::Escape},
    {"document", {{"pane:\u2699"}, {"pane:Edit before-gun metrics"}, {"pane:Set as default", WalkPress::Rest}},
     WalkShows::Tooltip, "pane:editor-close-x", 1, WalkClose::Escape},
    {"document", {{"pane:offset-toggle"}}, WalkShows::Control, "media-offset:See-through", 1, WalkClose::None,
     nullptr, 0, true},
    {"document", {{"pane:offset-toggle"}}, WalkShows::Gone, "media-offset:See-through", 1, WalkClose::None},
    {"document", {{"pane:export"}}},
    {"document", {{"pane:export"}, {"pane:export:Export this video\u2026"}}, WalkShows::Control, "pane:Export\u2026",
     1, WalkClose::Escape},
    // The same pane showing the onboard camera, whose group holds video, a photo and maneuvers:
    // its export menu and the export dialog of each kind.
    // (The left pane shows the onboard camera too: the title must be drawn in the right one.)
    {"document", {{"pane:pane-picker"}, {"pane:Onboard camera"}}, WalkShows::Control, "pane:showing:Onboard camera",
     1, WalkClose::None, nullptr, 640},
    {"document", {{"pane:export"}}},
    {"document", {{"pane:export"}, {"pane:export:Export this video\u2026"}}, WalkShows::Control, "pane:Export\u2026",
     1, WalkClose::Escape},
    {"document", {{"pane:export"}, {"pane:export:Export maneuver clips\u2026"}}, WalkShows::Control,
     "pane:Export\u2026", 1, WalkClose::Escape},
    {"document", {{"pane:export"}, {"pane:export:Export all photos\u2026"}}, WalkShows::Control, "pane:Export\u2026",
     1, WalkClose::Escape},
    // The playhead starts on the photo.
    {"document", {{"pane:export"}, {"pane:export:Export this photo\u2026"}}, WalkShows::Control, "pane:Export\u2026",
     1, WalkClose::Escape},
    // The export dialog's own choice lists, open over it.
    {"document", {{"pane:export"}, {"pane:export:Export this video\u2026"}, {"pane:export-aspect"}}, WalkShows::Popups,
     "pane:Export\u2026", 2, WalkClose::Escape},
    {"document", {{"pane:export"}, {"pane:export:Export this video\u2026"}, {"pane:export-quality"}},
     WalkShows::Popups, "pane:Export\u2026", 2, WalkClose::Escape},
    {"document", {{"pane:export"}, {"pane:export:Export this video\u2026"}, {"pane:export-codec"}}, WalkShows::Popups,
     "pane:Export\u2026", 2, WalkClose::Escape},
    {"document", {{"pane:export"}, {"pane:export:Export this video\u2026"}, {"pane:export-fps"}}, WalkShows::Popups,
     "pane:Export\u2026", 2, WalkClose::Escape},
    {"document", {{"pane:export"}, {"pane:export:Export maneuver clips\u2026"}, {"pane:export-maneuver-kinds"}},
     WalkShows::Popups, "pane:Export\u2026", 2, WalkClose::Escape},
    // The other pane kinds: the picker, then each kind's ⚙ menu.
    {"document", {{"pane:pane-picker"}, {"pane:Map"}}, WalkShows::Control, "pane:showing:Map", 1, WalkClose::None},
    {"document", {{"pane:\u2699"}}},
    // The map's badges: its bearing and track length, then, coloured by wind shifts over the
    // leg, the track range that takes the length's place.
    {"document", {{"pane:bearing-badge"}}},
    {"document", {{"pane:window-before"}}},
    {"document", {{"pane:window-after"}}},
    {"document", {{"pane:\u2699"}, {"pane:Tactical (wind shifts)"}}, WalkShows::Control, "pane:range-badge", 1,
     WalkClose::None},
    {"document", {{"pane:range-badge"}}},
    {"document", {{"pane:pane-picker"}, {"pane:Chart"}}, WalkShows::Control, "pane:showing:Chart", 1, WalkClose::None},
    {"document", {{"pane:\u2699"}}},
    {"document", {{"pane:pane-picker"}, {"pane:Number"}}, WalkShows::Control, "pane:showing:Number", 1,
     WalkClose::None},
    {"document", {{"pane:\u2699"}}},
    {"document", {{"pane:pane-picker"}, {"pane:Comments"}}, WalkShows::Control, "pane:showing:Comments", 1,
     WalkClose::None},
    {"document", {{"pane:pane-picker"}}},
    // The Comments pane's hover texts: a comment's bin and the entry's Add button.
    {"document", {{"pane:comment-bin:Clean start at the pin end", WalkPress::Rest}}, WalkShows::Tooltip},
    {"document", {{"comment-add", WalkPress::Rest}}, WalkShows::Tooltip},
    // An export in the queue puts the exports toggle in the transport row; the save dialog is the
    // stand-in's.
    {"document", {{"pane:pane-picker"}, {"pane:Onboard camera"}}, WalkShows::Control, "pane:showing:Onboard camera",
     1, WalkClose::None, nullptr, 640},
    {"document", {{"pane:export"}, {"pane:export:Export this video\u2026"}, {"pane:Export\u2026"}},
     WalkShows::Control, "exports-toggle", 1, WalkClose::None},
    {"document", {{"exports-toggle"}}},
    // The job cancelled from the exports popup, the pointer left at rest: the popup shows the
    // job's end once the queue records it ("Clear finished" takes the place of "Cancel all").
    {"document", {{"exports-toggle"}, {"job-cancel-1"}}, WalkShows::Control, "clear-finished"},
    // Split until the last pane is too narrow for its layout buttons: they go into a menu.
    // Another split on a retry only narrows it further.
    {"document", {{"pane:\u2b0c"}}, WalkShows::Control, "pane:pane-picker", 1, WalkClose::None, nullptr, 900},
    {"document", {{"pane:\u2b0c"}}, WalkShows::Control, "pane:\u2026##pane-layout", 1, WalkClose::None},
    {"document", {{"pane:\u2026##pane-layout"}}},
    // That pane showing the onboard camera has room for its kind picker alone: its other
    // controls are in the menu, the view settings beside it.
    {"document", {{"pane:pane-picker"}, {"pane:Onboard camera"}}, WalkShows::Control, "pane:showing:Onboard camera",
     1, WalkClose::None, nullptr, 1100},
    {"document", {{"pane:\u2026##pane-layout"}, {"pane:\u2699 View settings", WalkPress::Rest}}, WalkShows::Popups,
     nullptr, 2},
    {"document", {{"pane:\u2026##pane-layout"}, {"pane:\u2194 Time offset"}}, WalkShows::Control,
     "media-offset:See-through", 1, WalkClose::None},
    {"document", {{"pane:\u2026##pane-layout"}, {"pane:[x] \u2194 Time offset"}}, WalkShows::Gone,
     "media-offset:See-through", 1, WalkClose::None},
    // The settings window, last: it opens from the window options.
    {"document", {{"window-options"}, {"settings"}}, WalkShows::Window, "settings", 1, WalkClose::None},
    {"settings", {{"swatch-0"}}},
};

// Where each kind of window is moved when it appears, apart from the others, so that a click
// meant for one never lands on another.
const std::map<std::string, testing::ScreenPoint> kWalkWindowPlaces = {
    {"document", {0, 0}}, {"media", {1300, 0}}, {"settings", {1300, 600}}};

// Where a click closes the popups and does nothing else: the empty end of the menu bar, or the
// settings window's first heading.
const std::map<std::string, std::string> kWalkQuietControls = {
    {"document", "menu-bar-end"}, {"media", "menu-bar-end"}, {"settings", "settings-heading:Metric values"}};

class PopupWalkProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(server_.display().empty());
    // The X tools the walk runs find the private server through the environment.
    setenv("DISPLAY", server_.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
  }

  fs::path report() const { return program_.dir() / "controls.txt"; }

  std::optional<WalkWindow> window_of(const std::string& kind) const {
    for (WalkWindow& window : testing::read_control_report(report())) {
      if (window.kind == kind) return window;
    }
    return std::nullopt;
  }

  // Waits for `done` on the window of that kind, failing fast once the program has ended.
  template <class Done>
  std::optional<WalkWindow> wait_for(const std::string& kind, Done done, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    do {
      if (program_.ended()) return std::nullopt;
      std::optional<WalkWindow> window = window_of(kind);
      if (window && done(*window)) return window;
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < end);
    return std::nullopt;
  }

  // Moves every window to its place once it appears, and waits until it reports itself there
  // (the report's positions are the window's own, so only overlaps matter).
  void place_windows() {
    for (const WalkWindow& window : testing::read_control_report(report())) {
      if (placed_.count(window.id) != 0) continue;
      const auto place = kWalkWindowPlaces.find(window.kind);
      if (place == kWalkWindowPlaces.end()) continue;
      testing::run_command({"xdotool", "windowmove", "--sync", window.id, std::to_string(place->second.x),
                            std::to_string(place->second.y)});
      placed_.insert(window.id);
    }
  }

  void press(const WalkWindow& window, testing::ScreenPoint at, WalkPress how) {
    // There is no window manager to give a clicked window the focus, and the program enables
    // its menus for the window that has it.
    if (focused_ != window.id) {
      testing::run_command({"xdotool", "windowfocus", "--sync", window.id});
      focused_ = window.id;
    }
    if (how == WalkPress::Escape) {
      testing::type_into(window.id, "Escape");
      return;
    }
    if (how == WalkPress::Rest) {
      // A pointer already resting there moves nothing: a point beside it first, so that a try
      // again is seen.
      move_pointer(window.id, {at.x + 1, at.y});
      move_pointer(window.id, at);
      return;
    }
    move_pointer(window.id, at);
    testing::run_command({"xdotool", "click", how == WalkPress::Right ? "3" : "1"});
  }

  // Only the walk moves the pointer; xdotool's --sync would wait for a move to where the
  // pointer already is until it gives up, so that move is left out.
  void move_pointer(const std::string& window, testing::ScreenPoint at) {
    if (pointer_window_ == window && pointer_.x == at.x && pointer_.y == at.y) return;
    testing::run_command(
        {"xdotool", "mousemove", "--sync", "--window", window, std::to_string(at.x), std::to_string(at.y)});
    pointer_window_ = window;
    pointer_ = at;
  }

  // Clicks the quiet place until the window has no popup open (and `control`, when given, is
  // no longer drawn: a field that a click elsewhere ends).
  bool close_popups(const std::string& kind, const char* control = nullptr) {
    const auto closed = [&](const WalkWindow& w) {
      return w.popups.empty() && (control == nullptr || w.controls.count(control) == 0);
    };
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end) {
      const std::optional<WalkWindow> window = window_of(kind);
      if (program_.ended() || !window) return false;
      if (closed(*window)) return true;
      if (const auto quiet = window->at(kWalkQuietControls.at(kind))) press(*window, *quiet, WalkPress::Left);
      if (wait_for(kind, closed, 1500ms)) {
        settle();
        return true;
      }
    }
    return false;
  }

  // Waits for the passes the program draws after a popup or panel closed: the report shows it
  // closed by the pass that took the press (or key), and a press sent before the program drew
  // the passes after it (the release, then one more) is not taken.
  void settle() { testing::passes_drawn(report(), 2, 2s); }

  // Escape until the control is gone.
  bool escape_until_gone(const std::string& kind, const std::string& control) {
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end) {
      const std::optional<WalkWindow> window = window_of(kind);
      if (program_.ended() || !window) return false;
      if (window->controls.count(control) == 0) return true;
      press(*window, {}, WalkPress::Escape);
      if (wait_for(kind, [&](const WalkWindow& w) { return w.controls.count(control) == 0; }, 1500ms)) {
        settle();
        return true;
      }
    }
    return false;
  }

  bool step_shows(const WalkStep& step, const WalkWindow& window) {
    switch (step.shows) {
      case WalkShows::Popups: return static_cast<int>(window.popups.size()) >= step.depth;
      case WalkShows::Control: {
        const auto found = window.controls.find(step.what);
        return found != window.controls.end() && found->second.centre().x > step.right_of;
      }
      case WalkShows::Gone: return window.controls.count(step.what) == 0;
      case WalkShows::Window: return window_of(step.what).has_value();
      case WalkShows::Tooltip: return !window.tooltips.empty();
      case WalkShows::Closed: return window.popups.empty();
      case WalkShows::Box: return fs::exists(program_.dir() / step.what);
      case WalkShows::Printed:
        return testing::read_text_file(program_.dir() / "run" / "out").find(step.what) != std::string::npos;
    }
    return false;
  }

  // Tells the zenity stand-in to close the box it holds open; true once it did.
  bool close_box() {
    std::ofstream(program_.dir() / "box-close").put('\n');
    return testing::wait_until([&] { return !fs::exists(program_.dir() / "box-open"); }, 20s);
  }

  // Whether the control stays where the report that showed the step first drew it: with the
  // pointer at rest, and once it moves (which makes the program draw again).
  bool stays_put(const WalkStep& step, const WalkWindow& shown) {
    const testing::ScreenBox first = shown.controls.at(step.what);
    const auto same_place = [&](const WalkWindow& w) {
      const auto found = w.controls.find(step.what);
      return found != w.controls.end() && found->second.x == first.x && found->second.y == first.y;
    };
    const auto moved = [&](const WalkWindow& w) { return !same_place(w); };
    if (wait_for(step.window, moved, 1500ms)) return false;
    const std::string before = report_text();
    const auto quiet = shown.at(kWalkQuietControls.at(step.window));
    if (!quiet) return false;
    move_pointer(shown.id, *quiet);
    // A report written after the move.
    if (!testing::wait_until([&] { return report_text() != before; }, 10s)) return false;
    return !wait_for(step.window, moved, 1500ms);
  }

  // One try of the step from a closed state: each action once its control is drawn, then the
  // typed text once the popup is open. True when what the step opens showed.
  bool try_step(const WalkStep& step) {
    ++tries_;
    if (!close_popups(step.window)) return fail_try("the popups did not close");
    for (const WalkAction& action : step.actions) {
      const std::optional<WalkWindow> window =
          wait_for(step.window, [&](const WalkWindow& w) { return w.controls.count(action.control) != 0; }, 5s);
      if (!window) return fail_try(std::string(action.control) + " was not drawn");
      // The first action's control is in a window with no popup open, drawn many times over.
      const bool first = &action == &step.actions.front();
      press(*window, first ? *window->at(action.control) : settled_place(step.window, action.control, *window),
            action.press);
    }
    if (step.typed != nullptr) {
      const std::optional<WalkWindow> window =
          wait_for(step.window, [](const WalkWindow& w) { return !w.popups.empty(); }, 5s);
      if (!window) return fail_try("no popup to type into");
      testing::run_command({"xdotool", "type", "--delay", "30", step.typed});
    }
    // Long enough for a loaded machine: New Group… is not tried twice lightly. A submenu or a
    // hover text shows under a resting pointer, which follows its control while a panel that
    // has just opened still fits itself to its contents.
    const WalkAction& last = step.actions.back();
    const auto end = Clock::now() + 10s;
    while (Clock::now() < end) {
      const auto shown = [&](const WalkWindow& w) { return step_shows(step, w); };
      if (const std::optional<WalkWindow> window =
              wait_for(step.window, shown, last.press == WalkPress::Rest ? 500ms : 10s)) {
        // A try again would find the panel placed already: the first try is the one that tells.
        if (step.stays && !stays_put(step, *window)) moved_ = std::string(step.what) + " moved after it showed";
        return true;
      }
      if (program_.ended()) break;
      const std::optional<WalkWindow> window = window_of(step.window);
      if (last.press == WalkPress::Rest && window && window->controls.count(last.control) != 0) {
        press(*window, *window->at(last.control), WalkPress::Rest);
      }
    }
    const std::optional<WalkWindow> window = window_of(step.window);
    return fail_try("what it opens did not show, " + std::to_string(window ? window->popups.size() : 0) +
                    " popups open");
  }

  // Where the control is once two passes in a row drew it at the same place: a popup's first
  // pass is not shown, and a panel fits itself to its contents over its first passes.
  testing::ScreenPoint settled_place(const std::string& kind, const std::string& control, const WalkWindow& seen) {
    testing::ScreenPoint place = *seen.at(control);
    std::string text = report_text();
    const auto end = Clock::now() + 1500ms;
    while (Clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      const std::string later_text = report_text();
      if (later_text == text) continue;
      text = later_text;
      const std::optional<WalkWindow> later = window_of(kind);
      if (!later || later->controls.count(control) == 0) continue;
      const testing::ScreenPoint later_place = *later->at(control);
      if (later_place.x == place.x && later_place.y == place.y) break;
      place = later_place;
    }
    return place;
  }

  bool fail_try(const std::string& why) {
    failed_tries_ += "try " + std::to_string(tries_) + ": " + why + "\n";
    // The program enables the Playback menu only while a document window has the focus: a try
    // again gives the window the focus again, whatever took it meanwhile.
    focused_.clear();
    return false;
  }

  std::string report_text() const { return testing::read_text_file(report()); }

  platform::testing::PrivateXvfb server_{{"-screen", "0", "2400x1400x24"}};
  testing::SampleProgram program_{"tavio-popup-walk"};
  std::set<std::string> placed_;
  std::string focused_;
  std::string pointer_window_;  // where the walk last put the pointer
  testing::ScreenPoint pointer_;
  int tries_ = 0;
  std::string failed_tries_;  // why each try of the current step failed
  std::string moved_;         // what of a `stays` step moved
};

TEST_F(PopupWalkProgramTest, EveryMenuAndPopupOpensWithoutEndingTheProgram) {
  const auto started = Clock::now();
  // The stand-in for zenity answers a save dialog with a file in the scratch folder (the real
  // zenity has tests of its own) and closes any box unanswered, but the update check's: that it
  // holds open (a minute at most) until the walk tells it to close.
  const fs::path bin = program_.dir() / "bin";
  fs::create_directories(bin);
  const std::string scratch = program_.dir().string();
  std::ofstream(bin / "zenity") << "#!/bin/sh\n"
                                   "if [ \"$1\" = --file-selection ]; then echo '"
                                << (program_.dir() / "walk-export.mp4").string()
                                << "'; exit 0; fi\n"
                                   "for word; do\n"
                                   "  case \"$word\" in \"--title=Check for Updates\"|\"Check for Updates\")\n"
                                   "    : > '"
                                << scratch << "/box-open'\n"
                                              "    n=0\n"
                                              "    while [ ! -e '"
                                << scratch << "/box-close' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
                                              "    rm -f '"
                                << scratch << "/box-open' '" << scratch
                                << "/box-close'\n"
                                   "    exit 0;;\n"
                                   "  esac\n"
                                   "done\n"
                                   "exit 1\n";
  fs::permissions(bin / "zenity", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  // The playhead starts where the onboard camera's photo shows, on the first race's third leg.
  ASSERT_TRUE(program_.start(server_.display(),
                             {"ORVAN_TAVIO_CONTROL_REPORT=" + report().string(), "ORVAN_TAVIO_UPDATE_SIM=feed",
                              "PATH=" + bin.string() + (path != nullptr ? ":" + std::string(path) : "")},
                             600, {}, {"--start", "2024-06-15T10:53:05Z"}))
      << program_.errors();
  // Its window shows before it draws: on a loaded machine the first pass can take a while.
  ASSERT_TRUE(wait_for("document", [](const WalkWindow&) { return true; }, 90s)) << program_.errors();
  // As tall as the screen, so that the export dialog shows its whole body unscrolled.
  testing::run_command({"xdotool", "windowsize", "--sync", program_.document_window(), "1280", "1400"});
  for (std::size_t i = 0; i < kWalkSteps.size(); ++i) {
    const WalkStep& step = kWalkSteps[i];
    std::string trace = std::to_string(i) + " " + step.window;
    for (const WalkAction& action : step.actions) trace += std::string(" > ") + action.control;
    SCOPED_TRACE(trace);
    place_windows();
    tries_ = 0;
    failed_tries_.clear();
    bool shown = false;
    for (const auto end = Clock::now() + 45s; !shown && Clock::now() < end && !program_.ended();) {
      shown = try_step(step);
    }
    ASSERT_FALSE(program_.ended()) << "the program ended\n" << program_.errors();
    ASSERT_TRUE(shown) << "it did not open\n" << failed_tries_ << report_text() << program_.errors();
    ASSERT_EQ(moved_, "") << report_text();
    // Steps that needed more than one try, for whoever wonders where the time went.
    if (tries_ > 1) std::printf("%s: %d tries\n%s", trace.c_str(), tries_, failed_tries_.c_str());
    place_windows();
    switch (step.close) {
      case WalkClose::Click:
        ASSERT_TRUE(close_popups(step.window, step.shows == WalkShows::Control ? step.what : nullptr))
            << report_text();
        break;
      case WalkClose::Escape:
        ASSERT_TRUE(escape_until_gone(step.window, step.what)) << report_text();
        ASSERT_TRUE(close_popups(step.window)) << report_text();
        break;
      case WalkClose::None: break;
      case WalkClose::Box:
        ASSERT_TRUE(close_box()) << report_text();
        ASSERT_TRUE(close_popups(step.window)) << report_text();
        break;
    }
  }
  // New Group… left the document edited: saved, it quits without asking.
  ASSERT_TRUE(program_.save(program_.document_window())) << program_.errors();
  const testing::ProgramRun run = program_.quit();
  EXPECT_EQ(run.signal, 0) << run.err;
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("Assertion"), std::string::npos) << run.err;
  // One update check ran; the request made while its box was open was refused (and so was any
  // click of a first request tried again before its box showed).
  const auto count = [&](const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = run.out.find(line); at != std::string::npos; at = run.out.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("updates: check says UpToDate"), 1u) << run.out;
  EXPECT_GE(count("updates: a check is already running; ignoring the second request"), 1u) << run.out;
  std::printf("the walk took %.1f s\n", std::chrono::duration<double>(Clock::now() - started).count());
}

}  // namespace
}  // namespace tavio
