/*
 * Checks that the about box is one parentless information box with only OK, titled after the
 * product, with version, build and preview note.
 */
#include "tavio/platform/about_box.h"

#include <gtest/gtest.h>

namespace tavio::platform {
namespace {

TEST(AboutBox, ProductVersionAndBuild) {
  ScriptedDialogs dialogs;
  show_about_box(dialogs, "Orvan Tavio 3.0.0-alpha.4", "202406151240");
  const auto records = dialogs.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, "About Orvan Tavio");
  EXPECT_EQ(records[0].text, "Orvan Tavio 3.0.0-alpha.4\nBuild 202406151240\n\nRead-only preview build.");
  // std::get throws if the recorded request is not a message box.
  const auto& box = std::get<MessageBoxRequest>(records[0].request);
  EXPECT_EQ(box.icon, MessageIcon::Information);
  EXPECT_EQ(box.buttons, MessageButtons::Ok);
  EXPECT_EQ(box.owner, nullptr);
}

}  // namespace
}  // namespace tavio::platform
