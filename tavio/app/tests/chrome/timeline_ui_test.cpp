// The timeline strip of the sample race driven through a window's GUI input queue: clicks,
// drags, the wheel, Escape and both menus, as a user makes them.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>

#include "tavio/app/core/app.h"
#include "tavio/app/core/capture.h"
#include "present/timeline/timeline_gestures.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/timeline_menus_ui.h"
#include "tavio/app/chrome/timeline_ui.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/pane_area_driver.h"
#include "tavio/app/tests/support/gui_render.h"

namespace tavio {
namespace {

constexpr float kTop = 300;
constexpr float kWidth = 1000;

using testing::actions_of;

class TimelineUiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.open_sample();
    app_ = &run_.app();
    id_ = *app_->main_window;
    settle();
  }

  platform::GuiWindow& gui() { return *app_->windows.at(id_).gui; }
  present::TimelineState& state() { return app_->windows.at(id_).timeline; }
  const present::TimelineModel& model() { return app_->document->model.timeline; }
  present::PlaybackClock& clock() { return app_->document->clock; }
  // The geometry of the last pass, from the rect the strip took in its panel.
  present::TimelineGeometry geometry() {
    return present::timeline_geometry(strip_.Min.x, strip_.Min.y, strip_.GetWidth(), model().bands.size(),
                                      state().visibility == TimelineVisibility::Collapsed);
  }
  float x_of(double t) { return present::x_of_time(geometry(), state().view, t); }

