// The media offset adjuster of a headless document window on the sample race: where it first
// sits, its see-through fading in captured pixels, its nudge buttons and when it closes itself.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <unistd.h>

#include <cmath>

#include "tavio/app/core/capture.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {
namespace media_offset_adjuster_test {

constexpr const char* kOnboardKey = "MediaGroup_onboard";

class MediaOffsetAdjusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.open_sample();
    id_ = *app().main_window;
  }
  App& app() { return run_.app(); }
  DocumentWindow& window() { return app().windows.at(id_); }
  void pass() { app().window_event(run_.loop(), id_, {platform::RedrawRequested{}, std::nullopt}); }
  void passes(int count) {
    for (int i = 0; i < count; ++i) pass();
  }
  void run(Action action) {
    push_action(app(), id_, std::move(action));
    ::testing::internal::CaptureStderr();
    run_pending_actions(app(), run_.loop());
    ::testing::internal::GetCapturedStderr();
  }
  PaneId onboard_pane() {
    for (const present::PaneEntry& entry : window().layout.leaves()) {
      if (entry.content.is_media() && entry.content.media() == kOnboardKey) return entry.pane;
    }
    const PaneId pane = window().layout.leaves().front().pane;
    run(action::SetPaneContent{present::PaneContent::media(kOnboardKey), pane});
    return pane;
  }
  // The panel's place and size in the last pass.
  std::optional<std::pair<ImVec2, ImVec2>> panel() {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(window().gui->context());
    const ImGuiWindow* found = ImGui::FindWindowByName("###media-offset");
    std::optional<std::pair<ImVec2, ImVec2>> place;
    if (found && found->Active) place = std::pair{found->Pos, found->Size};
    ImGui::SetCurrentContext(previous);
    return place;
  }
  void click(std::string_view control) {
    const std::optional<ControlRect> place = control_place(window().gui->context(), control);
    ASSERT_TRUE(place) << control;
    window().gui->queue_input(platform::PointerMoved{place->centre().x, place->centre().y});
    pass();
    window().gui->queue_input(platform::PointerButton{0, true});
    pass();
    window().gui->queue_input(platform::PointerButton{0, false});
    pass();
  }
  std::vector<Action> take_actions() {
    std::vector<Action> taken;
    for (PendingAction& pending : std::exchange(app().pending_actions, {})) taken.push_back(std::move(pending.action));
    return taken;
  }
  // The colour of one pixel of the window's last picture.
  std::array<int, 3> pixel(ImVec2 at) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string name = "media-offset-" + std::to_string(::getpid());
    app().gpu->gl->device()->make_current();
    EXPECT_TRUE(window().offscreen_target &&
                write_capture_frame(*app().gpu->gl->device(), *window().offscreen_target, dir, name));
    const testing::PpmImage image = testing::read_ppm(dir / (name + ".ppm"));
    std::filesystem::remove(dir / (name + ".ppm"));
    const std::uint8_t* p = image.at(static_cast<std::uint32_t>(at.x), static_cast<std::uint32_t>(at.y));
    return {p[0], p[1], p[2]};
  }

  testing::HeadlessApp run_{"media-offset-adjuster"};
  platform::WindowId id_ = 0;
};

int distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

TEST_F(MediaOffsetAdjusterTest, ThePanelSitsCentredAtThePanesBottomAndFadesWhenSeeThrough) {
  const PaneId pane = onboard_pane();
  passes(2);
  ASSERT_FALSE(panel());
  run(action::ToggleOffsetAdjuster{pane});
  passes(4);
  const auto place = panel();
  ASSERT_TRUE(place);
  ASSERT_TRUE(window().offset_adjuster.anchor);
  const present::Rect area = *window().offset_adjuster.anchor;
  const auto [pos, size] = *place;
  EXPECT_NEAR(pos.x + size.x / 2, area.x + area.width / 2, 0.5f);
  EXPECT_NEAR(pos.y + size.y, area.y + area.height - 8, 0.5f);
  EXPECT_FALSE(window().offset_adjuster.needs_placement);

  // A spot of the panel's frame below its last line, against what the pane shows there.
  const ImVec2 spot(pos.x + size.x / 2, pos.y + size.y - 3);
  const std::array<int, 3> opaque = pixel(spot);
  click("media-offset:See-through");
  // The pointer leaves the pane, which shows its hover controls while the pointer is over it.
  window().gui->queue_input(platform::PointerLeft{});
  passes(3);
  ASSERT_TRUE(window().offset_adjuster.see_through);
  const std::array<int, 3> faded = pixel(spot);
  run(action::ToggleOffsetAdjuster{pane});
  passes(2);
  ASSERT_FALSE(panel());
  const std::array<int, 3> underneath = pixel(spot);
  EXPECT_LT(distance(faded, underneath), distance(opaque, underneath))
      << opaque[0] << "," << opaque[1] << "," << opaque[2] << " " << faded[0] << "," << faded[1] << "," << faded[2]
      << " " << underneath[0] << "," << underneath[1] << "," << underneath[2];
  EXPECT_NE(faded, opaque);
}

