// The undo history as plain bookkeeping over a small document: steps recorded, merged,
// undone, redone and pruned, with explicit instants for the nudge merge window.

#include "tavio/app/core/undo_history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "datasource/edit/offset_builders.h"
#include "datasource/edit/resolve.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "datasource/tests/edit/edit_fixture.h"

namespace tavio {
namespace {

using datasource::HistoryEntry;
using edit_test::body_text;
using std::chrono::milliseconds;

constexpr const char* kDocument = R"({"mediaGroups": [
    {"key": "G", "name": "Onboard", "assets": [{"key": "a", "timeOffsetSeconds": 10}, {"key": "b", "timeOffsetSeconds": 0}]},
    {"key": "H", "name": "Chase", "assets": [{"key": "c", "timeOffsetSeconds": -4}]}]})";

class UndoHistoryTest : public ::testing::Test {
 protected:
  HistoryEntry nudge(std::size_t group, double delta) {
    auto entry = datasource::edit_shift_media_offset(*datasource::group_identity(doc_, group),
                                                     datasource::group_asset_offsets(doc_, group), delta, std::nullopt);
    EXPECT_TRUE(entry);
    edit_test::apply_ok(doc_, entry->redo);
    return *entry;
  }
  // A nudge recorded `ms` milliseconds after the start.
  void nudge_at(std::size_t group, double delta, long ms) {
    history_.push_coalesced(nudge(group, delta), start_ + milliseconds(ms));
  }
  // False when the group already has that name (no step).
  bool rename(std::size_t group, const std::string& name) {
    auto entry = datasource::edit_rename_media_group(*datasource::group_identity(doc_, group),
                                                     datasource::current_group_name(doc_, group), name);
    if (!entry) return false;
    edit_test::apply_ok(doc_, entry->redo);
    history_.push(*entry);
    return true;
  }
  UndoRedoOutcome undo() { return step_history(history_, doc_, false); }
  UndoRedoOutcome redo() { return step_history(history_, doc_, true); }
  const base::json::JsonValue* offset_of(std::size_t group, std::size_t asset) {
    return doc_.body.find("mediaGroups")->as_array()[group].find("assets")->as_array()[asset].find("timeOffsetSeconds");
  }

  datasource::LoadedDocument doc_ = edit_test::document_from(kDocument);
  const std::string loaded_ = body_text(doc_);
  UndoHistory history_;
  const platform::Instant start_ = platform::Clock::now();
};

TEST_F(UndoHistoryTest, TwoQuickNudgesAreOneStepThatOneUndoTakesBack) {
  nudge_at(0, 1, 0);
  nudge_at(0, 1, 1000);
  ASSERT_EQ(history_.entries.size(), 1u);
  EXPECT_EQ(history_.cursor, 1u);
  EXPECT_EQ(datasource::edit_label(history_.undoable()->redo), "Adjust Media Offset");
  EXPECT_EQ(std::get<datasource::DocumentEdit::AdjustOffset>(history_.entries[0].redo.kind).shift, 2.0);
  EXPECT_EQ(std::get<datasource::DocumentEdit::AdjustOffset>(history_.entries[0].undo.kind).shift, -2.0);
  EXPECT_EQ(*offset_of(0, 0), base::json::JsonValue(12));
  EXPECT_TRUE(history_.is_edited());

  const UndoRedoOutcome outcome = undo();
  ASSERT_EQ(outcome.kind, UndoRedoOutcome::Kind::Applied);
  EXPECT_EQ(body_text(doc_), loaded_);
  EXPECT_EQ(history_.cursor, 0u);
  EXPECT_FALSE(history_.is_edited());
  // The effect names the group and the shift the refresh moves its files by.
  const auto* shifted = std::get_if<datasource::EditEffect::OffsetsShifted>(&outcome.effect->kind);
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->group, 0u);
  EXPECT_EQ(shifted->delta, -2.0);
}

TEST_F(UndoHistoryTest, TheMergeWindowEndsAtOneAndAHalfSeconds) {
  struct Case {
    long second_at_ms;
    std::size_t entries;
  };
  // A second instant before the first (never reached with a monotonic clock) counts as no time.
  for (const Case c : {Case{1500, 1}, Case{1501, 2}, Case{1600, 2}, Case{0, 1}, Case{-5, 1}}) {
    UndoHistory history;
    history_ = history;
    nudge_at(0, 1, 0);
    nudge_at(0, 1, c.second_at_ms);
    EXPECT_EQ(history_.entries.size(), c.entries) << c.second_at_ms;
    EXPECT_EQ(history_.cursor, c.entries) << c.second_at_ms;
    EXPECT_EQ(history_.last_nudge, start_ + milliseconds(c.second_at_ms)) << c.second_at_ms;
  }
}