  // One GUI pass with the timeline in a panel of its own; the actions it appended.
  std::vector<Action> pass(bool popup_open = false) {
    std::vector<Action> actions;
    EXPECT_TRUE(gui().begin_frame().ok());
    ImGui::SetNextWindowPos(ImVec2(0, kTop));
    ImGui::SetNextWindowSize(ImVec2(width_, 300));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("timeline-panel", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar();
    timeline_ui(*app_, id_, popup_open, actions);
    strip_ = ImRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    ImGui::End();
    gui().end_frame();
    return actions;
  }
  // Passes until the queued input is used, then two more for the GUI to settle.
  std::vector<Action> settle(int passes = 4, bool popup_open = false) {
    std::vector<Action> all;
    for (int i = 0; i < passes; ++i) {
      for (Action& a : pass(popup_open)) all.push_back(std::move(a));
    }
    return all;
  }

  void queue(platform::GuiInputEvent event) { gui().queue_input(std::move(event)); }
  void move(float x, float y) { queue(platform::PointerMoved{x, y}); }
  void button(int which, bool down) { queue(platform::PointerButton{which, down}); }
  void modifiers(std::uint16_t held) { queue(platform::ModifiersSet{held}); }
  // A primary click at (x, y).
  std::vector<Action> click(float x, float y, int which = 0) {
    move(x, y);
    button(which, true);
    button(which, false);
    return settle();
  }
  // A primary drag through the points, one pass per point.
  std::vector<Action> drag(float y, std::vector<float> xs) {
    std::vector<Action> all;
    move(xs.front(), y);
    button(0, true);
    for (Action& a : pass()) all.push_back(std::move(a));
    for (std::size_t i = 1; i < xs.size(); ++i) {
      move(xs[i], y);
      for (Action& a : pass()) all.push_back(std::move(a));
    }
    button(0, false);
    for (Action& a : settle()) all.push_back(std::move(a));
    return all;
  }
  float track_y() { return geometry().tracks_top + 2; }
  // The comment menu is a popup of the panel the strip is drawn in (the toolkit names popup
  // windows by their id, so the id is what is compared).
  bool comment_menu_open() {
    ImGuiContext& g = *gui().context();
    const ImGuiWindow* panel = ImGui::FindWindowByName("timeline-panel");
    if (!panel) return false;
    const ImGuiID id = ImHashStr("timeline-comment-menu", 0, panel->ID);
    return std::any_of(g.OpenPopupStack.begin(), g.OpenPopupStack.end(),
                       [&](const ImGuiPopupData& popup) { return popup.PopupId == id && popup.Window; });
  }
  // The time under the pointer where the last pass saw it (the toolkit keeps whole points).
  double pointer_time() {
    return present::time_at_x(geometry(), state().view, gui().context()->IO.MousePos.x);
  }
  ImGuiWindow* open_popup_window() {
    ImGuiContext& g = *gui().context();
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
  }

  testing::HeadlessApp run_{"timeline-ui"};
  App* app_ = nullptr;
  WindowId id_ = 0;
  float width_ = kWidth;
  ImRect strip_;
};

TEST_F(TimelineUiTest, InstalledWithTheDefaultViewUnlockedAndNothingSelected) {
  EXPECT_EQ(state().view, (present::TimelineView{model().default_view.lo, model().default_view.hi}));
  EXPECT_FALSE(state().view_locked);
  EXPECT_FALSE(state().selection);
  EXPECT_FLOAT_EQ(timeline_height(*app_, id_), geometry().height());
}

TEST_F(TimelineUiTest, AClickNearARaceStartSeeksExactlyToIt) {
  const double start = model().races.at(1).start;
  const auto seeks = actions_of<action::SeekTo>(click(x_of(start) + 5, track_y()));
  ASSERT_EQ(seeks.size(), 1u);
  EXPECT_EQ(seeks[0].time, start);
  // Further away the click seeks where it was made.
  const auto off = actions_of<action::SeekTo>(click(x_of(start) + 40, track_y()));
  ASSERT_EQ(off.size(), 1u);
  EXPECT_NEAR(off[0].time, pointer_time(), 1e-3);
}

TEST_F(TimelineUiTest, ShiftClickSeeksAndShiftDragSelectsSnappingToTheRaceStart) {
  modifiers(KMOD_LSHIFT);
  const double race2 = model().races.at(1).start;
  EXPECT_EQ(actions_of<action::SeekTo>(click(x_of(race2) + 60, track_y())).size(), 1u);
  EXPECT_FALSE(state().selection);
  const auto actions = drag(track_y(), {x_of(race2) + 4, x_of(race2) + 10, x_of(race2) + 120});
  EXPECT_TRUE(actions_of<action::SeekTo>(actions).empty());
  ASSERT_TRUE(state().selection);
  EXPECT_EQ(state().selection->start, race2);
  EXPECT_NEAR(state().selection->end, pointer_time(), 1e-3);
  modifiers(0);
  settle();
  // Escape clears it, but not while a popup or panel has the keyboard.
  queue(platform::KeyChanged{SDL_SCANCODE_ESCAPE, true, 0});
  queue(platform::KeyChanged{SDL_SCANCODE_ESCAPE, false, 0});
  settle(4, true);
  EXPECT_TRUE(state().selection);
  queue(platform::KeyChanged{SDL_SCANCODE_ESCAPE, true, 0});
  queue(platform::KeyChanged{SDL_SCANCODE_ESCAPE, false, 0});
  settle();
  EXPECT_FALSE(state().selection);
}

TEST_F(TimelineUiTest, AnEdgeDraggedPastTheOtherKeepsGoing) {
  const double t0 = model().races.at(0).start + 600;
  state().selection = present::TimeSelection{t0, t0 + 600};
  const float x0 = x_of(t0);
  const float x1 = x_of(t0 + 600);
  drag(track_y(), {x0 + 1, x0 + 6, x1 + 80});
  ASSERT_TRUE(state().selection);
  EXPECT_NEAR(state().selection->start, t0 + 600, 1e-6);
  EXPECT_GT(state().selection->end, t0 + 600);
}

TEST_F(TimelineUiTest, ScrubWhilePlayingPausesAndResumesOnRelease) {
  clock().play();
  const double race1 = model().races.at(0).start;
  const float x = x_of(race1 + 1200);
  move(x, track_y());
  button(0, true);
  pass();
  move(x + 2, track_y());
  EXPECT_TRUE(actions_of<action::SeekTo>(pass()).empty());  // moving 2 pt does nothing yet
  EXPECT_FALSE(clock().paused);
  move(x + 40, track_y());
  const auto seeks = actions_of<action::SeekTo>(pass());
  EXPECT_TRUE(clock().paused);
  ASSERT_EQ(seeks.size(), 1u);
  move(x + 60, track_y());
  pass();
  button(0, false);
  const auto release = actions_of<action::SeekTo>(settle());
  EXPECT_FALSE(clock().paused);
  ASSERT_FALSE(release.empty());
  EXPECT_NEAR(release.back().time, pointer_time(), 1e-3);
}

TEST_F(TimelineUiTest, HidingTheTimelineDuringAScrubResumesPlayback) {
  clock().play();
  const float x = x_of(model().races.at(0).start + 1200);
  move(x, track_y());
  button(0, true);
  pass();
  move(x + 2, track_y());
  pass();
  move(x + 40, track_y());
  pass();
  ASSERT_TRUE(clock().paused);
  push_action(*app_, id_, action::SetTimelineVisibility{TimelineVisibility::Hidden});
  run_pending_actions(*app_, run_.loop());
  EXPECT_FALSE(clock().paused);
}

TEST_F(TimelineUiTest, PausedScrubSeeksFromTheFirstDragFrame) {
  const float x = x_of(model().races.at(0).start + 1200);
  move(x, track_y());
  button(0, true);
  pass();
  move(x + 1.5f, track_y());
  EXPECT_EQ(actions_of<action::SeekTo>(pass()).size(), 1u);
  button(0, false);
  settle();
  EXPECT_TRUE(clock().paused);
}

TEST_F(TimelineUiTest, GroupNamesOpenTheirFilesAndSpeakersToggleSoundWithoutSeeking) {
  const present::TimelineGeometry g = geometry();
  const auto& bands = model().bands;
  const auto& audio = app_->document->model.audio_sources;
  std::size_t with_audio = bands.size();
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (std::any_of(audio.begin(), audio.end(), [&](const auto& a) { return a.key == bands[i].key; })) with_audio = i;
  }
  ASSERT_LT(with_audio, bands.size());
  const float cy = g.tracks_top + (static_cast<float>(with_audio) + 0.5f) * g.track_height;
  const auto opened = click(g.left + 10, cy);
  ASSERT_EQ(actions_of<action::OpenMediaWindow>(opened).size(), 1u);
  EXPECT_EQ(actions_of<action::OpenMediaWindow>(opened)[0].group, bands[with_audio].key);
  EXPECT_TRUE(actions_of<action::SeekTo>(opened).empty());
  const auto toggled = click(g.track_left - 10, cy);
  ASSERT_EQ(actions_of<action::ToggleGroupAudible>(toggled).size(), 1u);
  EXPECT_EQ(actions_of<action::ToggleGroupAudible>(toggled)[0].key, bands[with_audio].key);
  EXPECT_TRUE(actions_of<action::SeekTo>(toggled).empty());
}

