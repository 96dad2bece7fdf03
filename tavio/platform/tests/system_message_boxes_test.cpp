// The system dialogs' message boxes on private X servers, answered by keys as a user answers
// them: SDL's own box, and zenity's box with the same title, text, icon and buttons where
// SDL's cannot be shown; each within the screen, however long its text. Each box is shown by a
// child job, so a box that never appears or is never answered ends the test within a bound.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tavio/platform/dialogs.h"
#include "tavio/platform/tests/support/child_job.h"
#include "tavio/platform/tests/support/no_message_box.h"
#include "tavio/platform/tests/support/x_windows.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio::platform {
namespace {

using namespace std::chrono_literals;

enum class Route { Sdl, Zenity };

// One box, shown by a child process on `display`; its answer comes back as a number.
std::function<std::string()> show_box(const std::string& display, Route route, const MessageBoxRequest& request) {
  return [=] {
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    if (route == Route::Sdl) {
      // SDL 2.26 hands a box without an owner window to zenity first; without zenity in
      // reach it draws its own X11 box, the one this route is to prove.
      setenv("PATH", "/nonexistent", 1);
    }
    auto dialogs = route == Route::Sdl ? make_system_dialogs() : make_system_dialogs("zenity", testing::no_message_box);
    return std::to_string(static_cast<int>(dialogs->show_message(request)));
  };
}

std::optional<MessageAnswer> as_answer(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  return static_cast<MessageAnswer>(std::stoi(*text));
}

// What is done to a box: keys pressed in it in turn, or its window destroyed from outside.
struct Leave {
  std::string name;
  std::function<void(const std::string& window)> act;
};

Leave keys(const std::vector<std::string>& pressed) {
  std::string name;
  for (const std::string& key : pressed) name += (name.empty() ? "" : " ") + key;
  return {name, [pressed](const std::string& window) { testing::press_keys(window, pressed); }};
}

const Leave kDestroyed{"its window destroyed", [](const std::string& window) { testing::destroy_window(window); }};

struct BoxCase {
  MessageBoxRequest request;
  Leave leave;
  MessageAnswer answer;
};

const MessageBoxRequest kError{MessageIcon::Error, MessageButtons::Ok, "Could not open document",
                               "/races/x.tvd3 could not be opened.", {}, nullptr};
const MessageBoxRequest kInformation{MessageIcon::Information, MessageButtons::Ok, "About Orvan Tavio",
                                     "Orvan Tavio 3 <build 1> & more", {}, nullptr};
const MessageBoxRequest kReload{MessageIcon::Question, MessageButtons::YesNo, "The document changed on disk",
                                "\u201crace.tvd3\u201d was changed by another application. Reload it now?",
                                {"Reload", "Keep"}, nullptr};
const MessageBoxRequest kReplace{MessageIcon::Warning, MessageButtons::YesNo, "Save",
                                 "A file named \u201cclip.mp4\u201d already exists. Replace it?", {}, nullptr};
// A save that failed for a document of a long name: its path has no space to break at.
const MessageBoxRequest kLongReason{
    MessageIcon::Error, MessageButtons::Ok, "Could not save document",
    "/home/skipper/races/" + std::string(240, 'r') + ".tvd3\n\ncreate /home/skipper/races/." + std::string(240, 'r') +
        ".tvd3.orvansave-0123456789abcdef0123456789abcdef01234567: Permission denied",
    {}, nullptr};
const MessageBoxRequest kSaveChanges{MessageIcon::Warning, MessageButtons::YesNoCancel, "Orvan Tavio",
                                     "Save changes before closing?", {}, nullptr};
// A question whose Yes and No both give something up: Return answers Cancel, as Escape does.
const MessageBoxRequest kSaveOver{MessageIcon::Warning,
                                  MessageButtons::YesNoCancel,
                                  "The document changed on disk",
                                  "\u201crace.tvd3\u201d was changed by another application. Save over that version, "
                                  "or reload it?",
                                  {"Save Over It", "Reload", "Cancel"},
                                  nullptr,
                                  DefaultButton::Cancel};

// Shows each box on its own server and answers it with its keys; the window must be drawn by
// the route's program (zenity's windows are of class "zenity", SDL's box is the test's own).
void answer_boxes(Route route, const std::vector<BoxCase>& cases) {
  testing::PrivateXvfb server({});
  ASSERT_FALSE(server.display().empty());
  // The X tools the test reads windows with look at the same server.
  const char* before = std::getenv("DISPLAY");
  const std::string previous = before != nullptr ? before : "";
  setenv("DISPLAY", server.display().c_str(), 1);
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.request.title + " left by " + c.leave.name);
    testing::ChildJob box(show_box(server.display(), route, c.request));
    const std::optional<std::string> window = testing::wait_for_window_titled(c.request.title, 30s);
    if (!window) {
      ADD_FAILURE() << "no box titled \u201c" << c.request.title << "\u201d (still waiting: " << box.running()
                    << ") " << box.said();
      continue;
    }
    EXPECT_EQ(testing::window_class(*window).find("\"zenity\"") != std::string::npos, route == Route::Zenity)
        << testing::window_class(*window);
    if (route == Route::Zenity) {
      EXPECT_EQ(testing::window_process_arguments(*window), zenity_message_arguments(c.request));
    }
    // However long its text, the box lies within the screen.
    const testing::HorizontalSpan shown = testing::horizontal_span(*window);
    const testing::HorizontalSpan screen = testing::horizontal_span("-root");
    EXPECT_GT(shown.width, 0);
    EXPECT_GE(shown.left, 0);
    EXPECT_LE(shown.left + shown.width, screen.width) << "a box " << shown.width << " pixels wide";
    c.leave.act(*window);
    EXPECT_EQ(as_answer(box.wait(20s)), c.answer) << box.said();
    // An answered box is no failure: nothing is logged.
    EXPECT_EQ(box.said().find("[tavio]"), std::string::npos) << box.said();
    EXPECT_TRUE(testing::wait_until_gone(c.request.title, 10s));
  }
  if (before != nullptr) {
    setenv("DISPLAY", previous.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

TEST(SystemMessageBoxesTest, SdlBoxesWhereTheServerHasCoreFonts) {
  answer_boxes(Route::Sdl, {{kError, keys({"Return"}), MessageAnswer::Ok},
                            {kLongReason, keys({"Return"}), MessageAnswer::Ok},
                            {kReload, keys({"Return"}), MessageAnswer::Yes},
                            // Escape answers neither of two answers: the box waits for one.
                            {kReload, keys({"Escape", "Return"}), MessageAnswer::Yes},
                            {kReplace, keys({"Escape", "Return"}), MessageAnswer::Yes},
                            {kSaveChanges, keys({"Escape"}), MessageAnswer::Cancel},
                            {kSaveChanges, keys({"Return"}), MessageAnswer::Yes},
                            {kSaveOver, keys({"Return"}), MessageAnswer::Cancel},
                            {kSaveOver, keys({"Escape"}), MessageAnswer::Cancel}});
}

// zenity's question buttons in the order of its arguments, Tab stepping from the one Return
// picks, the first: Cancel where it is the default.
TEST(SystemMessageBoxesTest, ZenityBoxesWhereSdlCannotShowOne) {
  answer_boxes(Route::Zenity, {{kError, keys({"Return"}), MessageAnswer::Ok},
                               {kLongReason, keys({"Return"}), MessageAnswer::Ok},
                               {kInformation, keys({"Escape"}), MessageAnswer::Cancel},
                               {kReload, keys({"Return"}), MessageAnswer::Yes},
                               {kReload, keys({"Tab", "Return"}), MessageAnswer::No},
                               // Escape closes zenity's box, which cannot tell it from closing: neither answer.
                               {kReload, keys({"Escape"}), MessageAnswer::Cancel},
                               {kSaveChanges, keys({"Return"}), MessageAnswer::Yes},
                               {kSaveChanges, keys({"Tab", "Return"}), MessageAnswer::No},
                               {kSaveChanges, keys({"Tab", "Tab", "Return"}), MessageAnswer::Cancel},
                               {kSaveChanges, keys({"Escape"}), MessageAnswer::Cancel},
                               {kSaveOver, keys({"Return"}), MessageAnswer::Cancel},
                               {kSaveOver, keys({"Tab", "Return"}), MessageAnswer::Yes},
                               {kSaveOver, keys({"Tab", "Tab", "Return"}), MessageAnswer::No},
                               {kSaveOver, keys({"Escape"}), MessageAnswer::Cancel}});
}

// A question whose zenity window is destroyed from outside (zenity then ends as its OK button
// would, printing nothing) is answered nothing.
TEST(SystemMessageBoxesTest, ADestroyedZenityQuestionIsAnsweredNothing) {
  answer_boxes(Route::Zenity, {{kReload, kDestroyed, MessageAnswer::Cancel},
                               {kSaveChanges, kDestroyed, MessageAnswer::Cancel},
                               {kSaveOver, kDestroyed, MessageAnswer::Cancel}});
}

}  // namespace
}  // namespace tavio::platform
