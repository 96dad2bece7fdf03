// The pane layout, boat choice and metrics editor commands, and the media pane commands
// (heard groups, 360-degree views, rotating and nudging media, the offset adjuster) through
// the action queue on the sample race.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "present/layout/layout.h"
#include "present/media/media_plans.h"
#include "present/pipeline/shared_offsets.h"
#include "tavio/app/commands/media_pane_actions.h"
#include "tavio/app/core/undo_history.h"
#include "tavio/app/tests/support/breadcrumbs.h"
#include "tavio/app/tests/support/sample_edit_test.h"

namespace tavio {
namespace {

using present::PaneContent;
using present::PaneKind;

class LayoutCommandsTest : public testing::SampleEditTest {
 protected:
  LayoutCommandsTest() : SampleEditTest("tavio-layout-commands") {}

  // Looks up the main window through the app's main_window id; every helper below goes through it,
  // so each reads the layout as it stands after the last run().
  DocumentWindow& window() { return app().windows.at(*app().main_window); }
  present::Layout& layout() { return window().layout; }
  // front() needs at least one leaf; the layout keeps one leaf even after its last pane is closed,
  // as ClosingTheOnlyPaneEmptiesItOnce checks.
  PaneId first_pane() { return layout().leaves().front().pane; }
  // A pane showing the group, made by the command that changes a pane's content.
  PaneId pane_showing(const std::string& key) {
    // Reuses a pane that already shows the key. Only when none does is the first pane repurposed,
    // which replaces whatever it showed.
    for (const present::PaneEntry& entry : layout().leaves()) {
      if (entry.content.is_media() && entry.content.media() == key) return entry.pane;
    }
    const PaneId pane = first_pane();
    // The content change goes through the queued command rather than a direct layout write, so it
    // takes the same path as a user's change.
    run({action::SetPaneContent{PaneContent::media(key), pane}});
    return pane;
  }
  // The playback session of the group (the sample has one for each of its groups).
  PlaybackSession& session_of(const std::string& key) {
    // Linear search by key. EXPECT_NE records a failure when the sample has no session for it.
    const auto found = std::find_if(document().sessions.begin(), document().sessions.end(),
                                    [&](const PlaybackSession& s) { return s.key == key; });
    EXPECT_NE(found, document().sessions.end());
    return *found;
  }
  // Deletes the saved state file, so state_saved() afterwards reports only saves made by the
  // commands run since.
  void forget_saved_state() { std::filesystem::remove(run_.state_dir().path() / "state.json"); }
  bool state_saved() { return run_.state_dir().saved_file_exists(); }
  // Offsets in seconds of every asset of media group g, in asset order. They are read from the
  // current content, so applied and undone edits show up here.
  std::vector<double> offsets(std::size_t g) {
    std::vector<double> found;
    for (const datasource::Asset& asset : content().media_groups[g].assets) found.push_back(asset.time_offset_seconds);
    return found;
  }
};

// Commands naming panes the layout does not hold return an empty log and write nothing. A real
// split adds a leaf, saves a state whose first window layout equals remembered_layout, and leaves
// a "split pane" breadcrumb.
TEST_F(LayoutCommandsTest, ALayoutEditIsSavedOnlyWhenItChangesSomething) {
  testing::BreadcrumbRecorder breadcrumbs;
  const std::uint64_t panes = layout().leaf_count();
  forget_saved_state();
  // The ids first_pane() + 1000 and 999 are taken to name no pane, so split, swap and close all
  // have nothing to act on.
  EXPECT_EQ(run({action::SplitPane{first_pane() + 1000, present::SplitDir::H}, action::SwapPanes{first_pane(), 999},
                 action::ClosePane{999}}),
            "");
  EXPECT_FALSE(state_saved());

  run({action::SplitPane{first_pane(), present::SplitDir::V}});
  EXPECT_EQ(layout().leaf_count(), panes + 1);
  ASSERT_TRUE(state_saved());
  const AppState saved = run_.state_dir().saved();
  ASSERT_FALSE(saved.windows.empty());
  EXPECT_EQ(saved.windows.front().layout, window().remembered_layout);
  const std::vector<std::string> messages = breadcrumbs.messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "split pane"), messages.end());

