// The add-comment panel of the sample race's window, opened the way the Add Comment command
// opens it (a draft set on the window), driven by typed text and keys.

#include <SDL.h>
#include <gtest/gtest.h>

#include "present/comments/comment_rows.h"
#include "tavio/app/widgets/control_places.h"
#include "tavio/app/panes/comments/primary_boat.h"
#include "tavio/app/tests/chrome/pass_driver.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

// Opens the sample race headless and drives its main window pass by pass, with no display.
class AddCommentPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.open_sample();
    app_ = &run_.app();
    window_ = *app_->main_window;
    driver_ = std::make_unique<testing::PassDriver>(*app_, window_);
    // Two passes give the window a laid-out GUI before any test opens the panel.
    driver_->pass(2);
  }
  DocumentWindow& window() { return app_->windows.at(window_); }
  const present::TimelineModel& timeline() { return app_->document->model.timeline; }
  void begin_comment() {
    window().comment_draft = present::CommentDraft::at_time(timeline(), app_->document->clock.now());
    // Three passes let the panel appear and its text box exist before keys are queued.
    driver_->pass(3);
  }
  void type(const std::string& text) {
    driver_->gui().queue_input(platform::TextTyped{text});
    driver_->pass(2);
  }
  // The modifier state is set before the key goes down, and the key goes down and up in separate
  // passes, so the panel sees the chord held; the modifiers are cleared afterwards so later typing
  // is plain.
  void press_return(std::uint16_t modifiers) {
    driver_->gui().queue_input(platform::ModifiersSet{modifiers});
    driver_->gui().queue_input(platform::KeyChanged{SDL_SCANCODE_RETURN, true, modifiers});
    driver_->pass(1);
    driver_->gui().queue_input(platform::KeyChanged{SDL_SCANCODE_RETURN, false, modifiers});
    driver_->gui().queue_input(platform::ModifiersSet{0});
    driver_->pass(2);
  }

  testing::HeadlessApp run_{"tavio-chrome-comment"};
  App* app_ = nullptr;
  WindowId window_ = 0;
  std::unique_ptr<testing::PassDriver> driver_;
};

TEST_F(AddCommentPanelTest, CtrlReturnQueuesOneCommentForThePrimaryBoatAndCloses) {
  begin_comment();
  ASSERT_TRUE(control_place(driver_->gui().context(), "comment-text"));
  // Taken before typing so the sent comment can be checked to keep the draft's time, not a later
  // one.
  const double time = window().comment_draft->time;
  type("Tacked late");
  EXPECT_EQ(window().comment_draft->text, "Tacked late");
  EXPECT_TRUE(window().comment_draft->edited);
  press_return(KMOD_LCTRL);
  // The driver's list is cleared as it is read, so a later read sees only new actions.
  const auto added = driver_->taken<action::AddComment>();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].text, "Tacked late");
  EXPECT_EQ(added[0].time, time);
  // The comment is tied to the window's primary boat, which the sample race must have.
  const std::optional<std::string> boat = primary_boat_key(*app_, window_);
  ASSERT_TRUE(boat);
  EXPECT_EQ(added[0].boat, *boat);
  // Sending drops the draft at once; the panel itself is gone after the next passes.
  EXPECT_FALSE(window().comment_draft.has_value());
  driver_->pass(2);
  EXPECT_FALSE(control_place(driver_->gui().context(), "comment-text"));
  // The passes' actions are collected by the driver, so the app's own queue stays empty.
  EXPECT_TRUE(app_->pending_actions.empty());

  // A refused comment reopens the form with its text, ready to send again.
  window().comment_draft = present::CommentDraft::with_text(timeline(), time, added[0].text);
  driver_->pass(3);
  ASSERT_TRUE(control_place(driver_->gui().context(), "comment-add"));
  // The add button sends like Ctrl+Return does.
  driver_->click(control_place(driver_->gui().context(), "comment-add")->centre());
  const auto again = driver_->taken<action::AddComment>();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].text, "Tacked late");
}

TEST_F(AddCommentPanelTest, ReturnAddsALineAndCtrlShiftReturnDoesNothing) {
  begin_comment();
  type("first");
  // Return with no modifier inserts a line break into the draft.
  press_return(0);
  type("second");
  EXPECT_EQ(window().comment_draft->text, "first\nsecond");
  // Adding Shift to Ctrl+Return keeps the draft and sends nothing.
  press_return(KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_TRUE(driver_->taken<action::AddComment>().empty());
  ASSERT_TRUE(window().comment_draft.has_value());
  EXPECT_EQ(window().comment_draft->text, "first\nsecond");
}

TEST_F(AddCommentPanelTest, NothingIsSentWhileTheTextIsBlankAndTheCloseButtonDropsTheDraft) {
  begin_comment();
  type("   ");
  // Text of only spaces counts as blank, so Ctrl+Return sends nothing and keeps the draft.
  press_return(KMOD_LCTRL);
  EXPECT_TRUE(driver_->taken<action::AddComment>().empty());
  ASSERT_TRUE(window().comment_draft.has_value());
  // A click on the dimmed area keeps the form and its text.
  driver_->click(ImVec2(5, 5));
  ASSERT_TRUE(window().comment_draft.has_value());
  EXPECT_EQ(window().comment_draft->text, "   ");
  const auto close = control_place(driver_->gui().context(), "comment-close");
  ASSERT_TRUE(close);
  driver_->click(close->centre());
  EXPECT_FALSE(window().comment_draft.has_value());
  // The backdrop click and the close button added no action of any kind since the last read.
  EXPECT_TRUE(driver_->actions.empty());
}

}  // namespace
}  // namespace tavio
