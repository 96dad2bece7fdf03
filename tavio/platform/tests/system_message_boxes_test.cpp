// The system dialogs' message boxes on private X servers, answered by keys as a user answers
// them: SDL's own box where the server has the X core fonts it draws with, zenity's box with
// the same title, text, icon and buttons where it has none, and Cancel with a log line only
// where neither can be shown.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

#include "tavio/platform/dialogs.h"
#include "tavio/platform/tests/support/x_windows.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio::platform {
namespace {

using namespace std::chrono_literals;

struct BoxCase {
  MessageBoxRequest request;
  std::vector<std::string> keys;
  MessageAnswer answer;
};

const MessageBoxRequest kError{MessageIcon::Error, MessageButtons::Ok, "Could not open document",
                               "/races/x.tvd3 could not be opened.", {}, nullptr};
const MessageBoxRequest kInformation{MessageIcon::Information, MessageButtons::Ok, "About Orvan Tavio",
                                     "Orvan Tavio 3 <build 1> & more", {}, nullptr};
const MessageBoxRequest kReload{MessageIcon::Question, MessageButtons::YesNo, "The document changed on disk",
                                "\u201crace.tvd3\u201d was changed by another application. Reload it now?",
                                {"Reload", "Keep"}, nullptr};
const MessageBoxRequest kSaveChanges{MessageIcon::Warning, MessageButtons::YesNoCancel, "Orvan Tavio",
                                     "Save changes before closing?", {}, nullptr};

// Shows each box on the display and answers it with its keys; `zenity` says which program
// must be seen drawing it.
void answer_boxes(const std::string& display, bool zenity, const std::vector<BoxCase>& cases) {
  ::setenv("DISPLAY", display.c_str(), 1);
  ::unsetenv("WAYLAND_DISPLAY");
  auto dialogs = make_system_dialogs();
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.request.title + " answered with " + c.keys.front());
    ::testing::internal::CaptureStderr();
    std::future<MessageAnswer> answer =
        std::async(std::launch::async, [&] { return dialogs->show_message(c.request); });
    const std::optional<std::string> box = testing::wait_for_window_titled(c.request.title, 60s);
    if (!box) {
      const bool returned = answer.wait_for(1s) == std::future_status::ready;
      ADD_FAILURE() << "no box titled \u201c" << c.request.title << "\u201d (returned: " << returned << ") "
                    << ::testing::internal::GetCapturedStderr();
      return;
    }
    EXPECT_EQ(testing::window_class(*box).find("\"zenity\"") != std::string::npos, zenity)
        << testing::window_class(*box);
    if (zenity) {
      std::vector<std::string> expected = zenity_message_arguments(c.request);
      EXPECT_EQ(testing::window_process_arguments(*box), expected);
    }
    testing::press_keys(*box, c.keys);
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(answer.get(), c.answer);
    // An answered box is no failure: nothing is logged.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(testing::wait_until_gone(c.request.title, 20s));
  }
}

TEST(SystemMessageBoxesTest, SdlBoxesWhereTheServerHasCoreFonts) {
  // The server's own font path: the X core fonts package's fonts.
  testing::PrivateXvfb server({});
  ASSERT_FALSE(server.display().empty());
  answer_boxes(server.display(), false,
               {{kError, {"Return"}, MessageAnswer::Ok},
                {kReload, {"Return"}, MessageAnswer::Yes},
                {kReload, {"Escape"}, MessageAnswer::No},
                {kSaveChanges, {"Escape"}, MessageAnswer::Cancel},
                {kSaveChanges, {"Return"}, MessageAnswer::Yes}});
}

TEST(SystemMessageBoxesTest, ZenityBoxesWhereSdlCannotDrawOne) {
  // Only the server's built-in cursor and "fixed" fonts: SDL's box finds no font to draw with.
  testing::PrivateXvfb server({"-fp", "built-ins"});
  ASSERT_FALSE(server.display().empty());
  answer_boxes(server.display(), true,
               {{kError, {"Return"}, MessageAnswer::Ok},
                {kInformation, {"Escape"}, MessageAnswer::Cancel},
                {kReload, {"Return"}, MessageAnswer::Yes},
                {kReload, {"Escape"}, MessageAnswer::No},
                {kSaveChanges, {"Return"}, MessageAnswer::Yes},
                // The middle answer is zenity's extra button, two steps from the default one.
                {kSaveChanges, {"Tab", "Tab", "Return"}, MessageAnswer::No},
                {kSaveChanges, {"Escape"}, MessageAnswer::Cancel}});
}

TEST(SystemMessageBoxesTest, NeitherRouteCountsAsCancelWithALogLine) {
  testing::PrivateXvfb server({"-fp", "built-ins"});
  ASSERT_FALSE(server.display().empty());
  ::setenv("DISPLAY", server.display().c_str(), 1);
  auto dialogs = make_system_dialogs("/nonexistent/zenity");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dialogs->show_message(kSaveChanges), MessageAnswer::Cancel);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("[tavio] message box could not be shown ("), std::string::npos) << said;
  EXPECT_NE(said.find("): Orvan Tavio: Save changes before closing?\n"), std::string::npos) << said;
}

}  // namespace
}  // namespace tavio::platform
