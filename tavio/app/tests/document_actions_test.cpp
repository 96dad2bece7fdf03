// The document and application commands on the sample race: the picker comes before the
// question, a cancelled question keeps the document, a cancelled quit changes nothing, a new
// window shows one pane of the asked source, and the exports refuse what they cannot export.

#include "tavio/app/commands/document_actions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/tests/support/breadcrumbs.h"
#include "tavio/app/tests/support/headless_app.h"

namespace tavio {
namespace {

using platform::MessageAnswer;
using platform::ScriptedDialogs;
using testing::HeadlessApp;
using Paths = std::vector<std::filesystem::path>;

class DocumentActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = std::make_unique<HeadlessApp>("tavio-document-actions");
    run_->open_sample();
  }
  App& app() { return run_->app(); }
  WindowId main() { return *app().main_window; }
  void run(std::vector<Action> actions) {
    run_->drain(std::move(actions), main());
  }
  // Makes the open document count as edited.
  void mark_edited() { app().document->history.saved_mark.reset(); }
  std::vector<ScriptedDialogs::Record::Kind> asked() const {
    std::vector<ScriptedDialogs::Record::Kind> kinds;
    for (const auto& record : run_->dialogs().records()) kinds.push_back(record.kind);
    return kinds;
  }
  // The program's own lines on stderr while the actions run. The groups' media workers log on
  // their own threads (a stream's colour space, say) whenever they get to it, so their lines are
  // left out.
  std::string captured(std::vector<Action> actions) {
    ::testing::internal::CaptureStderr();
    run(std::move(actions));
    std::istringstream all(::testing::internal::GetCapturedStderr());
    std::string own;
    for (std::string line; std::getline(all, line);) {
      if (line.starts_with("[tavio] ")) own += line + "\n";
    }
    return own;
  }

  std::unique_ptr<HeadlessApp> run_;
};

using Kind = ScriptedDialogs::Record::Kind;

TEST_F(DocumentActionsTest, OpenAsksForTheFileFirstThenAboutUnsavedChanges) {
  mark_edited();
  // Cancelling the picker asks nothing more.
  run({action::OpenDocument{}});
  EXPECT_EQ(asked(), (std::vector<Kind>{Kind::Open}));
  EXPECT_FALSE(app().loader);
  // A file chosen, then the question cancelled: the current document stays.
  run_->dialogs().push(Paths{testing::sample_document()});
  run_->dialogs().push(MessageAnswer::Cancel);
  run({action::OpenDocument{}});
  EXPECT_EQ(asked(), (std::vector<Kind>{Kind::Open, Kind::Open, Kind::Message}));
  EXPECT_EQ(run_->dialogs().records().back().title, "Save changes before closing?");
  EXPECT_FALSE(app().loader);
  EXPECT_TRUE(app().document);
  // Answered No: the chosen file loads in place of the document.
  run_->dialogs().push(Paths{testing::sample_document()});
  run_->dialogs().push(MessageAnswer::No);
  run({action::OpenDocument{}});
  ASSERT_TRUE(app().loader);
  EXPECT_EQ(app().loader->path, testing::sample_document());
  EXPECT_FALSE(app().loader->reload);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(run_->settle_load());
  ::testing::internal::GetCapturedStderr();
}

TEST_F(DocumentActionsTest, OpeningTheOpenDocumentByPathLoadsItAgain) {
  run({action::OpenPath{testing::sample_document()}});
  EXPECT_TRUE(asked().empty());  // nothing is edited
  ASSERT_TRUE(app().loader);
  EXPECT_FALSE(app().document);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run_->settle_load());
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(app().document);
}

TEST_F(DocumentActionsTest, QuitAnsweredWithCancelChangesNothing) {
  mark_edited();
  run_->dialogs().push(MessageAnswer::Cancel);
  run({action::Quit{}});
  EXPECT_EQ(asked(), (std::vector<Kind>{Kind::Message}));
  EXPECT_FALSE(app().quit);
  EXPECT_TRUE(app().document);
}

TEST_F(DocumentActionsTest, ANewWindowShowsOnePaneOfTheAskedSourceElseTheFirst) {
  const std::vector<PlaybackSession>& sessions = app().document->sessions;
  ASSERT_GE(sessions.size(), 2u);
  const std::string second = sessions[1].key;
  struct Case {
    std::optional<std::string> source;
    std::string shown;
  };
  const Case cases[] = {{second, second}, {std::nullopt, sessions[0].key}, {"no-such-group", sessions[0].key}};
  testing::BreadcrumbRecorder breadcrumbs;
  for (const Case& c : cases) {
    const std::size_t before = app().windows.size();
    run({action::NewWindow{c.source}});
    ASSERT_EQ(app().windows.size(), before + 1);
    const DocumentWindow& made = app().windows.at(*app().last_focused_window);
    const std::vector<present::PaneEntry> panes = made.layout.leaves();
    ASSERT_EQ(panes.size(), 1u);
    EXPECT_EQ(panes[0].content, present::PaneContent::media(c.shown)) << c.source.value_or("(none)");
    EXPECT_EQ(made.window->title(), app().windows.at(main()).window->title());
  }
  // One breadcrumb per new window, counting the windows then open.
  std::vector<std::uint64_t> counts;
  for (const base::json::JsonValue& crumb : breadcrumbs.crumbs()) {
    const base::json::JsonValue* message = crumb.find("message");
    if (message == nullptr || message->as_string() != "new window") continue;
    EXPECT_EQ(crumb.find("category")->as_string(), "window");
    EXPECT_EQ(crumb.find("type")->as_string(), "user");
    EXPECT_EQ(crumb.find("level")->as_string(), "info");
    counts.push_back(crumb.find("data")->find("windows")->as_uint());
  }
  EXPECT_EQ(counts, (std::vector<std::uint64_t>{2, 3, 4}));
}

TEST_F(DocumentActionsTest, ExportsRefuseSourcesTheDocumentDoesNotHave) {
  const std::string source = app().document->sessions.front().key;
  EXPECT_EQ(captured({action::ExportVideo{"gone"}}), "[tavio] export: gone is not in this document\n");
  EXPECT_EQ(captured({action::ExportManeuverClips{"gone"}}),
            "[tavio] maneuver export: gone is not in this document\n");
  EXPECT_EQ(captured({action::ExportVideo{source}, action::ExportManeuverClips{source}}), "");
  EXPECT_EQ(captured({action::ExportPhoto{"gone"}, action::ExportAllPhotos{"gone"}}),
            "[tavio] photo export: no chain for source gone\n[tavio] photo export: no chain for source gone\n");
  // Without tacks or gybes the maneuver export does nothing and says nothing.
  app().document->model.timeline.maneuvers.clear();
  EXPECT_EQ(captured({action::ExportManeuverClips{source}}), "");
  // Without a document the video export is dropped silently.
  app().document.reset();
  EXPECT_EQ(captured({action::ExportVideo{"gone"}, action::ExportManeuverClips{"gone"}}), "");
}

}  // namespace
}  // namespace tavio
