// The pending-action queue: targets, what each action needs before it runs, and the drain.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <variant>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using testing::HeadlessApp;

// Every variant made with its default payload, by number.
template <std::size_t... I>
Action default_action(std::size_t index, std::index_sequence<I...>) {
  // Starts as the first alternative; the fold then assigns the one alternative whose position
  // equals index, so an index past the end leaves the first.
  Action made;
  ((index == I ? (made = std::variant_alternative_t<I, Action>{}, 0) : 0), ...);
  return made;
}
// Expands an index sequence over every alternative of Action, so a runtime number can pick a type.
Action default_action(std::size_t index) {
  return default_action(index, std::make_index_sequence<std::variant_size_v<Action>>{});
}

// Checks action_needs for every alternative by its position in the Action variant, so adding or
// reordering alternatives means updating these sets.
TEST(ActionQueueTest, WhatEachActionNeedsBeforeItRuns) {
  // By number: what the drain checks before the action runs. The media and comment edits
  // (52 to 60) report a missing document themselves.
  const std::set<std::size_t> document_only{6, 10, 11, 12, 40, 41, 42, 44, 61};
  const std::set<std::size_t> window_only{18, 22, 31, 50};
  const std::set<std::size_t> window_and_document{9,  19, 20, 21, 23, 24, 25, 26, 27, 28, 29, 30, 34,
                                                  35, 36, 37, 38, 39, 43, 45, 46, 48, 49};
  const std::set<std::size_t> window_target{32, 33};
  for (std::size_t i = 0; i < std::variant_size_v<Action>; ++i) {
    const ActionNeeds needs = action_needs(default_action(i));
    // Confirms that the helper built the alternative asked for, so each set is checked against the
    // intended type.
    ASSERT_EQ(default_action(i).index(), i);
    EXPECT_EQ(needs.window, window_only.contains(i) || window_and_document.contains(i)) << "variant " << i;
    EXPECT_EQ(needs.document, document_only.contains(i) || window_and_document.contains(i)) << "variant " << i;
    EXPECT_EQ(needs.window_target, window_target.contains(i)) << "variant " << i;
  }
  // The free view of a map is the window's own; tracking changes the document's layout.
  EXPECT_FALSE(action_needs(action::SetMapFollow{1, 2}).document);
  EXPECT_TRUE(action_needs(action::SetMapFollow{1, 2}).window);
  EXPECT_TRUE(action_needs(action::SetMapFollow{1, 1}).document);
}

// Collects the positions of alternatives for which document_change_word gives a word; that word is
// the one that prefixes messages such as the skipped-while-quitting log lines.
TEST(ActionQueueTest, TheActionsThatChangeTheDocumentHaveTheirWord) {
  std::set<std::size_t> with_word;
  for (std::size_t i = 0; i < std::variant_size_v<Action>; ++i) {
    if (document_change_word(default_action(i))) with_word.insert(i);
  }
  EXPECT_EQ(with_word, (std::set<std::size_t>{48, 49, 52, 53, 54, 55, 56, 57, 58, 59, 60, 62, 63}));
  EXPECT_EQ(document_change_word(action::AddComment{}), "add comment");
  EXPECT_EQ(document_change_word(action::NudgeMediaOffset{}), "offset");
}

// With no window, a command targets the application; after a window is created and focused, it
// targets that window; with focus cleared, it falls back to the first entry in the app's window
// map.
TEST(ActionQueueTest, CommandsGoToTheLastFocusedDocumentWindowElseAnyElseTheApplication) {
  HeadlessApp run("tavio-queue-target");
  queue_command_for_document_window(run.app(), action::Undo{});
  EXPECT_EQ(run.app().pending_actions.back().target, ActionTarget{AppTarget{}});
  run.resume();
  run.app().create_document_window(run.loop(), NewView{}, {});
  const WindowId view = *run.app().last_focused_window;
  queue_command_for_document_window(run.app(), action::Undo{});
  EXPECT_EQ(run.app().pending_actions.back().target, ActionTarget{WindowTarget{view}});
  run.app().last_focused_window.reset();
  queue_command_for_document_window(run.app(), action::Undo{});
  EXPECT_EQ(run.app().pending_actions.back().target, ActionTarget{WindowTarget{run.app().windows.begin()->first}});
}