TEST_F(TimelineUiTest, TheZoomMenuLocksARaceAndOneWheelStepFollowsAgain) {
  const present::TimelineGeometry g = geometry();
  click(g.left + 20, g.top + 10);  // opens the combo
  ImGuiWindow* popup = open_popup_window();
  ASSERT_NE(popup, nullptr);
  const float line = popup->DC.CursorStartPos.y;
  const float rows_height = popup->ContentSize.y / 3;  // "All Races", race 1, race 2
  click(popup->Pos.x + 30, line + rows_height * 2.5f);
  EXPECT_EQ(state().view, *model().race_zoom_range(2));
  EXPECT_TRUE(state().view_locked);
  // Playing from past the view's end: the locked view stays.
  const present::TimelineView locked = state().view;
  clock().base = locked.end + 60;
  clock().play();
  settle(2);
  EXPECT_EQ(state().view, locked);
  // One wheel step over the track area and the view follows again.
  move(x_of((locked.start + locked.end) / 2), track_y());
  queue(platform::WheelTurned{0, 1});
  settle(3);
  EXPECT_FALSE(state().view_locked);
  EXPECT_LE(state().view.start, clock().now());
  EXPECT_GE(state().view.end, clock().now());
}

TEST_F(TimelineUiTest, ANarrowHeaderShrinksTheZoomLabelAndExplainsItOnHover) {
  const GuiText text(*app_->gpu->fonts);
  const LabelFit fit = label_fits(text, "Race 2 @ 14:09", 1, 10, 8);
  EXPECT_FLOAT_EQ(fit.size, 8);
  EXPECT_TRUE(fit.too_wide);
  const LabelFit roomy = label_fits(text, "All Races", 200, 10, 8);
  EXPECT_FLOAT_EQ(roomy.size, 10);
  EXPECT_FALSE(roomy.too_wide);
  width_ = 120;  // a 48-pt header column
  move(10, kTop + 9);
  settle();
  ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
  ASSERT_NE(tooltip, nullptr);
  EXPECT_TRUE(tooltip->Active);
}

