// The frame pump: which decoded frame each session shows, on frame channels the test fills,
// with an in-test importer; then the real pipeline of the sample bringing its first picture.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string_view>

#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/core/frame_pump.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;
using testing::HeadlessApp;
using testing::sample_document;

struct FakePicture final : engine::FrameStorage {
  std::string_view type_name() const override { return "fake"; }
};

// Imports every picture except the ones it was told to refuse, and counts its imports.
struct FakeImporter final : present::FrameImporter {
  std::set<const engine::FrameStorage*> refused;
  int imports = 0;

  base::Result<present::FramePlanes> import(const engine::FrameStorage& storage, std::uint32_t,
                                            std::uint32_t) override {
    ++imports;
    if (refused.contains(&storage)) return base::make_error("device lost");
    present::FramePlanes planes;
    planes.color_id = static_cast<std::uint32_t>(imports);
    return planes;
  }
};

present::FrameMessage frame_at(double time, std::uint64_t generation = 0) {
  present::FrameMessage frame;
  frame.time = time;
  frame.generation = generation;
  frame.storage = std::make_shared<FakePicture>();
  frame.size = {64, 32};
  return frame;
}

struct SessionWithChannel {
  PlaybackSession session;
  base::Sender<present::FrameMessage> decoder;

  SessionWithChannel() {
    auto channel = base::make_channel<present::FrameMessage>(8);
    session.label = "Onboard";
    session.active = true;
    session.frames = std::move(channel.receiver);
    decoder = std::move(channel.sender);
  }
  void send(present::FrameMessage frame) { ASSERT_EQ(decoder.try_send(std::move(frame)), base::SendResult::Sent); }
  std::size_t waiting() {
    std::size_t count = 0;
    present::FrameMessage frame;
    while (session.frames.try_recv(frame) == base::RecvStatus::Received) ++count;
    return count;
  }
};

TEST(FramePumpTest, TheNewestDueFrameIsShownAndTheNextWaits) {
  SessionWithChannel s;
  for (double time : {1.00, 1.04, 1.08}) s.send(frame_at(time));
  auto due = take_due_frame(s.session, 1.05, 0);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->time, 1.04);
  ASSERT_TRUE(s.session.pending_frame);
  EXPECT_EQ(s.session.pending_frame->time, 1.08);
  EXPECT_EQ(s.waiting(), 0u);
  // Nothing new is due until the playhead reaches the pending frame, which is then taken.
  EXPECT_FALSE(take_due_frame(s.session, 1.07, 0));
  auto next = take_due_frame(s.session, 1.08, 0);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->time, 1.08);
  EXPECT_FALSE(s.session.ended);
}

TEST(FramePumpTest, FramesOfAnEarlierSeekAreNeverShown) {
  SessionWithChannel s;
  s.send(frame_at(5.0, 1));  // decoded for the old position, at the new playhead's time
  s.send(frame_at(4.9, 2));
  s.send(frame_at(5.2, 2));
  auto due = take_due_frame(s.session, 5.0, 2);
  ASSERT_TRUE(due);
  EXPECT_EQ(due->time, 4.9);
  EXPECT_EQ(due->generation, 2u);
  // Alone in the channel, an old frame is dropped and nothing is shown.
  SessionWithChannel old;
  old.send(frame_at(5.0, 1));
  EXPECT_FALSE(take_due_frame(old.session, 5.0, 2));
  EXPECT_FALSE(old.session.pending_frame);
}

TEST(FramePumpTest, AClosedChannelEndsTheSessionAndKeepsItsPicture) {
  SessionWithChannel s;
  FakeImporter importer;
  s.send(frame_at(1.0));
  ASSERT_TRUE(show_frame(s.session, *take_due_frame(s.session, 1.0, 0), importer, 0.5));
  s.decoder = {};
  EXPECT_FALSE(take_due_frame(s.session, 2.0, 0));
  EXPECT_TRUE(s.session.ended);
  EXPECT_TRUE(s.session.tracks[0].current);
  EXPECT_EQ(s.session.shown_time, 1.0);
}

TEST(FramePumpTest, ASessionNobodyShowsIsDrained) {
  SessionWithChannel s;
  s.session.pending_frame = frame_at(9.0);
  for (double time : {1.0, 2.0, 3.0}) s.send(frame_at(time));
  drain_frames(s.session);
  EXPECT_FALSE(s.session.pending_frame);
  EXPECT_EQ(s.waiting(), 0u);
}

