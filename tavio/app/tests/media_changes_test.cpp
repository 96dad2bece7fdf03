// Media edits and the media changes after them, in process on a headless loop with the sample
// race: its two media groups removed and given back by the document's own edits, with real
// media workers started for every change.

#include "tavio/app/commands/media_changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <memory>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "base/thread_keeper.h"
#include "datasource/edit/apply_edit.h"
#include "datasource/edit/offset_builders.h"
#include "datasource/edit/resolve.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/media_edits.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/support/breadcrumbs.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/platform/tests/support/process_threads.h"

namespace tavio {
namespace {

using testing::HeadlessApp;

// Keys of the sample race's two media groups. Sessions are expected in the order kOnboard, kSphere
// once both are present.
constexpr const char* kOnboard = "MediaGroup_onboard";
constexpr const char* kSphere = "MediaGroup_360";

bool contains(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Opens the sample in a headless app before each test. Helpers reach the loaded document through
// the analysis pointer, build history entries from the current document, and replay an undo as the
// app's command does.
class MediaChangesTest : public ::testing::Test {
 protected:
  MediaChangesTest() : run_("tavio-media-changes") {}

  void SetUp() override { ASSERT_NO_FATAL_FAILURE(run_.open_sample()); }

  App& app() { return run_.app(); }
  OpenDocument& document() { return *app().document; }
  datasource::LoadedDocument& loaded() { return *document().model.analysis.document; }
  DocumentWindow& window() { return app().windows.at(*app().main_window); }

  // Maps a group key to its current position by asking group_identity for each index. An unknown
  // key fails the test and returns 0, so callers still get an index.
  std::size_t group_index(const std::string& key) {
    for (std::size_t g = 0; g < loaded().document.media_groups.size(); ++g) {
      if (datasource::group_identity(loaded(), g)->key == key) return g;
    }
    ADD_FAILURE() << key;
    return 0;
  }

  // Builds, without applying, the entry whose redo removes the group and whose undo puts its value
  // back; the EXPECT catches a refused build.
  datasource::HistoryEntry removal_of(const std::string& key) {
    const std::size_t g = group_index(key);
    auto entry = datasource::edit_remove_media_group(*datasource::group_identity(loaded(), g),
                                                     *datasource::media_group_value(loaded(), g));
    EXPECT_TRUE(entry);
    return *entry;
  }

  // What the undo command does with an entry: its undo edit, then the media changes.
  void undo(const datasource::HistoryEntry& entry) {
    // The edit must apply before the cursor moves back, so a refused undo stops here with the
    // history untouched.
    ASSERT_TRUE(datasource::apply_document_edit(loaded(), entry.undo).ok());
    --document().history.cursor;
    apply_media_changes(app());
  }

  std::vector<std::string> session_keys() {
    std::vector<std::string> keys;
    for (const PlaybackSession& session : document().sessions) keys.push_back(session.key);
    return keys;
  }

  // Id of the first main-window pane showing the key, or nullopt; it never changes a pane.
  std::optional<std::uint64_t> pane_showing(const std::string& key) {
    for (const present::PaneEntry& leaf : window().layout.leaves()) {
      if (leaf.content.is_media() && leaf.content.media() == key) return leaf.pane;
    }
    return std::nullopt;
  }

  HeadlessApp run_;
};

// Removing the onboard group drops its session and audible entry, empties its pane while
// remembering the key in emptied_media_panes, and clears its unresolved file. The undo restores
// the pane content, the heard state, an active session and the unresolved file, and leaves the
// document unedited.
TEST_F(MediaChangesTest, ARemovedGroupEmptiesItsPaneAndItsUndoShowsItThereAgain) {
  const std::optional<std::uint64_t> pane = pane_showing(kOnboard);
  ASSERT_TRUE(pane);
  ASSERT_TRUE(contains(document().audible_groups, kOnboard));
  const datasource::HistoryEntry entry = removal_of(kOnboard);

  ASSERT_TRUE(apply_media_edit(app(), entry));
  // Only the 360 session remains.
  EXPECT_EQ(session_keys(), std::vector<std::string>{kSphere});
  EXPECT_EQ(window().layout.content_of(*pane), present::PaneContent(present::PaneKind::Empty));
  EXPECT_EQ(window().emptied_media_panes.at(*pane), kOnboard);
  EXPECT_FALSE(contains(document().audible_groups, kOnboard));
  EXPECT_TRUE(document().is_edited());
  EXPECT_EQ(document().history.entries.size(), 1u);
  // The missing file of the removed group is no longer missing.
  EXPECT_TRUE(app().unresolved_media.empty());

  // Another change while the group is away keeps the pane remembered.
  apply_media_changes(app());
  // A change that does not bring the group back keeps the emptied pane's entry.
  EXPECT_EQ(window().emptied_media_panes.count(*pane), 1u);

  undo(entry);
  EXPECT_EQ(session_keys(), (std::vector<std::string>{kOnboard, kSphere}));
  EXPECT_EQ(window().layout.content_of(*pane), present::PaneContent::media(kOnboard));
  EXPECT_TRUE(window().emptied_media_panes.empty());
  // Heard again, shown and decoding again, its missing file listed again.
  EXPECT_TRUE(contains(document().audible_groups, kOnboard));
  EXPECT_TRUE(document().parked_audible_groups.empty());
  EXPECT_TRUE(document().sessions.front().active);
  EXPECT_EQ(app().unresolved_media.size(), 1u);
  EXPECT_FALSE(document().is_edited());
}

// Both removals are applied straight to the document, and one apply_media_changes sees them
// together. A single breadcrumb names onboard before 360, though 360 was removed first.
TEST_F(MediaChangesTest, TwoGroupsLeavingAtOnceLeaveOneBreadcrumbNamingBoth) {
  testing::BreadcrumbRecorder breadcrumbs;
  ASSERT_TRUE(datasource::apply_document_edit(loaded(), removal_of(kSphere).redo).ok());
  ASSERT_TRUE(datasource::apply_document_edit(loaded(), removal_of(kOnboard).redo).ok());
  apply_media_changes(app());
  EXPECT_TRUE(document().sessions.empty());
  const std::vector<std::string> messages = breadcrumbs.messages();
  EXPECT_TRUE(contains(messages, "2 media group(s) left the document: MediaGroup_onboard, MediaGroup_360"))
      << ::testing::PrintToString(messages);
  // With no playable group the start's watcher passes its barrier alone.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Polls for up to five seconds until the start with no sessions reports its workers done.
  // workers_done_seen is expected to stay false meanwhile.
  while (!document().workers_done->load() && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(document().workers_done->load());
  EXPECT_FALSE(document().workers_done_seen);
}

TEST_F(MediaChangesTest, ThePlayheadKeepsItsMediaTimeWhenTheSpanShrinksBelowIt) {
  // The 360 video moved a day later stretches the data span; the playhead goes there.
  const std::size_t g = group_index(kSphere);
  // Builds a shift of 86400 s over the group's current asset offsets.
  auto shift = datasource::edit_shift_media_offset(*datasource::group_identity(loaded(), g),
                                                   datasource::group_asset_offsets(loaded(), g), 86400, std::nullopt);
  ASSERT_TRUE(shift);
  const double before = document().model.timeline.data_span.hi;
  ASSERT_TRUE(apply_media_edit(app(), *shift));
  const present::TimeSpan& span = document().model.timeline.data_span;
  ASSERT_GT(span.hi, before + 3600);
  // Ten seconds before the floored end: an end of 1000.7 gives t = 990, which lies inside the
  // stretched span.
  const double t = std::floor(span.hi) - 10;
  seek_playback(app(), t);
  ASSERT_EQ(document().clock.now(), t);

  // Its undo ends the data before the playhead: the span grows to keep it.
  undo(*shift);
  // span refers to the timeline's data_span, so it reads the span after the undo. Its hi is raised
  // to t rather than the playhead being moved, and seek_generation is 1 from the one seek above.
  EXPECT_EQ(span.hi, t);
  EXPECT_EQ(document().clock.now(), t);
  EXPECT_EQ(document().clock.seek_generation, 1u);
}

// Each case sets a selection and a move drag, then makes one media change. A selection overlapping
// the data is clipped to data_span, one inside it is kept, and one wholly past the end is cleared.
// Every drag is ended.
TEST_F(MediaChangesTest, TheTimelineSelectionIsKeptInsideTheDataAndADragEnds) {
  const present::TimeSpan span = document().model.timeline.data_span;
  struct Case {
    present::TimeSelection before;
    std::optional<present::TimeSelection> after;
  };
  const Case cases[] = {
      {{span.lo - 100, span.lo + 50}, present::TimeSelection{span.lo, span.lo + 50}},
      {{span.lo + 10, span.hi + 10}, present::TimeSelection{span.lo + 10, span.hi}},
      {{span.lo + 10, span.lo + 20}, present::TimeSelection{span.lo + 10, span.lo + 20}},
      {{span.hi + 10, span.hi + 20}, std::nullopt},
  };
  for (const Case& c : cases) {
    window().timeline.selection = c.before;
    window().timeline.selection_drag.mode = present::SelectionDragMode::MoveRange;
    apply_media_changes(app());
    // On failure this prints the case's start relative to span.lo, to tell the cases apart.
    EXPECT_EQ(window().timeline.selection, c.after) << c.before.start - span.lo;
    EXPECT_EQ(window().timeline.selection_drag.mode, present::SelectionDragMode::None);
  }
}

// A media change closes the adjuster by clearing its pane, but keeps its see_through choice.
TEST_F(MediaChangesTest, TheOffsetAdjusterClosesAndKeepsItsSeeThroughChoice) {
  window().offset_adjuster.pane = window().layout.leaves().at(0).pane;
  window().offset_adjuster.see_through = true;
  apply_media_changes(app());
  EXPECT_FALSE(window().offset_adjuster.pane);
  EXPECT_TRUE(window().offset_adjuster.see_through);
}

// Counts threads after one settled start, then makes two changes in a row. Each change cancels the
// start before it, only the newest flag stays clear, and once the stopped threads end the process
// has no more threads than after the single start.
TEST_F(MediaChangesTest, AfterTwoQuickChangesOnlyTheSecondStartsWorkersRemain) {
  // The threads of one start of the workers, once they have settled.
  const auto settle = [this] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!document().workers_done->load() && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waits 300 ms more after the done flag before threads are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  };
  apply_media_changes(app());
  settle();
  const std::size_t one_start = testing::process_threads().size();

  // Each start gets its own stop flag, so the three flags read here belong to three different
  // starts.
  const present::StopFlag earlier_stop = document().workers_cancel.flag();
  apply_media_changes(app());
  const present::StopFlag first_stop = document().workers_cancel.flag();
  apply_media_changes(app());
  EXPECT_TRUE(earlier_stop->load());
  EXPECT_TRUE(first_stop->load());
  EXPECT_FALSE(document().workers_cancel.flag()->load());
  EXPECT_EQ(document().sessions.size(), 2u);

  // The stopped workers end on their own; the second start's two workers stay.
  settle();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::size_t now = testing::process_threads().size();
  // Polls for up to 10 s, since cancelled workers end on their own.
  while (now > one_start && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    now = testing::process_threads().size();
  }
  EXPECT_LE(now, one_start);
}

// A rename followed by removal of the same group. The removal leaves the rename's undo naming a
// group that no longer exists, so only the removal stays at cursor 1 and saved_mark is cleared.
// Undoing the removal then cannot reach the saved state, so the document counts as edited.
TEST_F(MediaChangesTest, AnEditThatOrphansAnOlderStepDropsItAndTheSaveIsOutOfReach) {
  const std::size_t g = group_index(kOnboard);
  auto rename = datasource::edit_rename_media_group(*datasource::group_identity(loaded(), g),
                                                    datasource::current_group_name(loaded(), g), "Bow");
  ASSERT_TRUE(rename);
  ASSERT_TRUE(apply_media_edit(app(), *rename));
  const datasource::HistoryEntry removal = removal_of(kOnboard);
  ASSERT_TRUE(apply_media_edit(app(), removal));
  // The rename's undo names a group that is gone.
  ASSERT_EQ(document().history.entries.size(), 1u);
  EXPECT_EQ(document().history.entries[0], removal);
  EXPECT_EQ(document().history.cursor, 1u);
  EXPECT_FALSE(document().history.saved_mark);
  undo(removal);
  EXPECT_TRUE(document().is_edited());
}

// With a second holder of the loaded document, apply_media_edit returns false and logs one program
// line. Sessions, history and the two groups stay as they were.
TEST_F(MediaChangesTest, AnEditWhileAnotherHolderSharesTheDocumentChangesNothing) {
  const auto share = document().model.analysis.document;
  const std::vector<std::string> before = session_keys();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(apply_media_edit(app(), removal_of(kOnboard)));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The lines of the program's own (the media workers still starting log theirs meanwhile).
  std::string program_lines;
  // Keeps each line from a [tavio] tag up to and including its newline, so worker output mixed
  // into stderr is left out.
  for (std::size_t at = err.find("[tavio]"); at != std::string::npos; at = err.find("[tavio]", at + 1)) {
    program_lines += err.substr(at, err.find('\n', at) + 1 - at);
  }
  EXPECT_EQ(program_lines, "[tavio] media: the document is in use and could not be edited\n");
  EXPECT_EQ(session_keys(), before);
  EXPECT_TRUE(document().history.entries.empty());
  EXPECT_EQ(loaded().document.media_groups.size(), 2u);
}

// Applying the same removal twice: the second no longer applies, so it logs a line starting with
// the entry's label and leaves sessions and history as they were.
TEST_F(MediaChangesTest, AnEditThatNoLongerAppliesIsRefusedWithItsLabel) {
  const datasource::HistoryEntry removal = removal_of(kOnboard);
  ASSERT_TRUE(apply_media_edit(app(), removal));
  const std::vector<std::string> before = session_keys();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(apply_media_edit(app(), removal));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // rfind at position 0 checks that the captured text starts with this prefix.
  EXPECT_EQ(err.rfind("[tavio] media: Remove Media Group failed: ", 0), 0u) << err;
  EXPECT_EQ(session_keys(), before);
  EXPECT_EQ(document().history.entries.size(), 1u);
}

// Targets are collected only when every position exists and none repeats, and the files come back
// sorted by position, so {2, 0} yields 0 and 2. A duplicate, a missing position, a missing group
// or no document each logs one line and gives nullopt.
TEST_F(MediaChangesTest, TimeEditTargetsResolveOnlyAWholeDistinctSelection) {
  const std::size_t g = group_index(kOnboard);
  struct Case {
    std::size_t group;
    std::vector<std::size_t> positions;
    std::vector<std::size_t> found;  // empty: refused
    std::string log;
  };
  const Case cases[] = {
      {g, {2, 0}, {0, 2}, ""},
      {g, {1}, {1}, ""},
      {g, {0, 0}, {}, "[tavio] media time: refused (mediaGroups[" + std::to_string(g) +
                          "] does not have every [0, 0], or one of them is named twice)\n"},
      {g, {0, 3}, {}, "[tavio] media time: refused (mediaGroups[" + std::to_string(g) +
                          "] does not have every [0, 3], or one of them is named twice)\n"},
      {7, {0}, {}, "[tavio] media time: the document has no mediaGroups[7]\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    const std::optional<TimeEditTargets> targets = collect_time_edit_targets(app().document, c.group, c.positions);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log);
    // An empty expected list marks a case meant to be refused.
    ASSERT_EQ(targets.has_value(), !c.found.empty()) << c.log;
    if (!targets) continue;
    EXPECT_EQ(targets->group.key, kOnboard);
    std::vector<std::size_t> found;
    for (const datasource::AssetTimeSnapshot& file : targets->files) found.push_back(file.asset.position);
    EXPECT_EQ(found, c.found);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(collect_time_edit_targets(std::nullopt, 0, {0}));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavio] media time: no document is open\n");
}

// The media threads of this test's application: each is made only once `may_make` opens, and
// each holds its end back, its work done, until `may_end` opens.
struct HeldMediaThreads {
  // Shared pointers, so every copy of this struct, including those captured by the keeper and its
  // threads, uses the same latches and counters.
  std::shared_ptr<std::latch> may_make = std::make_shared<std::latch>(1);
  std::shared_ptr<std::latch> may_end = std::make_shared<std::latch>(1);
  // made counts threads created; ending counts threads whose body has returned and that now wait
  // on may_end.
  std::shared_ptr<std::atomic<int>> made = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> ending = std::make_shared<std::atomic<int>>(0);

  // Each call returns a new keeper using this struct's latches. Its maker blocks on may_make
  // before creating each thread. Each thread runs its body, counts itself in ending, then blocks
  // on may_end.
  std::unique_ptr<base::ThreadKeeper> keeper() const {
    return std::make_unique<base::ThreadKeeper>(
        "media-threads", base::ThreadKeeper::kExitWait, [held = *this](std::function<void()> body) {
          // The wait runs in the maker on whichever thread asks for a media thread, so a call made
          // from the UI thread would block there.
          held.may_make->wait();
          ++*held.made;
          return std::thread([held, body = std::move(body)] {
            body();
            ++*held.ending;
            held.may_end->wait();
          });
        });
  }
};

// While thread creation is held, apply_media_changes still returns with two new sessions, so it
// neither creates nor joins a media thread itself. The keeper counts three unjoined threads per
// start: six after two starts, nine after three.
TEST(MediaChangesThreadsTest, TheUiThreadNeitherMakesNorJoinsAMediaThread) {
  HeadlessApp run("tavio-media-threads");
  HeldMediaThreads held;
  run.app().media_threads = held.keeper();
  ASSERT_NO_FATAL_FAILURE(run.open_sample());
  const present::StopFlag first_stop = run.app().document->workers_cancel.flag();

  // With no thread made yet, the media change still returns, with the new sessions.
  apply_media_changes(run.app());
  // The open's start is cancelled by the change even though none of its threads exists yet.
  EXPECT_TRUE(first_stop->load());
  EXPECT_EQ(run.app().document->sessions.size(), 2u);
  EXPECT_EQ(held.made->load(), 0);
  // The two workers and the watcher of each start.
  EXPECT_EQ(run.app().media_threads->unjoined(), 6u);

  // The first start's threads, told to stop, do their work and then stay stopping: one more
  // change still returns.
  held.may_make->count_down();
  // This 30 s deadline also bounds the final join wait below.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (held.ending->load() < 3 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(held.ending->load(), 3);
  // The third change must return while earlier threads sit blocked on may_end.
  apply_media_changes(run.app());
  EXPECT_EQ(run.app().document->sessions.size(), 2u);
  // None of the three starts' threads could end yet.
  EXPECT_EQ(run.app().media_threads->unjoined(), 9u);

  // Let go, every thread of a closed document ends and is joined off the UI thread.
  held.may_end->count_down();
  // With may_end open every thread can finish. Dropping the document lets the keeper join them
  // all, which the loop waits for.
  run.app().document.reset();
  while (run.app().media_threads->unjoined() > 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(run.app().media_threads->unjoined(), 0u);
}

}  // namespace
}  // namespace tavio