TEST_F(TimelineUiTest, TheCommentMenuAddsEverywhereAndDeletesTheNearbyComment) {
  const present::TimelineEvent comment = model().comments.at(0);
  // Away from every comment: only the add item.
  const double away = comment.time + 400;
  click(x_of(away), track_y(), 1);
  const double clicked_at = pointer_time();
  ASSERT_TRUE(comment_menu_open());
  EXPECT_FALSE(state().comment_target);
  ImGuiWindow* menu = open_popup_window();
  const float add_only = menu->ContentSize.y;
  auto actions = click(menu->DC.CursorStartPos.x + 10, menu->DC.CursorStartPos.y + 3);
  const auto begun = actions_of<action::BeginComment>(actions);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_NEAR(*begun[0].time, clicked_at, 1e-3);
  EXPECT_FALSE(comment_menu_open());

  // Within 8 pt of a comment: the delete item too.
  click(x_of(comment.time) + 5, track_y(), 1);
  ASSERT_TRUE(comment_menu_open());
  ASSERT_TRUE(state().comment_target);
  menu = open_popup_window();
  EXPECT_GT(menu->ContentSize.y, add_only);
  actions = click(menu->DC.CursorStartPos.x + 10, menu->DC.CursorStartPos.y + menu->ContentSize.y - 3);
  const auto deleted = actions_of<action::DeleteComment>(actions);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].boat, comment.source->boat_key);
  EXPECT_EQ(deleted[0].time, comment.time);
  EXPECT_EQ(deleted[0].index, comment.annotation_index);

  // Deleted elsewhere while the menu is open: the delete item goes, the add item stays.
  click(x_of(comment.time) + 5, track_y(), 1);
  ASSERT_TRUE(comment_menu_open());
  app_->document->model.timeline.comments.erase(app_->document->model.timeline.comments.begin());
  settle();
  EXPECT_FLOAT_EQ(open_popup_window()->ContentSize.y, add_only);
}

TEST_F(TimelineUiTest, ARightClickOnTheClearButtonOpensNothing) {
  const double t0 = model().races.at(0).start + 600;
  state().selection = present::TimeSelection{t0, t0 + 1200};
  settle();
  const present::TimelineGeometry g = geometry();
  const auto [x0, x1] = present::selection_x_range(g, state().view, *state().selection);
  // Where the clear button is: right of the length text, in the axis strip.
  const GuiText text(*app_->gpu->fonts);
  const float tw = text.width(present::selection_length_text(1200), proportional(9));
  const auto pill = present::selection_pill(g, x0, x1, tw);
  ASSERT_TRUE(pill);
  const float bx = pill->button_left + 6;
  const float by = pill->button_top + 6;
  click(bx, by, 1);
  EXPECT_FALSE(comment_menu_open());
  // A primary click on it clears the selection without seeking.
  EXPECT_TRUE(actions_of<action::SeekTo>(click(bx, by)).empty());
  EXPECT_FALSE(state().selection);
  // A selection 52 pt wide has no pill: a right-click there opens the menu.
  const double per_point = (state().view.end - state().view.start) / g.track_width;
  state().selection = present::TimeSelection{t0, t0 + 52 * per_point};
  settle();
  click(x_of(t0) + 30, g.top + 7, 1);
  EXPECT_TRUE(comment_menu_open());
}

}  // namespace
}  // namespace tavio

