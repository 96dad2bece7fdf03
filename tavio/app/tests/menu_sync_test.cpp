// The menu bar kept in step with a headless application: built at the first resume with the
// recent documents and the saved overlay size, attached to every document window, its Save
// items, Open Recent, rate mark and Undo/Redo texts following the document, and greyed for the
// kind of window that has the focus.

#include "tavio/app/core/menu_sync.h"

#include <gtest/gtest.h>

#include "tavio/app/core/action_queue.h"
#include "tavio/app/core/settings_window.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

std::vector<std::string> ids(const MenuEntry& menu) {
  std::vector<std::string> out;
  for (const MenuHandle& entry : menu.entries) out.push_back(entry->id);
  return out;
}

std::vector<std::string> marked(const NativeMenu& menu) {
  std::vector<std::string> out;
  for (const RateItem& item : menu.rate_items) {
    if (item.item->marked) out.push_back(item.item->id);
  }
  for (const OverlayScaleItem& item : menu.overlay_items) {
    if (item.item->marked) out.push_back(item.item->id);
  }
  return out;
}

void focus(testing::HeadlessApp& run, WindowId id) {
  run.app().window_event(run.loop(), id, platform::WindowEvent{platform::Focused{true}, std::nullopt});
}

TEST(MenuSyncTest, TheFirstResumeBuildsTheBarFromTheStoredState) {
  AppState state;
  state.recent = {"/docs/b.tvd3", "/docs/a.tvd2"};
  state.settings.overlay_scale = present::OverlayScale::fixed(1.5f);
  testing::HeadlessApp run("tavio-menu-resume", state);
  EXPECT_FALSE(run.app().native_menu.has_value());
  run.resume();
  ASSERT_TRUE(run.app().native_menu.has_value());
  NativeMenu& menu = *run.app().native_menu;
  EXPECT_EQ(ids(*menu.open_recent), (std::vector<std::string>{"recent.0", "recent.1"}));
  EXPECT_EQ(menu.open_recent->entries[1]->text, "/docs/a.tvd2");
  EXPECT_EQ(marked(menu), (std::vector<std::string>{"pb.rate.1", "view.overlay.1.5"}));
  EXPECT_NE(menu.attached(*run.app().main_window), nullptr);
  EXPECT_FALSE(menu.save_item->enabled);
  EXPECT_EQ(menu.updates_item->text, run.app().update_status.help_label);
}

TEST(MenuSyncTest, TheItemsFollowTheDocumentTheActionsAndTheFocus) {
  testing::HeadlessApp run("tavio-menu-sync");
  run.open_sample();
  App& app = run.app();
  NativeMenu& menu = *app.native_menu;
  EXPECT_TRUE(menu.save_item->enabled);
  EXPECT_TRUE(menu.save_as_item->enabled);
  EXPECT_EQ(menu.open_recent->entries[0]->text, app.document->path.string());
  EXPECT_EQ(menu.undo_item->text, "Undo");
  EXPECT_FALSE(menu.undo_item->enabled);

  // The labels follow the history as its steps are taken back.
  const datasource::HistoryEntry comment{datasource::DocumentEdit::Comment{}, datasource::DocumentEdit::Comment{}};
  app.document->history.entries = {comment};
  app.document->history.cursor = 1;
  refresh_undo_redo_labels(app);
  EXPECT_EQ(menu.undo_item->text, "Undo Add Comment");
  EXPECT_EQ(menu.redo_item->text, "Redo");
  app.document->history.cursor = 0;
  refresh_undo_redo_labels(app);
  EXPECT_EQ(menu.undo_item->text, "Undo");
  EXPECT_EQ(menu.redo_item->text, "Redo Add Comment");
  EXPECT_TRUE(menu.redo_item->enabled);

  // The rate and overlay marks follow their actions, whatever the value.
  push_action(app, *app.main_window, action::SetPlaybackRate{2.0});
  push_action(app, *app.main_window, action::SetOverlayScale{present::OverlayScale::fixed(0.3f)});
  run.turn();
  EXPECT_EQ(marked(menu), (std::vector<std::string>{"pb.rate.2"}));

  // A new window gets the bar, a closed one gives it back.
  push_action(app, *app.main_window, action::NewWindow{});
  run.turn();
  ASSERT_EQ(app.windows.size(), 2u);
  const WindowId second = app.windows_in_order()[1];
  EXPECT_NE(menu.attached(second), nullptr);

  // The settings window greys the document's menus and Save; a document window brings them back.
  open_settings_window(app, run.loop());
  ASSERT_TRUE(app.settings_window.has_value());
  focus(run, app.settings_window->window->id());
  EXPECT_FALSE(menu.save_item->enabled);
  EXPECT_FALSE(menu.edit_menu->enabled);
  EXPECT_FALSE(menu.playback_menu->enabled);
  focus(run, second);
  EXPECT_TRUE(menu.save_item->enabled);
  EXPECT_TRUE(menu.playback_menu->enabled);

  app.window_event(run.loop(), second, platform::WindowEvent{platform::CloseRequested{}, std::nullopt});
  EXPECT_EQ(app.windows.size(), 1u);
  EXPECT_EQ(menu.attached(second), nullptr);

  // Opening another document first takes the Save items away.
  open_document(app, testing::sample_document(), false);
  EXPECT_FALSE(menu.save_item->enabled);
  EXPECT_FALSE(menu.save_as_item->enabled);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(menu.save_item->enabled);
  EXPECT_EQ(marked(menu), (std::vector<std::string>{"pb.rate.1"}));
}

}  // namespace
}  // namespace tavio
