// The message boxes over a scripted dialog back-end and over the system one, and the sleep lock
// without a system bus.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tavio/platform/message_boxes.h"
#include "tavio/platform/sleep_inhibitor.h"
#include "tavio/platform/tests/support/no_message_box.h"

namespace tavio::platform {
namespace {

TEST(MessageBoxesTest, EachBoxAsksWithItsIconAndButtons) {
  ScriptedDialogs dialogs({MessageAnswer::Ok, MessageAnswer::Yes, MessageAnswer::No, MessageAnswer::No});
  ::testing::internal::CaptureStderr();
  show_error_box(dialogs, nullptr, "Could not open document", "x.tvd3\n\nbroken");
  EXPECT_TRUE(ask_yes_no(dialogs, nullptr, "The document changed on disk", "Reload it now?", {"Reload", "Keep"}));
  EXPECT_FALSE(ask_question(dialogs, "Update", "Get it?"));
  EXPECT_EQ(ask_yes_no_cancel(dialogs, nullptr, "Save changes before closing?", "…"), YesNoCancel::No);
  // Closing the box, or no answer at all, is Cancel.
  EXPECT_EQ(ask_yes_no_cancel(dialogs, nullptr, "Save changes before closing?", "…"), YesNoCancel::Cancel);
  show_info_box(dialogs, "About Orvan Tavio", "Orvan Tavio");
  ::testing::internal::GetCapturedStderr();

  const auto records = dialogs.records();
  ASSERT_EQ(records.size(), 6u);
  const auto request = [&](std::size_t i) { return std::get<MessageBoxRequest>(records[i].request); };
  EXPECT_EQ(request(0).icon, MessageIcon::Error);
  EXPECT_EQ(request(0).buttons, MessageButtons::Ok);
  EXPECT_EQ(request(0).text, "x.tvd3\n\nbroken");
  EXPECT_EQ(request(1).icon, MessageIcon::Question);
  EXPECT_EQ(request(1).labels, (std::vector<std::string>{"Reload", "Keep"}));
  EXPECT_EQ(request(3).icon, MessageIcon::Warning);
  EXPECT_EQ(request(3).buttons, MessageButtons::YesNoCancel);
  EXPECT_EQ(request(5).icon, MessageIcon::Information);
}

// A caller that must tell No from a box left unanswered gets the answer itself; the others
// count a closed box as No.
TEST(MessageBoxesTest, ATwoAnswerQuestionTellsNoFromABoxLeftUnanswered) {
  ScriptedDialogs dialogs({MessageAnswer::No, MessageAnswer::Cancel, MessageAnswer::Cancel});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ask_yes_no_answer(dialogs, nullptr, "The document changed on disk", "Reload it now?", {"Reload", "Keep"}),
            MessageAnswer::No);
  EXPECT_EQ(ask_yes_no_answer(dialogs, nullptr, "The document changed on disk", "Reload it now?", {"Reload", "Keep"}),
            MessageAnswer::Cancel);
  EXPECT_FALSE(ask_yes_no(dialogs, nullptr, "Delete comment", "Delete it?"));
  // Nothing left to answer with: as a box that could not be shown.
  EXPECT_EQ(ask_yes_no_answer(dialogs, nullptr, "Q", "t"), MessageAnswer::Cancel);
  // Three answers whose default is Cancel, with their own labels.
  EXPECT_EQ(ask_yes_no_cancel(dialogs, nullptr, "The document changed on disk", "Save over it?",
                              {"Save Over It", "Reload", "Cancel"}, DefaultButton::Cancel),
            YesNoCancel::Cancel);
  ::testing::internal::GetCapturedStderr();
  const auto records = dialogs.records();
  ASSERT_EQ(records.size(), 5u);
  const auto& three = std::get<MessageBoxRequest>(records[4].request);
  EXPECT_EQ(three.buttons, MessageButtons::YesNoCancel);
  EXPECT_EQ(three.labels, (std::vector<std::string>{"Save Over It", "Reload", "Cancel"}));
  EXPECT_EQ(three.default_button, DefaultButton::Cancel);
  EXPECT_EQ(std::get<MessageBoxRequest>(records[0].request).default_button, DefaultButton::First);
}

// Over the system dialogs, a question whose zenity box goes away without printing an answer is
// answered nothing, whatever zenity's exit status: `true` ends as zenity does when its box is
// destroyed (0, as its OK button would), `false` as when it is closed or left with Escape.
TEST(MessageBoxesTest, AQuestionWhoseBoxGoesWithoutAnAnswerIsAnsweredNothing) {
  for (const char* zenity : {"true", "false"}) {
    SCOPED_TRACE(zenity);
    const auto dialogs = make_system_dialogs(zenity, testing::no_message_box);
    EXPECT_EQ(ask_yes_no_cancel(*dialogs, nullptr, "Save changes before closing?", "…"), YesNoCancel::Cancel);
    EXPECT_EQ(ask_yes_no_cancel(*dialogs, nullptr, "The document changed on disk", "Save over it?",
                                {"Save Over It", "Reload", "Cancel"}, DefaultButton::Cancel),
              YesNoCancel::Cancel);
    EXPECT_EQ(ask_yes_no_answer(*dialogs, nullptr, "The document changed on disk", "Reload it now?",
                                {"Reload", "Keep"}),
              MessageAnswer::Cancel);
    EXPECT_FALSE(ask_yes_no(*dialogs, nullptr, "Delete comment", "Delete it?", {"Delete", "Cancel"}));
  }
}

TEST(SleepInhibitorTest, WithoutASystemBusTheLockIsRefused) {
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket", 1);
  auto inhibitor = make_logind_sleep_inhibitor();
  const base::Status held = inhibitor->hold("Exporting video");
  EXPECT_FALSE(held.ok());
  // Releasing what was never held does nothing.
  inhibitor->release();
  ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace tavio::platform
