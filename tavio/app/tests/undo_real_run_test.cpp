// A whole editing session on a copy of the sample race, in a headless application through
// the action queue: a comment added, undone and redone, a media group renamed, the document
// saved; the saved file is a sound archive that the program's own report reads back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/x_session.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

TEST(UndoRealRun, ACommentAndARenameSurviveTheSave) {
  const fs::path dir = fs::temp_directory_path() / ("tavio-undo-real-run-copy-" + std::to_string(::getpid()));
  testing::prepare_sample_copy(dir);
  const fs::path document = dir / "race.tvd3";
  {
    // The application lives in this inner scope, so it is gone before the saved file is checked by
    // unzip and by a separate run of the program.
    testing::HeadlessApp run("tavio-undo-real-run");
    App& app = run.app();
    run.resume();
    open_document(app, document, false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run.settle_load());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app.document);
    auto title = [&] { return app.windows.at(*app.main_window).window->title(); };
    // Every action is queued first and the queue is then run once, so the actions execute in the
    // order given.
    auto drain = [&](std::initializer_list<Action> actions) {
      for (const Action& action : actions) push_action(app, *app.main_window, action);
      run_pending_actions(app, run.loop());
    };
    const std::string unedited = title();

    drain({action::AddComment{"Pin end favoured", "NOR7", 1718447700}, action::Undo{}, action::Redo{},
           action::RenameMediaGroup{"Bow camera", {"MediaGroup_onboard", "Onboard camera"}}});
    // Add, undo and redo leave the comment as step 1, and the rename makes step 2.
    EXPECT_EQ(app.document->history.cursor, 2u);
    EXPECT_NE(title(), unedited);
    drain({action::Save{}});
    EXPECT_FALSE(app.document->is_edited());
    // After the save the title matches the unedited one again, since the title shows only whether
    // the document is edited.
    EXPECT_EQ(title(), unedited);
    EXPECT_EQ(run.dialogs().records().size(), 0u);
    // This undo moves the cursor off the saved mark, but it is never saved, so the file still
    // holds both edits.
    drain({action::Undo{}});
    EXPECT_NE(title(), unedited);
    EXPECT_TRUE(app.document->is_edited());
  }

  // Exit code 0 from "unzip -t" means the saved archive tests sound.
  EXPECT_EQ(testing::run_command({"unzip", "-t", document.string()}).first, 0);
  const testing::ProgramRun dump = testing::run_tavio({"--dump", document.string()}, dir / "run");
  ASSERT_EQ(dump.code, 0) << dump.err;
  EXPECT_NE(dump.out.find("Fjord Runner \u2014 14 channels, 8 comments"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("comments: 11\n  1718447700.0 s  Pin end favoured"), std::string::npos) << dump.out;
  EXPECT_NE(dump.out.find("[Bow camera] 3 asset(s)"), std::string::npos) << dump.out;
  // The rename changed only the group's name; its source id stays MediaGroup_onboard.
  EXPECT_NE(dump.out.find("[Bow camera] source_id=MediaGroup_onboard 2 span(s)"), std::string::npos) << dump.out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tavio
