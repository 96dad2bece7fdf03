// The photo-export summary in the sample race's window: shown while the outcome is kept, and
// dismissed by its button, a click outside it or Escape.

#include <SDL.h>
#include <gtest/gtest.h>

#include "tavio/app/widgets/control_places.h"
#include "tavio/app/tests/chrome/pass_driver.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

// Sets a finished photo export as the app's kept outcome and checks that the summary's popup is
// open before each test.
class PhotoExportSummaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.open_sample();
    app_ = &run_.app();
    driver_ = std::make_unique<testing::PassDriver>(*app_, *app_->main_window);
    PhotoExportSummary summary;
    summary.folder = "/tmp/photos";
    summary.exported = 3;
    app_->photo_export_status = PhotoExportReply{summary};
    // Three passes let the summary's popup open.
    driver_->pass(3);
    ASSERT_NE(driver_->open_popup(), nullptr);
  }
  // Key down and key up fall in separate passes so the popup sees one whole press.
  void press_escape() {
    driver_->gui().queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, true, 0});
    driver_->pass(1);
    driver_->gui().queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, false, 0});
    driver_->pass(2);
  }

  testing::HeadlessApp run_{"tavio-chrome-photo-summary"};
  App* app_ = nullptr;
  std::unique_ptr<testing::PassDriver> driver_;
};

TEST_F(PhotoExportSummaryTest, StaysUntilOkIsClicked) {
  // More passes alone leave the summary up; only a dismissal clears the kept outcome.
  driver_->pass(3);
  EXPECT_TRUE(app_->photo_export_status.has_value());
  const std::optional<ControlRect> ok = control_place(driver_->gui().context(), "photo-summary-ok");
  ASSERT_TRUE(ok);
  driver_->click(ok->centre());
  EXPECT_FALSE(app_->photo_export_status.has_value());
  // Clearing the outcome also closes the popup.
  EXPECT_EQ(driver_->open_popup(), nullptr);
}

TEST_F(PhotoExportSummaryTest, AClickOutsideDismissesIt) {
  // A point in the window's corner, outside the popup.
  driver_->click(ImVec2(5, 5));
  EXPECT_FALSE(app_->photo_export_status.has_value());
}

TEST_F(PhotoExportSummaryTest, EscapeDismissesItAndNoCommentFormBehindSeesTheKey) {
  // A comment form is opened behind the summary to see which one takes the key.
  app_->windows.at(*app_->main_window).comment_draft =
      present::CommentDraft::at_time(app_->document->model.timeline, app_->document->clock.now());
  driver_->pass(2);
  press_escape();
  EXPECT_FALSE(app_->photo_export_status.has_value());
  // The draft survives, so the one Escape closed only the summary.
  EXPECT_TRUE(app_->windows.at(*app_->main_window).comment_draft.has_value());
}

}  // namespace
}  // namespace tavio
