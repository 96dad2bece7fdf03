// Random series of edits, undos, redos and saves through the action queue on a copy of the
// sample race: every undo and redo gives back the exact body that the same step had before,
// the document counts as edited exactly away from its saved mark, and undoing everything
// gives back the loaded bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/json/writer.h"
#include "tavio/app/core/app.h"
#include "tavio/app/core/action_queue.h"
#include "tavio/app/turn/execute_action.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/x_session.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

// Says yes to every question; nobody reads the boxes.
class AgreeingDialogs final : public platform::Dialogs {
 public:
  platform::MessageAnswer show_message(const platform::MessageBoxRequest& request) override {
    return request.buttons == platform::MessageButtons::Ok ? platform::MessageAnswer::Ok
                                                           : platform::MessageAnswer::Yes;
  }
  std::vector<fs::path> pick_open(const platform::OpenRequest&) override { return {}; }
  std::optional<fs::path> pick_save(const platform::SaveRequest&) override { return std::nullopt; }
};

class RandomSeries {
 public:
  // Without `restructure`, no file or group is moved or removed, so no step is ever pruned.
  RandomSeries(testing::HeadlessApp& run, unsigned seed, bool restructure)
      : run_(run), random_(seed), restructure_(restructure) {}

  App& app() { return run_.app(); }
  OpenDocument& document() { return *app().document; }
  std::string body() { return base::json::to_compact(document().model.analysis.document->body); }
  const datasource::Document& content() { return document().model.analysis.document->document; }
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }

  std::optional<MediaFileReference> some_file() {
    std::vector<MediaFileReference> files;
    for (const datasource::MediaGroup& group : content().media_groups) {
      for (const datasource::Asset& asset : group.assets) files.push_back({{group.key, group.name}, asset.key, asset.name});
    }
    if (files.empty()) return std::nullopt;
    return files[pick(files.size())];
  }
  std::optional<GroupReference> some_group() {
    const auto& groups = content().media_groups;
    if (groups.empty()) return std::nullopt;
    const datasource::MediaGroup& group = groups[pick(groups.size())];
    return GroupReference{group.key, group.name};
  }

  // One random request; none when the document offers nothing to aim it at.
  std::optional<Action> next_action() {
    static const char* const kBoats[] = {"NOR7", "GER12", "DEN3"};
    switch (pick(11)) {
      case 0: return action::AddComment{"note " + std::to_string(pick(1000)), kBoats[pick(3)], 1718447700.0 + pick(600)};
      case 1:
      case 2: return action::Undo{};
      case 3: return action::Redo{};
      case 4:
        if (auto group = some_group()) return action::RenameMediaGroup{"Name " + std::to_string(pick(4)), *group};
        return std::nullopt;
      case 5: return action::AddMediaGroup{"Group " + std::to_string(pick(100))};
      case 6:
        if (!restructure_) return std::nullopt;
        if (auto file = some_file()) {
          if (pick(2) == 0) return action::MoveMedia{{*file}, action::MoveDestinationNewGroup{"Moved"}};
          if (auto group = some_group()) return action::MoveMedia{{*file}, action::MoveDestinationExisting{*group}};
        }
        return std::nullopt;
      case 7:
        if (!restructure_) return std::nullopt;
        if (auto file = some_file()) return action::RemoveMedia{{*file}};
        return std::nullopt;
      case 8:
        if (!restructure_) return std::nullopt;
        if (auto group = some_group()) return action::RemoveMediaGroup{*group};
        return std::nullopt;
      case 9:
        if (auto file = some_file()) return action::SetMediaTime{{*file}, action::OffsetChange{double(pick(50))}};
        return std::nullopt;
      default: return pick(3) == 0 ? std::optional<Action>(action::Save{}) : std::nullopt;
    }
  }

  // Runs `steps` requests, then undoes every step; false when a step was pruned (undoing
  // everything then ends at the body the oldest kept step started from).
  bool run(std::size_t steps) {
    const std::string loaded = body();
    std::vector<std::string> bodies{loaded};  // the body at each cursor position
    std::string saved = loaded;
    std::optional<std::size_t> saved_at = 0;  // the cursor position the file holds
    bool pruned = false;
    for (std::size_t i = 0; i < steps; ++i) {
      const std::optional<Action> request = next_action();
      if (!request) continue;
      const std::size_t cursor = document().history.cursor;
      push_action(app(), *app().main_window, *request);
      ::testing::internal::CaptureStderr();
      run_pending_actions(app(), run_.loop());
      ::testing::internal::GetCapturedStderr();
      const UndoHistory& history = document().history;
      const bool undo = std::holds_alternative<action::Undo>(*request);
      const bool redo = std::holds_alternative<action::Redo>(*request);
      // An applied edit always changes the body; a pruning push can leave the cursor where it was.
      if (undo || redo || body() == bodies.at(cursor)) {
        EXPECT_EQ(body(), bodies.at(history.cursor)) << "step " << i << " action " << request->index();
      } else {
        // A new step: the steps above the old cursor are gone, and with them a save made there;
        // pruning dropped the oldest ones.
        bodies.resize(cursor + 1);
        bodies.push_back(body());
        if (saved_at && *saved_at > cursor) saved_at.reset();
        EXPECT_LE(history.cursor, cursor + 1);
        if (const std::size_t dropped = cursor + 1 - history.cursor; dropped > 0) {
          bodies.erase(bodies.begin(), bodies.begin() + static_cast<std::ptrdiff_t>(dropped));
          saved_at.reset();
          pruned = true;
        }
      }
      EXPECT_EQ(history.entries.size() + 1, bodies.size());
      if (std::holds_alternative<action::Save>(*request)) {
        saved = body();
        saved_at = history.cursor;
      }
      EXPECT_EQ(document().is_edited(), saved_at != history.cursor) << "step " << i;
      if (!document().is_edited()) EXPECT_EQ(body(), saved);
    }
    while (document().history.cursor > 0) {
      const std::size_t cursor = document().history.cursor;
      push_action(app(), *app().main_window, action::Undo{});
      run_pending_actions(app(), run_.loop());
      if (document().history.cursor != cursor - 1) {
        ADD_FAILURE() << "an undo was refused";
        break;
      }
    }
    EXPECT_EQ(body(), bodies.front());
    if (!pruned) EXPECT_EQ(body(), loaded);
    return !pruned;
  }

 private:
  testing::HeadlessApp& run_;
  std::mt19937 random_;
  bool restructure_;
};

