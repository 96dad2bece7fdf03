// Escape over the real floating panels of the sample race's windows: only the foremost panel
// closes (export dialog, then add-comment panel, then metrics editor), and the export dialog
// lives in the last focused document window only, moving to the other once that one closes.

#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "tavio/app/chrome/floating_panels.h"
#include "tavio/app/export/export_entry_points.h"
#include "tavio/app/tests/chrome/pass_driver.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/widgets/control_places.h"

namespace tavio {
namespace {

class EscapeOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.open_sample();
    first_ = *app().main_window;
    for (const present::MediaGroupPlan& plan : app().document->model.plans) {
      for (const present::MediaSpan& span : plan.spans) {
        if (span.path.filename() == "GX010042.MP4") video_ = plan.key;
      }
    }
    ASSERT_FALSE(video_.empty());
  }

  App& app() { return run_.app(); }
  DocumentWindow& window(WindowId id) { return app().windows.at(id); }
  testing::PassDriver& driver(WindowId id) {
    auto found = drivers_.find(id);
    if (found == drivers_.end()) found = drivers_.emplace(id, std::make_unique<testing::PassDriver>(app(), id)).first;
    return *found->second;
  }

  void open_metrics_editor(WindowId id) {
    const auto pane = window(id).layout.leaves().front().pane;
    window(id).metrics_editor = MetricsEditorState::opened(pane, 1, app().state.settings.overlay_scale);
  }
  void open_add_comment(WindowId id) {
    window(id).comment_draft =
        present::CommentDraft::at_time(app().document->model.timeline, app().document->clock.now());
  }
  void open_export_dialog_for(WindowId id) {
    open_export_dialog(app(), id, video_, ExportDialogMode::Video);
    ASSERT_TRUE(app().export_dialog);
  }
  // Escape pressed in window `id`, with passes enough for the key to go down and up.
  void escape(WindowId id) {
    testing::PassDriver& d = driver(id);
    d.gui().queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, true, 0});
    d.gui().queue_input(platform::KeyChanged{SDL_SCANCODE_ESCAPE, false, 0});
    d.pass(3);
  }
  // Whether window `id`'s GUI shows the export dialog's modal.
  bool shows_export_dialog(WindowId id) {
    driver(id).pass(2);
    ImGui::SetCurrentContext(window(id).gui->context());
    ImGuiWindow* modal = ImGui::FindWindowByName("export-dialog");
    return modal != nullptr && modal->Active;
  }

  testing::HeadlessApp run_{"tavio-chrome-escape"};
  WindowId first_{};
  std::string video_;
  std::map<WindowId, std::unique_ptr<testing::PassDriver>> drivers_;
};

TEST_F(EscapeOrderTest, TheExportDialogClosesBeforeTheMetricsEditor) {
  open_metrics_editor(first_);
  open_export_dialog_for(first_);
  driver(first_).pass(3);
  EXPECT_EQ(topmost_floating_panel(app(), first_), FloatingPanel::ExportDialog);
  escape(first_);
  EXPECT_FALSE(app().export_dialog);
  // Dismissed, not launched.
  ASSERT_TRUE(app().pending_export);
  EXPECT_TRUE(std::holds_alternative<export_request::Close>(app().pending_export->request));
  ASSERT_TRUE(window(first_).metrics_editor);
  EXPECT_EQ(topmost_floating_panel(app(), first_), FloatingPanel::MetricsEditor);
  escape(first_);
  EXPECT_FALSE(window(first_).metrics_editor);
  EXPECT_EQ(topmost_floating_panel(app(), first_), std::nullopt);
}

TEST_F(EscapeOrderTest, TheAddCommentPanelClosesBeforeTheMetricsEditor) {
  open_metrics_editor(first_);
  open_add_comment(first_);
  driver(first_).pass(3);
  EXPECT_EQ(topmost_floating_panel(app(), first_), FloatingPanel::AddComment);
  escape(first_);
  EXPECT_FALSE(window(first_).comment_draft);
  ASSERT_TRUE(window(first_).metrics_editor);
  escape(first_);
  EXPECT_FALSE(window(first_).metrics_editor);
  // Nothing of it became an action: no comment was added.
  EXPECT_TRUE(driver(first_).taken<action::AddComment>().empty());
}

// A list open over the export dialog (its aspect choice) is in front of it: the first Escape
// closes the list, the next the dialog.
TEST_F(EscapeOrderTest, AListOpenOverTheExportDialogClosesBeforeIt) {
  open_export_dialog_for(first_);
  testing::PassDriver& d = driver(first_);
  d.pass(3);
  // The choice lies below the fold of the dialog's scrolling part in a window this small.
  ImGui::SetCurrentContext(window(first_).gui->context());
  for (ImGuiWindow* shown : GImGui->Windows) {
    if (std::string_view(shown->Name).starts_with("export-dialog/export-body")) ImGui::SetScrollY(shown, 10000.0f);
  }
  d.pass(3);
  const std::optional<ControlRect> aspect = control_place(window(first_).gui->context(), "pane:export-aspect");
  ASSERT_TRUE(aspect);
  d.click(aspect->centre());
  ImGui::SetCurrentContext(window(first_).gui->context());
  ASSERT_EQ(GImGui->OpenPopupStack.size(), 2);
  escape(first_);
  EXPECT_TRUE(app().export_dialog);
  ImGui::SetCurrentContext(window(first_).gui->context());
  EXPECT_EQ(GImGui->OpenPopupStack.size(), 1);
  escape(first_);
  EXPECT_FALSE(app().export_dialog);
}

TEST_F(EscapeOrderTest, WithTwoWindowsTheDialogIsTheLastFocusedOnesThenTheOthers) {
  ::testing::internal::CaptureStderr();
  app().create_document_window(run_.loop(), NewView{}, {});
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(app().windows.size(), 2u);
  const WindowId second = app().windows_in_order()[1];
  // The new window has the focus: the dialog shows there only, and Escape elsewhere leaves it.
  open_export_dialog_for(second);
  open_metrics_editor(first_);
  EXPECT_TRUE(shows_export_dialog(second));
  EXPECT_FALSE(shows_export_dialog(first_));
  EXPECT_EQ(topmost_floating_panel(app(), first_), FloatingPanel::MetricsEditor);
  escape(first_);
  EXPECT_TRUE(app().export_dialog);
  EXPECT_FALSE(window(first_).metrics_editor);
  escape(second);
  EXPECT_FALSE(app().export_dialog);

  // Once the focused window closes, a dialog opened then shows in the one that remains.
  open_export_dialog_for(second);
  EXPECT_TRUE(shows_export_dialog(second));
  drivers_.erase(second);
  app().window_event(run_.loop(), second, platform::WindowEvent{platform::CloseRequested{}, std::nullopt});
  ASSERT_EQ(app().windows.size(), 1u);
  ASSERT_TRUE(app().export_dialog);
  EXPECT_TRUE(shows_export_dialog(first_));
  escape(first_);
  EXPECT_FALSE(app().export_dialog);
}

}  // namespace
}  // namespace tavio
