// The pending-action queue: targets, what each action needs before it runs, and the drain.

#include <gtest/gtest.h>

#include "tavio/app/app.h"
#include "tavio/app/commands/action_queue.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using testing::HeadlessApp;

TEST(ActionQueueTest, WhatEachActionNeedsBeforeItRuns) {
  struct Case {
    Action action;
    bool window;
    bool document;
    bool window_target;
  };
  const Case cases[] = {
      {action::OpenDocument{}, false, false, false},
      {action::Quit{}, false, false, false},
      {action::ExportVideo{"g"}, false, true, false},
      {action::ExportManeuverClips{"g"}, true, true, false},
      {action::SeekTo{1}, false, true, false},
      {action::SetPlaybackRate{2}, false, false, false},
      {action::ResetOverlayPositions{}, true, false, false},
      {action::SetPaneFit{1, present::PaneFit::Fill}, true, true, false},
      {action::ZoomMap{1, 2}, true, false, false},
      {action::SetMapFollow{1, 0}, true, true, false},
      {action::SetMapFollow{1, 2}, true, false, false},
      {action::SetTimelineVisibility{TimelineVisibility::Hidden}, true, false, false},
      {action::ToggleFullscreen{}, false, false, true},
      {action::MinimizeWindow{}, false, false, true},
      {action::ZoomTimelineToRace{2}, true, true, false},
      {action::ToggleGroupAudible{"g"}, false, true, false},
      {action::RelinkMedia{"/x.mp4", false}, false, false, false},
      {action::RotateMedia{1, 90}, true, true, false},
      {action::ToggleOffsetAdjuster{1}, true, false, false},
      {action::RemoveMedia{}, false, false, false},  // reports a missing document itself
      {action::AddComment{"t", "b", 0}, false, false, false},
      {action::BeginComment{}, false, true, false},
      {action::Undo{}, false, false, false},
      {action::CheckForUpdates{}, false, false, false},
  };
  for (const Case& c : cases) {
    const ActionNeeds needs = action_needs(c.action);
    EXPECT_EQ(needs.window, c.window) << "variant " << c.action.index();
    EXPECT_EQ(needs.document, c.document) << "variant " << c.action.index();
    EXPECT_EQ(needs.window_target, c.window_target) << "variant " << c.action.index();
  }
}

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
  push_action(run.app(), 9999, action::ExportManeuverClips{"g"});
  ::testing::internal::CaptureStderr();
  run_pending_actions(run.app(), run.loop());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavio] maneuver export: the invoking window is gone\n");
}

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

}  // namespace
}  // namespace tavio