TEST_F(UndoHistoryTest, ANudgeAndItsOppositeRemoveTheStepAndTheSavedStateIsBack) {
  nudge_at(0, 1, 0);
  nudge_at(0, -1, 700);
  EXPECT_TRUE(history_.entries.empty());
  EXPECT_EQ(history_.cursor, 0u);
  EXPECT_FALSE(history_.last_nudge);
  EXPECT_FALSE(history_.is_edited());
  EXPECT_EQ(body_text(doc_), loaded_);
  // The next nudge, even a quick one, is a step of its own.
  nudge_at(0, 1, 800);
  EXPECT_EQ(history_.entries.size(), 1u);
}

TEST_F(UndoHistoryTest, ASaveOrAnUndoEndsTheMergeWindow) {
  nudge_at(0, 1, 0);
  history_.mark_saved();
  nudge_at(0, 1, 500);
  EXPECT_EQ(history_.entries.size(), 2u);
  EXPECT_TRUE(history_.is_edited());

  ASSERT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied);
  EXPECT_FALSE(history_.is_edited());
  nudge_at(0, 1, 900);
  // The undone step is discarded; the new nudge does not merge into the step below it.
  ASSERT_EQ(history_.entries.size(), 2u);
  EXPECT_EQ(history_.cursor, 2u);
  EXPECT_FALSE(history_.redoable());
  EXPECT_TRUE(history_.is_edited());
}

TEST_F(UndoHistoryTest, NudgesOfTwoGroupsOrAfterAnotherEditAreSeparateSteps) {
  nudge_at(0, 1, 0);
  nudge_at(1, 1, 100);
  EXPECT_EQ(history_.entries.size(), 2u);
  ASSERT_TRUE(rename(1, "Bow"));
  EXPECT_FALSE(history_.last_nudge);
  nudge_at(1, 1, 200);
  EXPECT_EQ(history_.entries.size(), 4u);
  // A nudge below a redoable step does not merge either.
  ASSERT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied);
  history_.last_nudge = start_ + milliseconds(200);
  nudge_at(1, 1, 300);
  EXPECT_EQ(history_.entries.size(), 4u);
  EXPECT_EQ(history_.cursor, 4u);
}

TEST_F(UndoHistoryTest, ANewStepAfterUndoingPastTheSaveCutsTheSavedStateOff) {
  nudge_at(0, 1, 0);
  ASSERT_TRUE(rename(0, "Bow"));
  nudge_at(1, 1, 5000);
  history_.mark_saved();
  ASSERT_EQ(history_.saved_mark, 3u);
  ASSERT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied);
  ASSERT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied);
  ASSERT_TRUE(rename(0, "Stern"));
  EXPECT_FALSE(history_.saved_mark);
  EXPECT_EQ(history_.entries.size(), 2u);
  ASSERT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied);
  EXPECT_EQ(history_.cursor, 1u);
  EXPECT_TRUE(history_.is_edited());
}

TEST_F(UndoHistoryTest, NothingToUndoOrRedoChangesNothing) {
  EXPECT_EQ(undo().kind, UndoRedoOutcome::Kind::Nothing);
  EXPECT_EQ(redo().kind, UndoRedoOutcome::Kind::Nothing);
  ASSERT_TRUE(rename(0, "Bow"));
  EXPECT_EQ(redo().kind, UndoRedoOutcome::Kind::Nothing);
  ASSERT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied);
  EXPECT_EQ(undo().kind, UndoRedoOutcome::Kind::Nothing);
  EXPECT_EQ(history_.cursor, 0u);
  ASSERT_EQ(redo().kind, UndoRedoOutcome::Kind::Applied);
  EXPECT_EQ(history_.cursor, 1u);
  EXPECT_EQ(datasource::current_group_name(doc_, 0), base::json::JsonValue("Bow"));
}

