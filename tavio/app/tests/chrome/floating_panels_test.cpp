// The floating panels' frame, Escape and backdrop clicks, the window that shows the
// application's dialogs, and the settings window's Escape.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tavio/app/core/app.h"
#include "tavio/app/widgets/floating_panel_frame.h"
#include "tavio/app/chrome/floating_panels.h"
#include "tavio/app/chrome/settings_window_ui.h"
#include "tavio/app/tests/support/gui_render.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

TEST(ExportDialogSize, FollowsTheWindow) {
  struct Case {
    ImVec2 area;
    float width, height, scroll;
  };
  const Case cases[] = {
      {ImVec2(1280, 760), 460, 736, 584},
      {ImVec2(300, 200), 276, 176, 48},
      {ImVec2(10, 10), 1, 1, 48},
  };
  for (const Case& c : cases) {
    const DialogSize size = export_dialog_size(c.area);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
    EXPECT_EQ(size.scroll_height, c.scroll);
  }
}

class FloatingFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::internal::CaptureStderr();
    run_.resume();
    ::testing::internal::GetCapturedStderr();
    gui_ = run_.app().windows.at(*run_.app().main_window).gui.get();
  }
  // Runs passes showing the frame until it closes; gives whether it is still open.
  bool passes(bool escape_allowed, int count = 3) {
    bool open = true;
    for (int i = 0; i < count && open; ++i) {
      EXPECT_TRUE(gui_->begin_frame().ok());
      open = floating_panel_frame("dialog", escape_allowed, [&](const DialogSize&) { ImGui::TextUnformatted("body"); });
      gui_->end_frame();
    }
    return open;
  }
  void press_escape() {
    gui_->queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, true, 0});
    gui_->queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, false, 0});
  }
  void click(float x, float y) {
    gui_->queue_input(platform::PointerMoved{x, y});
    gui_->queue_input(platform::PointerButton{0, true});
    gui_->queue_input(platform::PointerButton{0, false});
  }

  testing::HeadlessApp run_{"tavio-chrome-frame"};
  platform::GuiWindow* gui_ = nullptr;
};

TEST_F(FloatingFrameTest, EscapeClosesOnlyWhenTheFrameIsForemost) {
  ASSERT_TRUE(passes(false));
  press_escape();
  EXPECT_TRUE(passes(false));
  press_escape();
  EXPECT_FALSE(passes(true));
}

TEST_F(FloatingFrameTest, ABackdropClickClosesAndAClickInsideDoesNot) {
  ASSERT_TRUE(passes(true));
  click(640, 380);  // the window's centre, inside the panel
  EXPECT_TRUE(passes(true));
  click(5, 5);
  EXPECT_FALSE(passes(true));
}

TEST(FloatingFramePixels, DimsTheWindowAndFillsThePanel) {
  ::unsetenv("DISPLAY");
  const fs::path dir = fs::temp_directory_path() / ("tavio-chrome-modal-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_TRUE(testing::render_gui(
      [](const GuiText&, int) {
        // The toolkit fades the dimming in over a sixth of a second of its frame times: six
        // passes 60 ms apart leave it settled at its full strength.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(0, 0), ImVec2(400, 300), IM_COL32(255, 255, 255, 255));
        floating_panel_frame("dialog", true, [](const DialogSize&) {});
      },
      400, 300, dir, "modal"));
  const testing::PpmImage image = testing::read_ppm(dir / "modal.ppm");
  fs::remove_all(dir);
  // White under black at alpha 100: 255 · (1 − 100/255) = 155.
  const std::uint8_t* corner = image.at(3, 3);
  EXPECT_NEAR(corner[0], 155, 1);
  EXPECT_EQ(corner[0], corner[1]);
  EXPECT_EQ(corner[0], corner[2]);
  const std::uint8_t* centre = image.at(200, 150);
  EXPECT_EQ(centre[0], 32);
  EXPECT_EQ(centre[1], 32);
  EXPECT_EQ(centre[2], 32);
}

TEST(DialogWindow, LastFocusedDocumentWindowElseTheFirstRemaining) {
  testing::HeadlessApp run("tavio-chrome-dialogs");
  ::testing::internal::CaptureStderr();
  run.resume();
  App& app = run.app();
  const WindowId first = *app.main_window;
  // With one window the dialogs go to it, focused or not.
  EXPECT_EQ(dialog_window(app), first);
  app.create_document_window(run.loop(), NewView{}, {});
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(app.windows.size(), 2u);
  const WindowId second = app.windows_in_order()[1];
  // A new window takes the focus.
  EXPECT_EQ(dialog_window(app), second);
  app.window_event(run.loop(), first, platform::WindowEvent{platform::Focused{true}, std::nullopt});
  EXPECT_EQ(dialog_window(app), first);
  // The focused window closes: its dialogs move to the one that remains.
  app.window_event(run.loop(), first, platform::WindowEvent{platform::CloseRequested{}, std::nullopt});
  ASSERT_EQ(app.windows.size(), 1u);
  EXPECT_EQ(dialog_window(app), second);
  // No floating panel of its own is open; ids of no window answer none.
  EXPECT_FALSE(window_has_floating_panel(app, second));
  EXPECT_EQ(topmost_floating_panel(app, first), std::nullopt);
}

TEST_F(FloatingFrameTest, SettingsWindowClosesOnEscape) {
  const auto settings_pass = [&] {
    bool close = false;
    EXPECT_TRUE(gui_->begin_frame().ok());
    settings_window_ui(run_.app(), GuiText(*run_.app().gpu->fonts), close);
    gui_->end_frame();
    return close;
  };
  EXPECT_FALSE(settings_pass());
  press_escape();
  EXPECT_TRUE(settings_pass());
  EXPECT_FALSE(settings_pass());
}

}  // namespace
}  // namespace tavio