  // The pane made by the split is taken as the last leaf.
  const PaneId fresh = layout().leaves().back().pane;
  run({action::SetPaneContent{PaneKind::Chart, fresh}});
  EXPECT_EQ(layout().content_of(fresh), PaneContent(PaneKind::Chart));
  // Closing the chart pane brings the leaf count back to where it started.
  run({action::ClosePane{fresh}});
  EXPECT_EQ(layout().leaf_count(), panes);
}

// Closing the one remaining pane keeps it as an empty leaf and saves once. A second close of the
// already empty pane changes nothing and writes no state.
TEST_F(LayoutCommandsTest, ClosingTheOnlyPaneEmptiesItOnce) {
  while (layout().leaf_count() > 1) run({action::ClosePane{layout().leaves().back().pane}});
  // Gives the survivor content, so the first close has something to clear.
  run({action::SetPaneContent{PaneKind::Map, first_pane()}});
  forget_saved_state();
  run({action::ClosePane{first_pane()}});
  EXPECT_EQ(layout().leaf_count(), 1u);
  EXPECT_TRUE(layout().leaves().front().content.is_empty());
  EXPECT_TRUE(state_saved());
  forget_saved_state();
  run({action::ClosePane{first_pane()}});
  EXPECT_FALSE(state_saved());
}

// Each step starts from the list the previous step left. Setting C into slot 0 of A,B,C replaces A
// and drops the old C, giving C,B. A slot out of range, or a boat already in that slot, changes
// nothing. Adding a listed boat or removing an unlisted one does nothing, and the last boat is
// never removed.
TEST_F(LayoutCommandsTest, TheBoatChoiceListsEachBoatOnceAndKeepsOne) {
  std::vector<std::string>& boats = document().model.analysis.primary_boats;
  boats = {"A", "B", "C"};
  struct Step {
    Action action;
    std::vector<std::string> after;
  };
  const Step steps[] = {
      {action::SetBoatSlot{"C", 0}, {"C", "B"}},
      {action::SetBoatSlot{"B", 5}, {"C", "B"}},
      {action::SetBoatSlot{"B", 1}, {"C", "B"}},
      {action::AddBoat{"A"}, {"C", "B", "A"}},
      {action::AddBoat{"B"}, {"C", "B", "A"}},
      {action::RemoveBoat{"B"}, {"C", "A"}},
      {action::RemoveBoat{"Z"}, {"C", "A"}},
      {action::RemoveBoat{"C"}, {"A"}},
      {action::RemoveBoat{"A"}, {"A"}},
  };
  // Checked once after all steps: none of the boat commands writes saved state.
  forget_saved_state();
  for (const Step& step : steps) {
    EXPECT_EQ(run({step.action}), "");
    // On failure this prints the action's variant index, so the failing step can be told apart.
    EXPECT_EQ(boats, step.after) << step.action.index();
  }
  EXPECT_FALSE(state_saved());
}

// The editor opens with the command's two numbers, an empty filter and the current scale setting.
// A fixed 1.5 gives false and 1.5. Reopening for other numbers replaces the editor and clears the
// filter set in between, and an automatic scale gives true and 1.0.
TEST_F(LayoutCommandsTest, TheMetricsEditorOpensForOnePaneWithTheScaleSetting) {
  app().state.settings.overlay_scale = present::OverlayScale::fixed(1.5f);
  run({action::EditPaneMetrics{3, 1}});
  ASSERT_TRUE(window().metrics_editor);
  EXPECT_EQ(*window().metrics_editor, (MetricsEditorState{3, 1, "", false, 1.5f, present::OverlayScale::fixed(1.5f)}));
  // A filter is set so the next open can be seen to reset it.
  window().metrics_editor->filter = "TW";

  app().state.settings.overlay_scale = present::OverlayScale::automatic();
  run({action::EditPaneMetrics{7, 0}});
  EXPECT_EQ(*window().metrics_editor, (MetricsEditorState{7, 0, "", true, 1.0f, present::OverlayScale::automatic()}));
}