// An empty drain leaves needs_repaint false. A drain holding an action, even one for window 9999,
// which does not exist, marks the main window for repaint and empties the queue.
TEST(ActionQueueTest, DrainRepaintsOnceOnlyWhenThereIsWork) {
  HeadlessApp run("tavio-queue-repaint");
  run.resume();
  DocumentWindow& main = run.app().windows.at(*run.app().main_window);
  main.needs_repaint = false;
  run_pending_actions(run.app(), run.loop());
  EXPECT_FALSE(main.needs_repaint);
  // An action for a window that has closed does nothing, but the drain still had work.
  push_action(run.app(), 9999, action::SetPaneFit{0, present::PaneFit::Fill});
  run_pending_actions(run.app(), run.loop());
  EXPECT_TRUE(main.needs_repaint);
  EXPECT_TRUE(run.app().pending_actions.empty());
}

TEST(ActionQueueTest, ManeuverExportForAClosedWindowSaysSo) {
  HeadlessApp run("tavio-queue-maneuver");
  run.resume();
  // The export aimed at the nonexistent window 9999 must report its failure on standard error
  // instead of vanishing silently.
  push_action(run.app(), 9999, action::ExportManeuverClips{"g"});
  ::testing::internal::CaptureStderr();
  run_pending_actions(run.app(), run.loop());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavio] maneuver export: the invoking window is gone\n");
}

// A quit aimed at the application must set quit and ask the loop to exit within the same turn,
// queueing no redraw afterwards.
TEST(ActionQueueTest, QuitQueuedForTheApplicationEndsTheLoopInTheSameTurn) {
  HeadlessApp run("tavio-queue-quit");
  run.resume();
  queue_command_for_document_window(run.app(), action::Quit{});
  run.turn();
  EXPECT_TRUE(run.app().quit);
  EXPECT_TRUE(run.loop().exit_requested());
  // Nothing was drawn or asked for after the quit.
  EXPECT_TRUE(run.loop().redraw_queue()->empty());
}

// Dialogs that queue an action while one is shown, as a window event during a modal box does.
class QueueingDialogs final : public platform::Dialogs {
 public:
  // pick_open pushes the stored action while the picker is up, imitating an event that arrives
  // during a modal dialog; show_message answers Cancel and pick_save picks nothing.
  QueueingDialogs(App& app, WindowId window, Action action) : app_(app), window_(window), action_(std::move(action)) {}
  platform::MessageAnswer show_message(const platform::MessageBoxRequest&) override {
    return platform::MessageAnswer::Cancel;
  }
  std::vector<std::filesystem::path> pick_open(const platform::OpenRequest&) override {
    push_action(app_, window_, action_);
    return {};
  }
  std::optional<std::filesystem::path> pick_save(const platform::SaveRequest&) override { return std::nullopt; }

 private:
  App& app_;
  WindowId window_;
  Action action_;
};

TEST(ActionQueueTest, ActionsRunInOrderAndThoseQueuedMeanwhileWaitForTheNextDrain) {
  HeadlessApp run("tavio-queue-order");
  run.resume();
  const WindowId main = *run.app().main_window;
  DocumentWindow& window = run.app().windows.at(main);
  // The second sees what the first did.
  push_action(run.app(), main, action::ZoomMap{1, 2});
  push_action(run.app(), main, action::SetMapFollow{1, 2});
  push_action(run.app(), main, action::ZoomMap{1, 3});
  run_pending_actions(run.app(), run.loop());
  EXPECT_EQ(window.map_views.at(1).pending_zoom, 6.0);
  EXPECT_TRUE(window.map_views.at(1).freeze_requested);

  // The relink picker queues a zoom while it is shown: it waits for the next drain.
  run.app().dialogs = std::make_unique<QueueingDialogs>(run.app(), main, action::ZoomMap{2, 5});
  // Relinking opens the picker, which queues ZoomMap{2, 5}; after this drain, map 2 still has no
  // view and exactly one action waits.
  push_action(run.app(), main, action::RelinkMedia{"/gone/clip.mp4", false});
  run_pending_actions(run.app(), run.loop());
  EXPECT_FALSE(window.map_views.contains(2));
  ASSERT_EQ(run.app().pending_actions.size(), 1u);
  // Clearing the flag first shows that the second drain, which runs the waiting zoom, sets it
  // again.
  window.needs_repaint = false;
  run_pending_actions(run.app(), run.loop());
  EXPECT_EQ(window.map_views.at(2).pending_zoom, 5.0);
  EXPECT_TRUE(window.needs_repaint);
}

