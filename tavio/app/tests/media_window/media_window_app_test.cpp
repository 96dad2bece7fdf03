// Media windows of a headless application on the sample race: opening, bringing forward,
// sizes, keys, the Delete request, dropped files, following moved files and new groups, and
// closing.

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "present/media/media_plans.h"
#include "tavio/app/core/capture.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/core/key_routing.h"
#include "tavio/app/media_window/media_frame_snapshot.h"
#include "tavio/app/media_window/media_windows.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/media_window_fixture.h"

namespace tavio {
namespace {
namespace media_window_app_test {

using testing::k360Key;
using testing::kOnboardKey;

class MediaWindowAppTest : public testing::MediaWindowFixture {};

TEST_F(MediaWindowAppTest, AskingTwiceForOneGroupBringsTheFirstWindowForward) {
  const platform::WindowId first = open(kOnboardKey).id();
  open_media_window(app(), loop(), std::string(kOnboardKey));
  ASSERT_EQ(app().media_windows.size(), 1u);
  // Without a group the most recently opened window comes forward.
  open_media_window(app(), loop(), std::nullopt);
  ASSERT_EQ(app().media_windows.size(), 1u);
  const platform::WindowId second = open(k360Key).id();
  ASSERT_EQ(app().media_windows.size(), 2u);
  EXPECT_NE(first, second);
  EXPECT_EQ(app().media_windows[0].target, (MediaWindowTarget{std::string(kOnboardKey), std::string("Onboard camera")}));
  EXPECT_EQ(app().media_windows[1].target, (MediaWindowTarget{std::string(k360Key), std::string("360 camera")}));
  // A key that names no group opens nothing new either.
  open_media_window(app(), loop(), std::string("no such group"));
  EXPECT_EQ(app().media_windows.size(), 2u);
  EXPECT_EQ(window_kind_of(app(), second), kWindowKindMedia);
}

TEST_F(MediaWindowAppTest, AZeroHeightResizeConfiguresHeightOne) {
  MediaWindow& window = open(kOnboardKey);
  event(window.id(), {platform::Resized{980, 0}, std::nullopt});
  EXPECT_EQ(window.surface_config.width, 980u);
  EXPECT_EQ(window.surface_config.height, 1u);
  EXPECT_TRUE(window.needs_repaint);
}

TEST_F(MediaWindowAppTest, CtrlAThenDeleteAsksToRemoveEverySelectedFile) {
  const platform::WindowId id = open(kOnboardKey).id();
  passes(id, 3);
  key(id, SDLK_a, KMOD_LCTRL);
  pass(id);
  MediaWindow& window = *find_media_window(app(), id);
  ASSERT_EQ(window.selection.selected.size(), 3u);
  EXPECT_TRUE(take_actions(id).empty());
  key(id, SDLK_DELETE);
  pass(id);
  const std::vector<Action> actions = take_actions(id);
  ASSERT_EQ(actions.size(), 1u);
  const auto& remove = std::get<action::RemoveMedia>(actions[0]);
  EXPECT_EQ(remove.selection, window.selection.selected);
  for (const MediaFileReference& file : remove.selection) EXPECT_EQ(file.group.key, kOnboardKey);
  // Closing a window with a selection repaints the document windows.
  for (auto& [wid, doc] : app().windows) doc.needs_repaint = false;
  close_media_window(app(), id);
  EXPECT_TRUE(app().media_windows.empty());
  for (auto& [wid, doc] : app().windows) EXPECT_TRUE(doc.needs_repaint);
}

TEST_F(MediaWindowAppTest, EscapeWithAPopupOpenClosesOnlyThePopup) {
  MediaWindow& window = open(kOnboardKey);
  const platform::WindowId id = window.id();
  passes(id, 3);
  // Right-click the Source File header: the column chooser opens.
  window.gui->queue_input(platform::PointerMoved{200, 67});
  window.gui->queue_input(platform::PointerButton{1, true});
  window.gui->queue_input(platform::PointerButton{1, false});
  passes(id, 4);
  ASSERT_TRUE(find_media_window(app(), id)->popup_open_after_pass);
  key(id, SDLK_ESCAPE);
  passes(id, 2);
  ASSERT_NE(find_media_window(app(), id), nullptr);
  EXPECT_FALSE(find_media_window(app(), id)->popup_open_after_pass);
  key(id, SDLK_ESCAPE);
  pass(id);
  EXPECT_EQ(find_media_window(app(), id), nullptr);
  EXPECT_TRUE(take_actions(id).empty());
}

TEST_F(MediaWindowAppTest, DroppedFilesAreAddedOnlyWhenTheDropIsAccepted) {
  const platform::WindowId id = open(kOnboardKey).id();
  pass(id);
  auto drop = [&](const char* path) {
    SDL_Event begin{};
    begin.type = SDL_DROPBEGIN;
    begin.drop.windowID = id;
    SDL_Event file{};
    file.type = SDL_DROPFILE;
    file.drop.windowID = id;
    file.drop.file = SDL_strdup(path);
    SDL_Event complete = begin;
    complete.type = SDL_DROPCOMPLETE;
    for (SDL_Event* e : {&begin, &file, &complete}) {
      auto routed = platform::take_drop_event(*e);
      ASSERT_TRUE(routed);
      EXPECT_EQ(routed->first, id);
      event(routed->first, routed->second);
    }
    EXPECT_EQ(file.drop.file, nullptr);  // copied and freed
    pass(id);
  };
  drop("/tmp/dropped.mp4");
  std::vector<Action> actions = take_actions(id);
  ASSERT_EQ(actions.size(), 1u);
  const auto& add = std::get<action::AddMedia>(actions[0]);
  EXPECT_EQ(add.group, (GroupReference{std::string(kOnboardKey), std::string("Onboard camera")}));
  EXPECT_EQ(add.source, action::AddMediaSource(action::GivenFiles{{"/tmp/dropped.mp4"}}));

  // A document without media groups: the drop is refused and nothing is queued.
  app().document->model.analysis.document_mut()->document.media_groups.clear();
  drop("/tmp/again.mp4");
  EXPECT_TRUE(take_actions(id).empty());
  EXPECT_FALSE(find_media_window(app(), id)->target);
}

// The widths the table's columns were given in the last pass, and the style's item spacing.
std::vector<float> table_widths(MediaWindow& window, float* spacing = nullptr) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(window.gui->context());
  if (spacing != nullptr) *spacing = ImGui::GetStyle().ItemSpacing.x;
  std::vector<float> widths;
  if (ImGui::GetCurrentContext()->Tables.GetBufSize() == 1) {
    const ImGuiTable& table = *ImGui::GetCurrentContext()->Tables.GetByIndex(0);
    for (int n = 0; n < table.ColumnsCount; ++n) widths.push_back(table.Columns[n].WidthRequest);
  }
  ImGui::SetCurrentContext(previous);
  return widths;
}

TEST_F(MediaWindowAppTest, HidingAColumnGivesTheRemainingColumnsTheirComputedWidths) {
  const platform::WindowId id = open(kOnboardKey).id();
  passes(id, 3);
  MediaWindow& window = *find_media_window(app(), id);
  ASSERT_TRUE(window.table_layout);
  float spacing = 0;
  table_widths(window, &spacing);
  const auto expected = [&] {
    return present::media_column_widths(window.table_layout->width, spacing, window.table_layout->columns);
  };
  EXPECT_EQ(table_widths(window), expected());
  app().state.media_columns.file_time = false;
  window.needs_repaint = true;
  passes(id, 2);
  ASSERT_EQ(window.table_layout->columns, (std::vector<std::uint8_t>{0, 1, 2, 4, 6, 7}));
  const std::vector<float> widths = table_widths(window);
  EXPECT_EQ(widths, expected());
  ASSERT_EQ(widths.size(), 6u);
  EXPECT_EQ(widths[3], 74.0f);  // Offset, where File Time was
}

// The window's last drawn picture.
testing::PpmImage captured(App& app, MediaWindow& window, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  app.gpu->gl->device()->make_current();
  if (!window.offscreen_target || !write_capture_frame(*app.gpu->gl->device(), *window.offscreen_target, dir, name)) {
    return {};
  }
  testing::PpmImage image = testing::read_ppm(dir / (name + ".ppm"));
  std::filesystem::remove(dir / (name + ".ppm"));
  return image;
}

// Whether one of the pixels x and x + 1 of row y has the colour (the outline is 2 wide).
bool colour_at(const testing::PpmImage& image, std::uint32_t x, std::uint32_t y, int r, int g, int b) {
  for (std::uint32_t column : {x, x + 1}) {
    const std::uint8_t* p = image.at(column, y);
    if (std::abs(p[0] - r) <= 6 && std::abs(p[1] - g) <= 6 && std::abs(p[2] - b) <= 6) return true;
  }
  return false;
}

TEST_F(MediaWindowAppTest, TheDropOverlayOutlinesTheWindowInTheAnswersColour) {
  MediaWindow& window = open(kOnboardKey);
  const platform::WindowId id = window.id();
  passes(id, 3);
  const testing::PpmImage plain = captured(app(), window, "media-window-plain-" + std::to_string(::getpid()));
  ASSERT_GT(plain.width, 100u);
  const std::uint32_t middle = plain.height / 2;
  EXPECT_FALSE(colour_at(plain, 6, middle, 120, 160, 255));

  // A drag over the window (SDL on X11 reports none before the drop, so it is forced here).
  window.drag_active = true;
  passes(id, 2);
  const testing::PpmImage accepted = captured(app(), window, "media-window-accept-" + std::to_string(::getpid()));
  ASSERT_EQ(accepted.width, plain.width);
  EXPECT_TRUE(colour_at(accepted, 6, middle, 120, 160, 255));
  // Inside the outline the window is darkened.
  const std::uint8_t* before = plain.at(plain.width / 3, middle + 40);
  const std::uint8_t* after = accepted.at(plain.width / 3, middle + 40);
  EXPECT_LT(after[0] + after[1] + after[2], before[0] + before[1] + before[2]);

  // Without media groups the answer is a refusal, drawn grey.
  app().document->model.analysis.document_mut()->document.media_groups.clear();
  passes(id, 2);
  const testing::PpmImage refused = captured(app(), window, "media-window-refuse-" + std::to_string(::getpid()));
  EXPECT_TRUE(colour_at(refused, 6, middle, 120, 120, 120));
}

// Files moved from a media window: that window shows the destination with them selected (and a
// new group's name open for editing); another window on the destination selects them too.
TEST_F(MediaWindowAppTest, MovedFilesAreFollowedToTheirGroup) {
  const platform::WindowId from = open(kOnboardKey).id();
  const platform::WindowId other = open(k360Key).id();
  passes(from, 3);
  passes(other, 3);
  key(from, SDLK_a, KMOD_LCTRL);
  pass(from);
  ASSERT_EQ(find_media_window(app(), from)->selection.selected.size(), 3u);
  const MediaFileReference moved = find_media_window(app(), from)->selection.selected.front();
  const GroupReference three_sixty{std::string(k360Key), std::string("360 camera")};
  // The file as the destination names it.
  auto in_group = [&](const GroupReference& group) {
    MediaFileReference file = moved;
    file.group = group;
    return MediaSelection{file};
  };

  push_action(app(), from, action::MoveMedia{{moved}, action::MoveDestinationExisting{three_sixty}});
  run_pending_actions(app(), loop());
  for (const platform::WindowId id : {from, other}) {
    MediaWindow& window = *find_media_window(app(), id);
    EXPECT_EQ(window.target, three_sixty);
    EXPECT_FALSE(window.rename);
    EXPECT_EQ(window.pending_selection, in_group(three_sixty));
    passes(id, 2);
    EXPECT_EQ(window.selection.selected, in_group(three_sixty));
  }

  push_action(app(), from, action::MoveMedia{in_group(three_sixty), action::MoveDestinationNewGroup{"Race 2"}});
  run_pending_actions(app(), loop());
  const datasource::MediaGroup& fresh = app().document->model.analysis.document->document.media_groups.back();
  ASSERT_EQ(fresh.name, "Race 2");
  const GroupReference race_two{fresh.key, fresh.name};
  MediaWindow& window = *find_media_window(app(), from);
  EXPECT_EQ(window.target, race_two);
  ASSERT_TRUE(window.rename);
  EXPECT_EQ(window.rename->name, "Race 2");
  EXPECT_EQ(window.rename->group, race_two);
  passes(from, 2);
  EXPECT_EQ(window.selection.selected, in_group(race_two));
  // The other window stays on its group; the file left it.
  EXPECT_EQ(find_media_window(app(), other)->target, three_sixty);
  EXPECT_FALSE(find_media_window(app(), other)->pending_selection);
}

// "New Group…" in a media window leaves it on the new, empty group with its name open for
// editing; from a document window no media window moves.
TEST_F(MediaWindowAppTest, ANewGroupIsShownByTheMediaWindowThatAskedForIt) {
  const platform::WindowId id = open(kOnboardKey).id();
  passes(id, 3);
  key(id, SDLK_a, KMOD_LCTRL);
  pass(id);
  ASSERT_FALSE(find_media_window(app(), id)->selection.selected.empty());
  const std::size_t groups = app().document->model.analysis.document->document.media_groups.size();

  push_action(app(), *app().main_window, action::AddMediaGroup{"Elsewhere"});
  run_pending_actions(app(), loop());
  ASSERT_EQ(app().document->model.analysis.document->document.media_groups.size(), groups + 1);
  EXPECT_EQ(find_media_window(app(), id)->target, (GroupReference{std::string(kOnboardKey), std::string("Onboard camera")}));
  EXPECT_FALSE(find_media_window(app(), id)->rename);

  push_action(app(), id, action::AddMediaGroup{"Chase boat"});
  run_pending_actions(app(), loop());
  const datasource::MediaGroup& fresh = app().document->model.analysis.document->document.media_groups.back();
  ASSERT_EQ(fresh.name, "Chase boat");
  MediaWindow& window = *find_media_window(app(), id);
  EXPECT_EQ(window.target, (GroupReference{fresh.key, fresh.name}));
  EXPECT_TRUE(window.selection.selected.empty());
  ASSERT_TRUE(window.rename);
  EXPECT_EQ(window.rename->name, "Chase boat");
  EXPECT_TRUE(window.needs_repaint);
  passes(id, 2);
  EXPECT_EQ(window.target, (GroupReference{fresh.key, fresh.name}));
}

TEST_F(MediaWindowAppTest, TheLastDocumentWindowTakesTheMediaWindowsWithIt) {
  open(kOnboardKey);
  open(k360Key);
  ASSERT_EQ(app().media_windows.size(), 2u);
  const std::vector<platform::WindowId> documents = app().windows_in_order();
  for (platform::WindowId id : documents) event(id, {platform::CloseRequested{}, std::nullopt});
  EXPECT_TRUE(app().media_windows.empty());
}

}  // namespace media_window_app_test
}  // namespace
}  // namespace tavio