// Each toggle adds or removes the key in audible_groups. default_audible follows the last entry of
// that list, and is nullopt once the list is empty. The saved file carries the same default after
// every step, so each toggle saves.
TEST_F(LayoutCommandsTest, HeardGroupsAndTheDefaultFollowEachToggle) {
  // Starts from no heard groups, so the first toggle adds.
  document().audible_groups.clear();
  struct Step {
    const char* key;
    std::vector<std::string> audible;
    std::optional<std::string> default_audible;
  };
  const Step steps[] = {
      {"MediaGroup_onboard", {"MediaGroup_onboard"}, "MediaGroup_onboard"},
      {"MediaGroup_360", {"MediaGroup_onboard", "MediaGroup_360"}, "MediaGroup_360"},
      {"MediaGroup_360", {"MediaGroup_onboard"}, "MediaGroup_onboard"},
      {"MediaGroup_onboard", {}, std::nullopt},
  };
  for (const Step& step : steps) {
    run({action::ToggleGroupAudible{step.key}});
    EXPECT_EQ(document().audible_groups, step.audible);
    EXPECT_EQ(app().state.default_audible, step.default_audible);
    EXPECT_EQ(run_.state_dir().saved().default_audible, step.default_audible);
  }
}

// Recentring a moved 360 view sets it to {0, 0, 90, Unset} and saves. Recentring an already
// centred view, or setting the horizon it already has, saves nothing. A real horizon change saves.
TEST_F(LayoutCommandsTest, A360ViewIsSavedOnlyWhenItMoves) {
  const PaneId pane = pane_showing("MediaGroup_360");
  // Writes the view directly, not through a command, to set up a moved view. The dereference
  // relies on the pane showing the 360 group having a view.
  present::View360& view = *layout().view360_mut(pane);
  view.yaw = 40;
  view.fov = 60;
  forget_saved_state();
  run({action::Recentre360{pane}});
  EXPECT_EQ(*layout().view360(pane), (present::View360{0, 0, 90, present::HorizonMode::Unset}));
  EXPECT_TRUE(state_saved());

  forget_saved_state();
  run({action::Recentre360{pane}, action::SetPaneHorizon{pane, present::HorizonMode::Unset}});
  EXPECT_FALSE(state_saved());
  run({action::SetPaneHorizon{pane, present::HorizonMode::Gravity}});
  EXPECT_EQ(layout().view360(pane)->horizon, present::HorizonMode::Gravity);
  EXPECT_TRUE(state_saved());
}

// Three whole-group nudges of 1 s in one batch shift every asset by 3 s and leave a single Adjust
// Media Offset entry, so one undo reverts all three.
TEST_F(LayoutCommandsTest, QuickNudgesMakeOneStepAndUndoAtOnce) {
  const PaneId pane = pane_showing("MediaGroup_onboard");
  const std::vector<double> before = offsets(0);
  // std::nullopt as the first field nudges every asset of the group; a number picks one asset by
  // its position.
  EXPECT_EQ(run({action::NudgeMediaOffset{std::nullopt, pane, 1}, action::NudgeMediaOffset{std::nullopt, pane, 1},
                 action::NudgeMediaOffset{std::nullopt, pane, 1}}),
            "");
  std::vector<double> moved = before;
  for (double& offset : moved) offset += 3;
  EXPECT_EQ(offsets(0), moved);
  ASSERT_EQ(document().history.entries.size(), 1u);
  EXPECT_EQ(datasource::edit_label(document().history.undoable()->redo), "Adjust Media Offset");

  // One file only, then refused nudges with their lines.
  EXPECT_EQ(run({action::NudgeMediaOffset{2, pane, -0.5}}), "");
  EXPECT_EQ(offsets(0)[2], moved[2] - 0.5);
  // Asset 7 does not exist and a zero step is refused. Each refusal logs one line naming the step,
  // the group index and the asset choice.
  EXPECT_EQ(run({action::NudgeMediaOffset{7, pane, 1}, action::NudgeMediaOffset{std::nullopt, pane, 0}}),
            "[tavio] offset: a nudge of 1 s on mediaGroups[0] was refused (the group has no assets, Some(7) names "
            "none of them, the step is zero or not finite, the result is not finite, or the body already holds it)\n"
            "[tavio] offset: a nudge of 0 s on mediaGroups[0] was refused (the group has no assets, None names none "
            "of them, the step is zero or not finite, the result is not finite, or the body already holds it)\n");
  // Pointing the pane at a key the document lacks makes the next nudge fail with a no-source line.
  run({action::SetPaneContent{PaneContent::media("MediaGroup_gone"), pane}});
  EXPECT_EQ(run({action::NudgeMediaOffset{std::nullopt, pane, 1}}),
            "[tavio] offset: no media source named MediaGroup_gone is open\n");

  // The two undos remove the single-file nudge and then the batched one, giving back the body as
  // loaded.
  EXPECT_EQ(run({action::Undo{}, action::Undo{}}), "");
  EXPECT_EQ(body(), loaded_body_);
}

