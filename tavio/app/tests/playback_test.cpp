// The open document's clock and its media groups: seeks, play and pause, the rate, groups
// parked and resumed as windows show them, the scrub test's seeks.

#include "tavio/app/core/playback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using testing::HeadlessApp;

struct SlotView {
  double time = 0;
  std::uint64_t generation = 0;
  present::SeekMode mode = present::SeekMode::NotSet;
};

SlotView slot_of(const PlaybackSession& session) {
  std::lock_guard lock(session.seek_slot->mutex);
  return {session.seek_slot->time, session.seek_slot->generation, session.seek_slot->mode};
}

class PlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LaunchOptions options;
    options.open_path = testing::sample_document();
    run_ = std::make_unique<HeadlessApp>("tavio-playback", AppState{}, options);
    ::testing::internal::CaptureStderr();
    run_->resume();
    ASSERT_TRUE(run_->settle_load());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app().document);
  }
  void TearDown() override { run_.reset(); }

  App& app() { return run_->app(); }
  OpenDocument& document() { return *app().document; }
  DocumentWindow& main_window() { return app().windows.at(*app().main_window); }
  void run_actions(std::vector<Action> actions) {
    for (Action& action : actions) push_action(app(), *app().main_window, std::move(action));
    run_pending_actions(app(), run_->loop());
  }

  std::unique_ptr<HeadlessApp> run_;
};

TEST_F(PlaybackTest, SeeksLandInTheDataSpanOnTheGridAndReachActiveGroups) {
  const present::TimeSpan span = document().model.timeline.data_span;
  seek_playback(app(), span.lo - 3600);
  EXPECT_EQ(document().clock.base, present::snap_to_seek_grid(span.lo));
  EXPECT_EQ(document().clock.seek_generation, 1u);
  ASSERT_TRUE(app().seek_settle_deadline);
  const SlotView slot = slot_of(document().sessions[0]);
  EXPECT_EQ(slot.time, document().clock.base);
  EXPECT_EQ(slot.generation, 1u);
  seek_playback(app(), span.hi + 3600);
  EXPECT_EQ(document().clock.base, present::snap_to_seek_grid(span.hi));
  // Not a number would land on 1970: it changes nothing at all.
  const double before = document().clock.base;
  seek_playback(app(), std::nan(""));
  run_actions({action::SeekTo{std::nan("")}});
  EXPECT_EQ(document().clock.base, before);
  EXPECT_EQ(document().clock.seek_generation, 2u);
}

TEST_F(PlaybackTest, PlayPauseRateAndSeekByActions) {
  const double start = document().clock.base;
  run_actions({action::TogglePlayPause{}, action::SetPlaybackRate{2.0}});
  EXPECT_FALSE(document().clock.paused);
  EXPECT_EQ(document().clock.rate, 2.0);
  // A seek while playing keeps playing at the rate from the new time.
  run_actions({action::SeekTo{start + 10}});
  EXPECT_FALSE(document().clock.paused);
  EXPECT_EQ(document().clock.rate, 2.0);
  EXPECT_GE(document().clock.now(), start + 10);
  EXPECT_LT(document().clock.now(), start + 11);
  // A rate that is not a number holds the playhead where it stands.
  run_actions({action::SetPlaybackRate{std::nan("")}, action::TogglePlayPause{}});
  EXPECT_TRUE(document().clock.paused);
  EXPECT_EQ(document().clock.rate, 0.0);
  const double held = document().clock.base;
  run_actions({action::SeekBy{-1.0}});
  EXPECT_NEAR(document().clock.base, held - 1.0, 1.0 / 90000);
  EXPECT_TRUE(document().clock.paused);
}

TEST_F(PlaybackTest, GroupsNobodyShowsAreParkedAndResumeAtThePlayhead) {
  ASSERT_TRUE(document().sessions[0].active);
  // A second window shows the onboard group too.
  app().create_document_window(run_->loop(), NewView{"MediaGroup_onboard"}, {});
  ASSERT_EQ(app().windows.size(), 2u);
  for (auto& [id, window] : app().windows) {
    if (id != *app().main_window) window.layout = present::Layout::single_pane(present::PaneContent::media("MediaGroup_onboard"));
  }
  for (const present::PaneEntry& leaf : main_window().layout.leaves()) {
    main_window().layout.set_content(leaf.pane, present::PaneKind::Map);
  }
  app().seek_settle_deadline.reset();
  sync_playback_sessions(app());
  PlaybackSession& onboard = document().sessions[0];
  PlaybackSession& sphere = document().sessions[1];
  EXPECT_TRUE(onboard.active);
  EXPECT_FALSE(sphere.active);
  EXPECT_EQ(slot_of(sphere).mode, present::SeekMode::Parked);
  EXPECT_TRUE(std::isnan(sphere.shown_time));
  EXPECT_FALSE(sphere.shown_frame);
  // Parking alone sets no settle deadline.
  EXPECT_FALSE(app().seek_settle_deadline);

  // A seek reaches only the active group.
  seek_playback(app(), document().clock.base + 5);
  EXPECT_EQ(slot_of(onboard).generation, document().clock.seek_generation);
  EXPECT_EQ(slot_of(sphere).mode, present::SeekMode::Parked);

  // Shown again: it resumes from the playhead and the windows redraw until it caught up.
  main_window().layout.set_content(main_window().layout.leaves()[0].pane, present::PaneContent::media("MediaGroup_360"));
  app().seek_settle_deadline.reset();
  sync_playback_sessions(app());
  EXPECT_TRUE(sphere.active);
  EXPECT_TRUE(sphere.waiting_for_first_frame);
  EXPECT_EQ(slot_of(sphere).mode, present::SeekMode::Active);
  EXPECT_EQ(slot_of(sphere).time, document().clock.now());
  EXPECT_TRUE(app().seek_settle_deadline);
  EXPECT_TRUE(playback_settling(app(), platform::Clock::now()));
  EXPECT_FALSE(playback_settling(app(), platform::Clock::now() + std::chrono::seconds(2)));
  EXPECT_FALSE(app().seek_settle_deadline);
}

TEST_F(PlaybackTest, ScrubTestQueuesOneSeekPerTurnAlongTheSweep) {
  app().scrub_test = ScrubTest{100.0, 110.0, 4.0, 8.0};
  app().pending_actions.clear();
  const Instant at = app().started_at + std::chrono::milliseconds(1100);
  queue_scrub_test_seek(app(), at);
  queue_scrub_test_seek(app(), at);
  ASSERT_EQ(app().pending_actions.size(), 1u);
  EXPECT_EQ(app().scrub_seeks, 4u);
  // 1.1 s into an 8 s period: 27.5 % up the sweep.
  EXPECT_DOUBLE_EQ(std::get<action::SeekTo>(app().pending_actions[0].action).time, 102.75);
}

TEST(PlaybackWithoutDocumentTest, SeekChangesNothing) {
  HeadlessApp run("tavio-playback-none");
  ::testing::internal::CaptureStderr();
  run.resume();
  ::testing::internal::GetCapturedStderr();
  seek_playback(run.app(), 5.0);
  sync_playback_sessions(run.app());
  EXPECT_FALSE(run.app().seek_settle_deadline);
  // A headless run never opens the sound.
  refresh_audio_output(run.app());
  EXPECT_FALSE(run.app().audio);
}

}  // namespace
}  // namespace tavio
