// The message boxes over a scripted dialog back-end, and the sleep lock without a system bus.

#include <gtest/gtest.h>

#include <cstdlib>

#include "tavio/platform/message_boxes.h"
#include "tavio/platform/sleep_inhibitor.h"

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