// A nudge moves what is playing without restarting it: the group's plan, its session's spans
// and shared offsets, its sound and its band become what the nudged document gives; the
// playhead stays, or follows the frame when the user chose so; undo moves everything back.
TEST_F(LayoutCommandsTest, ANudgeMovesThePlayingSourcesWithoutRestartingThem) {
  const std::string key = "MediaGroup_onboard";
  const PaneId pane = pane_showing(key);
  auto session = [&]() -> PlaybackSession& { return session_of(key); };
  // A copy of the session's offsets handle. Later reads of it show the nudged values, so the copy
  // shares its values with the session and lets the test see them without asking the session.
  const present::SharedOffsets shared = session().offsets;
  const std::size_t files = content().media_groups[0].assets.size();
  ASSERT_EQ(present::snapshot_offsets(shared), std::vector<double>(files, 0.0));
  ASSERT_FALSE(session().spans.empty());
  // A paused clock one second into the first span fixes the playhead, so the nudge's effect on it
  // can be measured.
  const double playhead = session().spans.front().start + 1;
  document().clock.paused = true;
  document().clock.base = playhead;
  // Rebuilds plans from the current content with the same folder and relinks. The document's
  // plans, audio sources, session spans and timeline bands must all equal that fresh build.
  auto expect_as_the_document_plans = [&] {
    const present::MediaPlans fresh =
        present::build_media_group_plans(content(), loaded().folder, app().state.relinks);
    EXPECT_EQ(document().model.plans, fresh.plans);
    EXPECT_EQ(document().model.audio_sources, fresh.audio_groups);
    EXPECT_EQ(session().spans, fresh.plans[0].spans);
    EXPECT_EQ(document().model.timeline.bands, present::coverage_bands_of(fresh.plans));
    // The same session (its shared offsets) plays on.
    EXPECT_EQ(session().offsets, shared);
  };

  // Kept to check that the nudge counts as a seek.
  const std::uint64_t generation = document().clock.seek_generation;
  EXPECT_EQ(run({action::NudgeMediaOffset{std::nullopt, pane, 2}}), "");
  EXPECT_EQ(present::snapshot_offsets(shared), std::vector<double>(files, 2.0));
  expect_as_the_document_plans();
  // With the default anchor the playhead stays within 1e-4 of its time, even though the seek
  // generation moved on.
  EXPECT_NEAR(document().clock.now(), playhead, 1e-4);
  EXPECT_GT(document().clock.seek_generation, generation);

  // With CurrentFrame the playhead moves with the nudge: -0.5 s on asset 1 takes it from playhead
  // to playhead - 0.5.
  app().state.media_offset_maintain = MediaOffsetAnchor::CurrentFrame;
  EXPECT_EQ(run({action::NudgeMediaOffset{1, pane, -0.5}}), "");
  std::vector<double> moved(files, 2.0);
  moved[1] = 1.5;
  EXPECT_EQ(present::snapshot_offsets(shared), moved);
  expect_as_the_document_plans();
  EXPECT_NEAR(document().clock.now(), playhead - 0.5, 1e-4);

  while (document().history.undoable() != nullptr) EXPECT_EQ(run({action::Undo{}}), "");
  EXPECT_EQ(body(), loaded_body_);
  EXPECT_EQ(present::snapshot_offsets(shared), std::vector<double>(files, 0.0));
  expect_as_the_document_plans();
  EXPECT_EQ(run({action::Redo{}}), "");
  EXPECT_EQ(present::snapshot_offsets(shared), std::vector<double>(files, 2.0));
  expect_as_the_document_plans();
}