TEST(FramePumpTest, ShowingAFrameRecordsItAndKeepsThePlanesBeforeIt) {
  SessionWithChannel s;
  FakeImporter importer;
  s.session.waiting_for_first_frame = true;
  present::FrameMessage first = frame_at(1.0);
  first.asset_index = 3;
  first.group_index = 1;
  ASSERT_TRUE(show_frame(s.session, first, importer, 0.25));
  EXPECT_FALSE(s.session.waiting_for_first_frame);
  ASSERT_TRUE(show_frame(s.session, frame_at(1.04), importer, 0.30));
  ASSERT_TRUE(s.session.tracks[0].current && s.session.tracks[0].previous);
  EXPECT_EQ(s.session.tracks[0].current->color_id, 2u);
  EXPECT_EQ(s.session.tracks[0].previous->color_id, 1u);
  EXPECT_FALSE(s.session.tracks[1].current);
  EXPECT_EQ(s.session.presented, 2u);
  EXPECT_EQ(s.session.shown_time, 1.04);
  EXPECT_EQ(s.session.shown_asset, (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_EQ(s.session.arrivals.times().size(), 2u);
}

TEST(FramePumpTest, ImportFailures) {
  FakeImporter importer;
  SessionWithChannel s;
  ASSERT_TRUE(show_frame(s.session, frame_at(1.0), importer, 0));

  // A main picture that cannot be imported is dropped; the picture before it stays.
  present::FrameMessage broken = frame_at(1.04);
  importer.refused.insert(broken.storage.get());
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(show_frame(s.session, broken, importer, 0));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavio] frame import failed (Onboard): device lost\n");
  EXPECT_EQ(s.session.shown_time, 1.0);
  EXPECT_EQ(s.session.presented, 1u);
  EXPECT_EQ(s.session.tracks[0].current->color_id, 1u);

  // A second picture that cannot be imported leaves the main one shown alone.
  present::FrameMessage pair = frame_at(1.08);
  pair.storage2 = std::make_shared<FakePicture>();
  pair.size2 = {64, 32};
  importer.refused.insert(pair.storage2.get());
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(show_frame(s.session, pair, importer, 0));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavio] track-2 import failed (Onboard): device lost\n");
  EXPECT_EQ(s.session.shown_time, 1.08);
  EXPECT_TRUE(s.session.tracks[0].current);
  EXPECT_FALSE(s.session.tracks[1].current);
}

TEST(FramePumpTest, TheFirstFrameAfterASeekRestartsTheLevelling) {
  FakeImporter importer;
  SessionWithChannel s;
  present::FrameMessage tilted = frame_at(1.0);
  tilted.gravity = datasource::Vec3{0.3, -1, 0};
  ASSERT_TRUE(show_frame(s.session, tilted, importer, 0));
  present::FrameMessage next = frame_at(1.1);
  next.gravity = datasource::Vec3{0, -1, 0.2};
  ASSERT_TRUE(show_frame(s.session, next, importer, 0));
  EXPECT_EQ(s.session.levelling.previous_time, 1.1);
  // Damped: the direction lies between the two samples.
  EXPECT_NE(s.session.levelling.previous->x, 0.0);

  present::FrameMessage after_seek = frame_at(1.2, 1);
  after_seek.gravity = datasource::Vec3{0, -1, 0.2};
  ASSERT_TRUE(show_frame(s.session, after_seek, importer, 0));
  EXPECT_EQ(s.session.levelling.previous->x, 0.0);
}

// The sample's onboard video, decoded by its media worker, shows its frame covering the initial
// playhead (how soon is measured by the application benchmark); minimised windows take no frames.
TEST(FramePumpTest, TheSampleShowsItsFirstPictureSoonAfterTheInstall) {
  HeadlessApp run("tavio-frame-pump");
  run.resume();
  open_document(run.app(), sample_document(), false);
  ASSERT_TRUE(run.settle_load());
  ASSERT_TRUE(run.app().document);
  ASSERT_TRUE(run.turn_until([](App& app) { return app.document->sessions[0].presented > 0; }, 20s));
  const PlaybackSession& onboard = run.app().document->sessions[0];
  EXPECT_EQ(onboard.label, "Onboard camera");
  EXPECT_LE(onboard.shown_time, run.app().document->clock.base);
  EXPECT_GT(onboard.shown_time, run.app().document->clock.base - 1.0);
  EXPECT_TRUE(onboard.tracks[0].current);
  EXPECT_FALSE(onboard.waiting_for_first_frame);

  // With every window minimised nothing more is taken, however long the turns run.
  for (auto& [id, window] : run.app().windows) window.minimised = true;
  run.app().document->clock.paused = false;
  const std::uint64_t presented = onboard.presented;
  run.turn_until([](App&) { return false; }, 1s);
  EXPECT_EQ(run.app().document->sessions[0].presented, presented);
}

}  // namespace
}  // namespace tavio