TEST(UndoRandomSeries, UndoAndRedoGiveBackEachStepsBody) {
  const fs::path dir = fs::temp_directory_path() / ("tavio-undo-random-copy-" + std::to_string(::getpid()));
  testing::prepare_sample_copy(dir);
  struct Series {
    unsigned seed;
    bool restructure;
  };
  for (const Series series : {Series{1, false}, Series{7, false}, Series{42, true}}) {
    SCOPED_TRACE(series.seed);
    fs::copy_file(testing::sample_document(), dir / "race.tvd3", fs::copy_options::overwrite_existing);
    testing::HeadlessApp run("tavio-undo-random");
    run.app().dialogs = std::make_unique<AgreeingDialogs>();
    run.resume();
    // Saved once and opened again: a save records where and on which computer it was written,
    // so the saves of the series write the body as it was loaded.
    for (int pass = 0; pass < 2; ++pass) {
      open_document(run.app(), dir / "race.tvd3", false);
      ::testing::internal::CaptureStderr();
      const bool settled = run.settle_load();
      if (settled && run.app().document && pass == 0) {
        push_action(run.app(), *run.app().main_window, action::Save{});
        run_pending_actions(run.app(), run.loop());
      }
      const std::string logged = ::testing::internal::GetCapturedStderr();
      ASSERT_TRUE(settled && run.app().document) << logged;
    }
    const bool unpruned = RandomSeries(run, series.seed, series.restructure).run(40);
    if (!series.restructure) EXPECT_TRUE(unpruned);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tavio