// The panel fits itself to its contents over its first passes (the first lays it out unseen).
// The first pass that shows it shows it in its place, and until it is placed the window asks
// for its next pass itself: with the pointer at rest nothing else would.
TEST_F(MediaOffsetAdjusterTest, ThePanelShowsInItsPlaceFromItsFirstShownPass) {
  const PaneId pane = onboard_pane();
  passes(2);
  run(action::ToggleOffsetAdjuster{pane});
  int shown = 0;
  bool asked = true;
  for (int i = 0; i < 12 && asked && window().offset_adjuster.needs_placement; ++i) {
    pass();
    ImGui::SetCurrentContext(window().gui->context());
    const ImGuiWindow* panel = ImGui::FindWindowByName("###media-offset");
    ASSERT_TRUE(panel && panel->Active) << "pass " << i;
    ASSERT_TRUE(window().offset_adjuster.anchor);
    const present::Rect area = *window().offset_adjuster.anchor;
    if (!panel->Hidden) {
      ++shown;
      EXPECT_NEAR(panel->Pos.x + panel->Size.x / 2, area.x + area.width / 2, 1.0f) << "shown pass " << shown;
      EXPECT_NEAR(panel->Pos.y + panel->Size.y, area.y + area.height - 8, 1.0f) << "shown pass " << shown;
    }
    const std::optional<platform::Instant> due = window().gui_repaint_at;
    asked = window().needs_repaint || (due && *due <= platform::Clock::now());
  }
  EXPECT_GT(shown, 0);
  EXPECT_FALSE(window().offset_adjuster.needs_placement);
}

// Only the panel's first place is kept inside the window: once placed it stays where the user
// drags it by its title, partly past the window's edge too.
TEST_F(MediaOffsetAdjusterTest, ADraggedPanelStaysWhereItWasDropped) {
  const PaneId pane = onboard_pane();
  run(action::ToggleOffsetAdjuster{pane});
  passes(4);
  ASSERT_FALSE(window().offset_adjuster.needs_placement);
  const auto placed = panel();
  ASSERT_TRUE(placed);
  const ImVec2 from = placed->first;
  // Its title, left of the close button; dragged until its left edge is 100 points past the
  // window's.
  const ImVec2 grab(from.x + 40, from.y + 6);
  const float dx = -100 - from.x;
  window().gui->queue_input(platform::PointerMoved{grab.x, grab.y});
  pass();
  window().gui->queue_input(platform::PointerButton{0, true});
  pass();
  for (int step = 1; step <= 4; ++step) {
    window().gui->queue_input(platform::PointerMoved{grab.x + dx * step / 4, grab.y + 20.0f * step});
    pass();
  }
  window().gui->queue_input(platform::PointerButton{0, false});
  passes(4);
  const auto dropped = panel();
  ASSERT_TRUE(dropped);
  EXPECT_NEAR(dropped->first.x, -100, 0.5f);
  EXPECT_NEAR(dropped->first.y, from.y + 80, 0.5f);
}

TEST_F(MediaOffsetAdjusterTest, EachClickNudgesTheGroupAndTheNudgesMakeOneStep) {
  const PaneId pane = onboard_pane();
  run(action::ToggleOffsetAdjuster{pane});
  passes(3);
  for (int i = 0; i < 3; ++i) click("media-offset:+1 s");
  std::vector<Action> actions = take_actions();
  ASSERT_EQ(actions.size(), 3u);
  for (const Action& nudge : actions) {
    EXPECT_EQ(std::get<action::NudgeMediaOffset>(nudge).delta_secs, 1.0);
    EXPECT_EQ(std::get<action::NudgeMediaOffset>(nudge).pane, pane);
    EXPECT_FALSE(std::get<action::NudgeMediaOffset>(nudge).asset);  // every asset of the group
  }
}

TEST_F(MediaOffsetAdjusterTest, ThePanelClosesWhenItsPaneNoLongerShowsMedia) {
  const PaneId pane = onboard_pane();
  run(action::ToggleOffsetAdjuster{pane});
  passes(2);
  ASSERT_TRUE(panel());
  run(action::SetPaneContent{present::PaneKind::Map, pane});
  passes(2);
  EXPECT_FALSE(window().offset_adjuster.pane);
  EXPECT_FALSE(panel());
  // Opened again: see-through off, placed afresh.
  run(action::SetPaneContent{present::PaneContent::media(kOnboardKey), pane});
  run(action::ToggleOffsetAdjuster{pane});
  EXPECT_TRUE(window().offset_adjuster.needs_placement);
  EXPECT_FALSE(window().offset_adjuster.see_through);
}

}  // namespace media_offset_adjuster_test
}  // namespace
}  // namespace tavio