// Actions aimed at the application alone: opening settings, setting the boat colour and quitting
// take effect, while SetPaneFit, which needs a window, leaves the pane at Fit. The colour 1, 2, 3
// is stored as "#010203".
TEST(ActionQueueTest, ApplicationActionsRunWithoutAWindow) {
  HeadlessApp run("tavio-queue-app-target");
  run.resume();
  const PaneId pane = run.app().windows.at(*run.app().main_window).layout.leaves().front().pane;
  run.app().pending_actions.push_back({AppTarget{}, action::OpenSettings{}});
  run.app().pending_actions.push_back({AppTarget{}, action::SetBoatColour{0, present::pack_rgb(1, 2, 3)}});
  run.app().pending_actions.push_back({AppTarget{}, action::SetPaneFit{pane, present::PaneFit::Fill}});
  run.app().pending_actions.push_back({AppTarget{}, action::Quit{}});
  run_pending_actions(run.app(), run.loop());
  EXPECT_TRUE(run.app().settings_window);
  EXPECT_EQ(run.app().state.settings.boat_colors.slots[0], "#010203");
  EXPECT_EQ(run.app().windows.at(*run.app().main_window).layout.fit_of(pane), present::PaneFit::Fit);
  EXPECT_TRUE(run.app().quit);
}

// Reads the whole file as binary, so the test can compare exact bytes before and after.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ActionQueueTest, EditsAfterAnAgreedQuitAreSkippedSoNothingEndsUnsaved) {
  HeadlessApp run("tavio-queue-quit-edit");
  // Works on a copy in the run's state folder, so the sample document itself is never touched.
  const std::filesystem::path copy = run.state_dir().path() / "race.tvd3";
  std::filesystem::copy_file(testing::sample_document(), copy);
  const std::string before = file_bytes(copy);
  run.resume();
  open_document(run.app(), copy, false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(run.app().document);

  const WindowId main = *run.app().main_window;
  const PaneId pane = run.app().windows.at(main).layout.leaves().front().pane;
  // Quit goes first, so the comment and undo after it arrive once quitting is agreed and are
  // skipped with a log line, while the view-only fit change still applies.
  push_action(run.app(), main, action::Quit{});
  push_action(run.app(), main, action::AddComment{"mark rounding", "", 0});
  push_action(run.app(), main, action::Undo{});
  push_action(run.app(), main, action::SetPaneFit{pane, present::PaneFit::Fill});
  ::testing::internal::CaptureStderr();
  run.turn();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[tavio] add comment: skipped, the program is quitting\n"
            "[tavio] undo: skipped, the program is quitting\n");
  // No dialog was recorded, so the quit asked nothing about unsaved changes; the document stays
  // unedited and the file bytes stay unchanged.
  EXPECT_TRUE(run.dialogs().records().empty());
  EXPECT_TRUE(run.loop().exit_requested());
  EXPECT_EQ(run.app().exit_code, 0);
  EXPECT_FALSE(run.app().document->is_edited());
  // The settings of the view still change; the document does not.
  EXPECT_EQ(run.app().windows.at(main).layout.fit_of(pane), present::PaneFit::Fill);
  EXPECT_EQ(file_bytes(copy), before);
}

}  // namespace
}  // namespace tavio