TEST_F(LayoutCommandsTest, AnExportSharingTheDocumentStopsRotatingAndNudging) {
  const PaneId pane = pane_showing("MediaGroup_onboard");
  // The playhead on a file, so that a rotation has one to turn.
  const PlaybackSession& session = session_of("MediaGroup_onboard");
  ASSERT_FALSE(session.spans.empty());
  document().clock.paused = true;
  document().clock.base = session.spans.front().start + 1;
  // Confirms a file is playing at the playhead, so the rotate below is refused because of the
  // share and not for lack of a file.
  ASSERT_TRUE(playing_source(session, document().clock.now()));
  // This copy of the document pointer is the second holder that blocks both edits; it lives to the
  // end of the test.
  auto share = document().model.analysis.document;
  EXPECT_EQ(run({action::NudgeMediaOffset{std::nullopt, pane, 1}}),
            "[tavio] offset: the document is in use and could not be edited\n");
  EXPECT_EQ(run({action::RotateMedia{pane, 90}}), "[tavio] rotate: the document is in use and could not be edited\n");
  // No box is shown, and body and history stay as loaded.
  EXPECT_EQ(boxes(), 0u);
  EXPECT_EQ(body(), loaded_body_);
  EXPECT_TRUE(document().history.entries.empty());
}

// A rotation goes to the asset playing at the clock's time: 90 is written to that asset's
// user_rotation as one Rotate Media entry. Once the shown frame reports an equirectangular
// projection, rotate returns an empty log but edits nothing.
TEST_F(LayoutCommandsTest, RotatingTurnsTheFileAtThePlayheadUnlessItIsSpherical) {
  const PaneId pane = pane_showing("MediaGroup_onboard");
  const auto session = std::find_if(document().sessions.begin(), document().sessions.end(),
                                    [](const PlaybackSession& s) { return s.key == "MediaGroup_onboard"; });
  ASSERT_NE(session, document().sessions.end());
  ASSERT_FALSE(session->spans.empty());
  const present::MediaSpan& first = session->spans.front();
  document().clock.base = first.start + 1;
  // playing_source maps a time inside a span to that span's group and asset index, and gives
  // nullopt one second before the first span starts.
  ASSERT_EQ(playing_source(*session, first.start + 1), std::pair(first.group_index, first.asset_index));
  EXPECT_EQ(playing_source(*session, first.start - 1), std::nullopt);

  EXPECT_EQ(run({action::RotateMedia{pane, 90}}), "");
  ASSERT_EQ(document().history.entries.size(), 1u);
  EXPECT_EQ(datasource::edit_label(document().history.undoable()->redo), "Rotate Media");
  EXPECT_EQ(content().media_groups[first.group_index].assets[first.asset_index].user_rotation, 90);
  EXPECT_EQ(run({action::Undo{}}), "");
  EXPECT_EQ(body(), loaded_body_);

  present::FrameMessage spherical;
  spherical.source_projection = datasource::ProjectionKind::Equirectangular;
  // session is a non-const iterator, so shown_frame can be written here.
  session->shown_frame = spherical;
  EXPECT_EQ(run({action::RotateMedia{pane, 90}}), "");
  EXPECT_EQ(body(), loaded_body_);
  // The cursor stays at 0, left there by the undo above: the refused rotation applied no entry.
  EXPECT_EQ(document().history.cursor, 0u);
}

// Toggling for another pane moves the adjuster there and drops its anchor. Toggling the same pane
// again closes it.
TEST_F(LayoutCommandsTest, TheOffsetAdjusterTogglesPerPane) {
  run({action::ToggleOffsetAdjuster{4}});
  EXPECT_EQ(window().offset_adjuster.pane, 4u);
  window().offset_adjuster.anchor = present::Rect{0, 0, 10, 10};
  run({action::ToggleOffsetAdjuster{5}});
  EXPECT_EQ(window().offset_adjuster.pane, 5u);
  EXPECT_FALSE(window().offset_adjuster.anchor);
  run({action::ToggleOffsetAdjuster{5}});
  EXPECT_FALSE(window().offset_adjuster.pane);
}

// Both help commands record a dialog, in run order. The update box's text is the app's current
// update status text.
TEST_F(LayoutCommandsTest, TheHelpCommandsShowTheirBoxes) {
  run({action::ShowAbout{}, action::CheckForUpdates{}});
  const auto shown = run_.dialogs().records();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "About Orvan Tavio");
  EXPECT_EQ(shown[1].title, "Check for Updates");
  EXPECT_EQ(shown[1].text, app().update_status.status_text);
}

}  // namespace
}  // namespace tavio