namespace tavio {
namespace {

// Pixels of one timeline pass drawn offscreen, as a capture file reads.
class TimelinePixelsTest : public TimelineUiTest {
 protected:
  testing::PpmImage draw_offscreen() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("timeline-pixels-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    DocumentWindow& window = app_->windows.at(id_);
    auto target = gpu::Texture::create(*app_->gpu->gl->device(), {"timeline", window.surface_config.width,
                                                                  window.surface_config.height,
                                                                  app_->gpu->surface_format, /*render_target=*/true});
    EXPECT_TRUE(target.ok());
    testing::PpmImage image;
    if (!target.ok()) return image;
    for (int i = 0; i < 3; ++i) {
      pass();
      EXPECT_TRUE(gui().render(target->get(), {0, 0, 0, 1}).ok());
    }
    app_->gpu->gl->device()->make_current();
    EXPECT_TRUE(write_capture_frame(*app_->gpu->gl->device(), **target, dir, "timeline"));
    image = testing::read_ppm(dir / "timeline.ppm");
    std::filesystem::remove_all(dir);
    return image;
  }
  // Pixels of the colour within the rows y0..y1 and the columns x0..x1 (tolerance 2 per
  // channel; x1 < 0: to the right edge).
  static std::size_t count(const testing::PpmImage& image, int y0, int y1, std::array<std::uint8_t, 3> rgb,
                           int x0 = 0, int x1 = -1) {
    auto at_least_0 = [](int v) { return static_cast<std::uint32_t>(std::max(v, 0)); };
    return image.count_near(rgb[0], rgb[1], rgb[2], 2, at_least_0(y0), at_least_0(y1), at_least_0(x0),
                            x1 < 0 ? UINT32_MAX : at_least_0(x1));
  }
};

TEST_F(TimelinePixelsTest, PlayheadLegsMissingVideoAndPhotoTick) {
  clock().base = 1718448300;  // 2024-06-15T10:45:00Z
  // The onboard group: its video is missing for a while and it holds a photo.
  std::size_t onboard = 0;
  while (onboard < model().bands.size() && model().bands[onboard].unresolved.empty()) ++onboard;
  ASSERT_LT(onboard, model().bands.size());
  ASSERT_FALSE(model().bands[onboard].stills.empty());
  const double photo = model().bands[onboard].stills[0];
  // The sample's photo carries a comment made at the same second, whose line is drawn over
  // the tick and tints every column of it: that comment is left out here.
  std::erase_if(app_->document->model.timeline.comments,
                [&](const present::TimelineEvent& comment) { return comment.time == photo; });
  const testing::PpmImage image = draw_offscreen();
  ASSERT_GT(image.width, 0u);
  const present::TimelineGeometry g = geometry();
  const int top = static_cast<int>(g.top);
  // The playhead: a red column over 40 px high.
  const int px = static_cast<int>(x_of(clock().base));
  int tallest = 0;
  for (int x = px - 2; x <= px + 2; ++x) {
    int run = 0;
    for (int y = top; y < static_cast<int>(g.bottom); ++y) {
      const std::uint8_t* p = image.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
      run = p[0] >= 180 && p[1] <= 60 && p[2] <= 60 ? run + 1 : 0;
      tallest = std::max(tallest, run);
    }
  }
  EXPECT_GT(tallest, 40);
  // Upwind and downwind legs in the "Data" row.
  const int data0 = static_cast<int>(g.data_top), data1 = static_cast<int>(g.data_bottom);
  EXPECT_GT(count(image, data0, data1, {82, 82, 136}), 50u);
  EXPECT_GT(count(image, data0, data1, {136, 98, 59}), 50u);
  // The missing onboard video, where it would play; the photo tick.
  const present::TimeRange missing = model().bands[onboard].unresolved.at(0);
  const int t0 = static_cast<int>(g.track_top(onboard)), t1 = static_cast<int>(g.track_top(onboard + 1));
  EXPECT_GT(count(image, t0, t1, {147, 53, 53}, static_cast<int>(x_of(missing.start)) + 2,
                  static_cast<int>(x_of(missing.end)) - 2),
            20u);
  EXPECT_EQ(count(image, t0, t1, {147, 53, 53}, 0, static_cast<int>(x_of(missing.start)) - 2), 0u);
  const int still = static_cast<int>(x_of(photo));
  EXPECT_GT(count(image, t0 + 2, t1 - 2, {20, 208, 57}, still - 3, still + 4), 10u);
}

}  // namespace
}  // namespace tavio