TEST_F(UndoHistoryTest, AnUndoThatNoLongerAppliesKeepsTheStepForLater) {
  nudge_at(1, 1, 0);
  // The group's file goes by another way than the history.
  const std::string removed_by_hand = R"({"mediaGroups": [
      {"key": "G", "name": "Onboard", "assets": [{"key": "a", "timeOffsetSeconds": 10}, {"key": "b", "timeOffsetSeconds": 0}]},
      {"key": "H", "name": "Chase", "assets": []}]})";
  datasource::LoadedDocument kept = doc_;
  doc_ = edit_test::document_from(removed_by_hand);
  const std::string before = body_text(doc_);
  const UndoRedoOutcome outcome = undo();
  EXPECT_EQ(outcome.kind, UndoRedoOutcome::Kind::Failed);
  EXPECT_FALSE(outcome.error.empty());
  EXPECT_EQ(body_text(doc_), before);
  EXPECT_EQ(history_.cursor, 1u);
  EXPECT_EQ(history_.entries.size(), 1u);
  // Once the document matches again the same step undoes.
  doc_ = kept;
  EXPECT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied);
  EXPECT_EQ(body_text(doc_), loaded_);
}

TEST_F(UndoHistoryTest, PruningDropsAnUnresolvableStepWithEveryOlderOne) {
  nudge_at(0, 1, 0);              // names G
  ASSERT_TRUE(rename(1, "Bow"));  // its undo names H
  nudge_at(0, 1, 5000);           // names G
  nudge_at(0, 1, 10000);          // names G; undone below, so it stays redoable
  ASSERT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied);
  history_.mark_saved();
  const HistoryEntry newest_applied = history_.entries[2];
  const HistoryEntry redoable = history_.entries[3];
  // A media edit outside the steps removes H.
  auto removal = datasource::edit_remove_media_group(*datasource::group_identity(doc_, 1),
                                                     *datasource::media_group_value(doc_, 1));
  edit_test::apply_ok(doc_, removal->redo);

  history_.prune_unresolvable(doc_);
  // The first nudge would still resolve, but its undo was recorded before the rename: it goes too.
  ASSERT_EQ(history_.entries.size(), 2u);
  EXPECT_EQ(history_.entries[0], newest_applied);
  EXPECT_EQ(history_.entries[1], redoable);
  EXPECT_EQ(history_.cursor, 1u);
  EXPECT_FALSE(history_.saved_mark);
  EXPECT_FALSE(history_.last_nudge);
}

TEST_F(UndoHistoryTest, PruningWithEverythingResolvableOnlyEndsTheMergeWindow) {
  nudge_at(0, 1, 0);
  history_.mark_saved();
  nudge_at(0, 1, 3000);
  history_.prune_unresolvable(doc_);
  EXPECT_EQ(history_.entries.size(), 2u);
  EXPECT_EQ(history_.cursor, 2u);
  EXPECT_EQ(history_.saved_mark, 1u);
  EXPECT_FALSE(history_.last_nudge);
}

// Random series of nudges, renames, undos, redos and saves: the document equals the saved
// body whenever it is not edited, and undoing every step gives the loaded body back byte for
// byte.
TEST_F(UndoHistoryTest, RandomSeriesUndoBackToTheLoadedBody) {
  for (unsigned seed : {1u, 7u, 42u, 1234u}) {
    doc_ = edit_test::document_from(kDocument);
    history_ = UndoHistory{};
    std::string saved = loaded_;
    std::mt19937 random(seed);
    long ms = 0;
    for (int i = 0; i < 200; ++i) {
      ms += std::uniform_int_distribution<long>(0, 2000)(random);
      const std::size_t group = random() % 2;
      switch (random() % 6) {
        case 0: nudge_at(group, (random() % 2) ? 1.0 : -1.0, ms); break;
        case 1: nudge_at(group, 0.5, ms); break;
        case 2: rename(group, "name " + std::to_string(random() % 3)); break;
        case 3: undo(); break;
        case 4: redo(); break;
        case 5:
          history_.mark_saved();
          saved = body_text(doc_);
          break;
      }
      if (!history_.is_edited()) {
        ASSERT_EQ(body_text(doc_), saved) << "seed " << seed << " step " << i;
      }
    }
    while (history_.undoable()) ASSERT_EQ(undo().kind, UndoRedoOutcome::Kind::Applied) << "seed " << seed;
    EXPECT_EQ(body_text(doc_), loaded_) << "seed " << seed;
  }
}

}  // namespace
}  // namespace tavio
