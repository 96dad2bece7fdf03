// The turn's steps for background work it does not run itself, on in-test scans, export
// queues, sleep locks and photo-export replies.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <deque>
#include <map>

#include "base/json/parse.h"
#include "present/media/added_extent.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/media_window/media_windows.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/turn/worker_replies.h"

namespace tavio {
namespace {

using testing::HeadlessApp;
using testing::sample_document;

// What a scan was told, kept beyond the scan's life.
struct ScanLog {
  // Set by FakeScan::cancel. The drop cases expect it set, and every other case leaves it false.
  bool cancelled = false;
  // Filled only when the turn asks result_message for its text. It stays empty when the scan was
  // dropped without a message.
  std::optional<std::size_t> added;
};

// Stands in for a running media scan. The turn reads the window and generation from it to judge
// whether anyone still waits, polls it once for an outcome, and asks it for the result text.
struct FakeScan final : MediaScanPort {
  platform::WindowId window = 42;
  bool window_open = true;
  // start_scan copies the app's load_generation into this field. Raising the app's counter
  // afterwards makes the scan older than the loaded document.
  std::uint64_t generation = 0;
  GroupReference group;
  std::optional<ScanOutcome> outcome;
  // Shared, so the test can still read what the scan was told after take_media_scan_result has
  // destroyed the scan.
  std::shared_ptr<ScanLog> log = std::make_shared<ScanLog>();

  platform::WindowId media_window() const override { return window; }
  bool media_window_open() const override { return window_open; }
  std::uint64_t load_generation() const override { return generation; }
  const GroupReference& target() const override { return group; }
  void cancel() override { log->cancelled = true; }
  // std::exchange hands the outcome out once and leaves nullopt behind, so a later poll reports
  // the scan as still running.
  std::optional<ScanOutcome> poll() override { return std::exchange(outcome, std::nullopt); }
  // Says how many were added.
  std::optional<std::string> result_message(std::size_t added) const override {
    // The count is recorded before formatting. For example, three added records give log->added ==
    // 3 and the text "3 added", which the turn shows in the "Add Media" box.
    log->added = added;
    return fmt::format("{} added", added);
  }
};

// Each poll() returns the next queued batch in order, and returns no events once the deque is
// empty. A test can therefore script several turns by pushing several batches.
struct FakeExports final : ExportQueuePort {
  std::deque<std::vector<ExportEvent>> polls;
  // Keyed by job id. job() returns nullopt for an id that is not here, as job 99 in the order
  // test, and the log then skips that event.
  std::map<std::uint64_t, ExportJobView> jobs;
  // Returned by busy(). The keep-awake test flips it to start and stop exports between calls.
  bool running = false;
  bool shut_down = false;

  std::vector<ExportEvent> poll() override {
    if (polls.empty()) return {};
    auto events = std::move(polls.front());
    polls.pop_front();
    return events;
  }
  std::optional<ExportJobView> job(std::uint64_t id) const override {
    auto found = jobs.find(id);
    if (found == jobs.end()) return std::nullopt;
    return found->second;
  }
  bool busy() const override { return running; }
  void shutdown() override { shut_down = true; }
};

// Counts hold and release calls so a test can check that one export run takes the lock once and
// gives it back once.
struct FakeInhibitor final : platform::SleepInhibitor {
  int holds = 0;
  int releases = 0;
  bool refuse = false;
  base::Status hold(const std::string& why) override {
    ++holds;
    // Every hold must give this reason. It is the text printed in the refusal line.
    EXPECT_EQ(why, "Exporting video");
    // With refuse set, hold fails, which drives the single warning on stderr.
    if (refuse) return base::make_error("no system bus");
    return {};
  }
  void release() override { ++releases; }
};

// Builds one asset object from a key. For example, "a1" gives {"key": "a1", "name": "a1.mp4",
// "kind": "Video"}. A parse failure is reported, and the result is then dereferenced anyway.
base::json::JsonValue asset_record(const std::string& key) {
  auto value = base::json::parse_json_value("{\"key\": \"" + key + "\", \"name\": \"" + key + ".mp4\", \"kind\": \"Video\"}");
  EXPECT_TRUE(value.ok());
  return *value;
}

class WorkerRepliesTest : public ::testing::Test {
 protected:

  // Installs a FakeScan as the app's media_scan, already holding the given outcome. It returns the
  // log, because ownership of the scan moves into the app.
  std::shared_ptr<ScanLog> start_scan(HeadlessApp& run, GroupReference group, ScanOutcome outcome) {
    auto scan = std::make_unique<FakeScan>();
    // Matching the app's current generation makes the scan count as current unless a test raises
    // the counter later.
    scan->generation = run.app().load_generation;
    scan->group = std::move(group);
    scan->outcome = std::move(outcome);
    // Copied before the move, because the app may destroy the scan during the turn.
    std::shared_ptr<ScanLog> log = scan->log;
    run.app().media_scan = std::move(scan);
    return log;
  }

  // Flattens each dialog record to "title: text", in the order shown, so a whole run's boxes
  // compare as one list.
  std::vector<std::string> boxes(HeadlessApp& run) {
    std::vector<std::string> out;
    for (const auto& r : run.dialogs().records()) out.push_back(r.title + ": " + r.text);
    return out;
  }

};

// Both cases give the scan a finished outcome with one record. The scan must still be cancelled
// and dropped, without a box, a result message or a history entry.
TEST_F(WorkerRepliesTest, ScanNobodyWaitsForIsCancelledAndDropped) {
  struct Case {
    const char* name;
    bool window_open;
    bool newer_load;
  };
  for (const Case& c : {Case{"window closed", false, false}, Case{"document reloaded since", true, true}}) {
    HeadlessApp run("tavio-replies-drop");
    run.open_sample();
    auto log = start_scan(run, {"MediaGroup_onboard", {}}, ScanFinished{{asset_record("a1")}});
    // The cast holds because start_scan has just installed a FakeScan.
    static_cast<FakeScan&>(*run.app().media_scan).window_open = c.window_open;
    // Makes the app's load newer than the generation the scan copied.
    if (c.newer_load) ++run.app().load_generation;
    take_media_scan_result(run.app());
    EXPECT_FALSE(run.app().media_scan) << c.name;
    // It stops scanning instead of running on unseen.
    EXPECT_TRUE(log->cancelled) << c.name;
    EXPECT_FALSE(log->added) << c.name;
    EXPECT_TRUE(run.dialogs().records().empty()) << c.name;
    EXPECT_TRUE(run.app().document->history.entries.empty()) << c.name;
  }
}

// With the outcome cleared, poll returns nullopt. That means still running, so the turn must leave
// the scan in place.
TEST_F(WorkerRepliesTest, ScanStillRunningIsKept) {
  HeadlessApp run("tavio-replies-running");
  run.open_sample();
  start_scan(run, {"MediaGroup_onboard", {}}, ScanCancelled{});
  static_cast<FakeScan&>(*run.app().media_scan).outcome.reset();
  take_media_scan_result(run.app());
  EXPECT_TRUE(run.app().media_scan);
}

// Each row gives an outcome and a target group, and expects the boxes, the number of history
// entries and a line on stderr. Only the "added" row changes the document. An empty finish still
// reports "0 added" but records no step.
TEST_F(WorkerRepliesTest, ScanOutcomesBecomeOneEditOrAMessage) {
  struct Case {
    const char* name;
    ScanOutcome outcome;
    GroupReference group;
    std::vector<std::string> boxes;
    std::size_t entries;
    std::string log;
  };
  const std::string gone =
      "Add Media: That media group is not in the document any more. It may have been deleted or undone in "
      "another window.";
  const std::string not_added =
      "Add Media: These files could not be added to this media group, and nothing in the document was changed.";
  const Case cases[] = {
      {"failed", ScanFailed{"the media scan stopped unexpectedly"}, {"MediaGroup_onboard", {}},
       {"Add Media: the media scan stopped unexpectedly"}, 0, ""},
      {"cancelled", ScanCancelled{}, {"MediaGroup_onboard", {}}, {}, 0, ""},
      {"nothing built", ScanFinished{}, {"MediaGroup_onboard", {}}, {"Add Media: 0 added"}, 0, ""},
      {"group gone", ScanFinished{{asset_record("a1")}}, {"no-such-group", {}}, {gone}, 0,
       "[tavio] add media: the destination group does not resolve (Missing)\n"},
      {"record without key", ScanFinished{{*base::json::parse_json_value("{}")}},
       {"MediaGroup_onboard", {}}, {not_added}, 0,
       "[tavio] add media: refused (nothing to add, or a record is not an object, carries no key, or carries an "
       "empty one)\n"},
      {"added", ScanFinished{{asset_record("a1"), asset_record("a2"), asset_record("a3")}}, {"MediaGroup_onboard", {}},
       {"Add Media: 3 added"}, 1, ""},
  };
  for (const Case& c : cases) {
    HeadlessApp run("tavio-replies-scan");
    run.open_sample();
    // Every outcome repaints the media windows, which showed the scan under way.
    open_media_window(run.app(), run.loop(), std::string("MediaGroup_360"));
    ASSERT_EQ(run.app().media_windows.size(), 1u);
    // Cleared here, so the check below sees only the repaint that the scan's outcome asks for.
    run.app().media_windows[0].needs_repaint = false;
    start_scan(run, c.group, c.outcome);
    ::testing::internal::CaptureStderr();
    take_media_scan_result(run.app());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(run.app().media_scan) << c.name;
    EXPECT_TRUE(run.app().media_windows[0].needs_repaint) << c.name;
    EXPECT_EQ(boxes(run), c.boxes) << c.name;
    EXPECT_EQ(run.app().document->history.entries.size(), c.entries) << c.name;
    // Work the sample's opening left running may log beside it: the line is looked for, not
    // expected first.
    EXPECT_NE(err.find(c.log), std::string::npos) << c.name << "\n" << err;
  }
}

// Three scanned records join the sample's first group after its existing assets, in scan order, as
// a single "Add Media" step.
TEST_F(WorkerRepliesTest, AddedFilesGoToTheGroupsEndAsOneUndoStep) {
  HeadlessApp run("tavio-replies-added");
  run.open_sample();
  start_scan(run, {"MediaGroup_onboard", {}}, ScanFinished{{asset_record("a1"), asset_record("a2"), asset_record("a3")}});
  ::testing::internal::CaptureStderr();
  take_media_scan_result(run.app());
  ::testing::internal::GetCapturedStderr();
  const OpenDocument& document = *run.app().document;
  ASSERT_EQ(document.history.entries.size(), 1u);
  EXPECT_EQ(datasource::edit_label(document.history.entries[0].redo), "Add Media");
  EXPECT_TRUE(document.is_edited());
  const auto& assets = document.model.analysis.document->document.media_groups.at(0).assets;
  // Six assets in all, with the new ones at indices 3 to 5, means the group held three before and
  // the new ones are appended.
  ASSERT_EQ(assets.size(), 6u);
  EXPECT_EQ(assets[3].key, "a1");
  EXPECT_EQ(assets[4].key, "a2");
  EXPECT_EQ(assets[5].key, "a3");
  // The main window's title gains the edited marker once the step is recorded.
  EXPECT_EQ(run.app().windows.at(*run.app().main_window).window->title(),
            "race.tvd3 (edited) — Orvan Tavio 3.0.0-alpha.4");
}

// Two document windows each look at only the last second of data. Adding a clip must widen every
// view to take in the clip's extent, kept within the data span, and mark every window for a
// repaint.
TEST_F(WorkerRepliesTest, AddedFilesWidenEveryTimelineToTakeThemIn) {
  HeadlessApp run("tavio-replies-widen");
  run.open_sample();
  App& app = run.app();
  app.create_document_window(run.loop(), NewView{}, {});
  ASSERT_EQ(app.windows.size(), 2u);
  // The added file is the group's first clip under a key of its own.
  const datasource::LoadedDocument& loaded = *app.document->model.analysis.document;
  // The group's first asset record is copied, so the added clip sits where an existing clip does,
  // but under a new key.
  base::json::JsonValue record = loaded.body.find("mediaGroups")->as_array().at(0).find("assets")->as_array().at(0);
  *record.find("key") = "a1";
  const present::TimeSpan span = app.document->model.timeline.data_span;
  // Every view is the one second [hi - 1, hi] at the end of the data span.
  for (auto& [id, window] : app.windows) window.timeline.view = {span.hi - 1, span.hi};
  start_scan(run, {"MediaGroup_onboard", {}}, ScanFinished{{record}});
  ::testing::internal::CaptureStderr();
  take_media_scan_result(run.app());
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(app.document->history.entries.size(), 1u);
  // The extent of the added clip, taken from the document's plans after the edit.
  const auto extent = present::added_assets_extent(app.document->model.plans, 0, 3, 1);
  ASSERT_TRUE(extent);
  // Guarantees the clip starts more than 60 seconds before the end, so a one-second view at the
  // end cannot already contain it.
  ASSERT_LT(extent->lo, span.hi - 60);
  for (const auto& [id, window] : app.windows) {
    // Each view must cover the clip's extent clipped to the data span, and must not reach beyond
    // the span on either side.
    EXPECT_LE(window.timeline.view.start, std::max(extent->lo, span.lo));
    EXPECT_GE(window.timeline.view.end, std::min(extent->hi, span.hi));
    EXPECT_GE(window.timeline.view.start, span.lo);
    EXPECT_LE(window.timeline.view.end, span.hi);
    EXPECT_TRUE(window.needs_repaint);
  }
}

// One video export job used by the log tests. With 12.5 media seconds over a 2.5 s run, the done
// line reads 12.50 / 2.500 = 5.00x realtime. The bitrate 8e6 prints as 8.0 Mbit/s.
ExportJobView video_job(std::uint64_t id, ExportJobState state) {
  ExportJobView job;
  job.id = id;
  job.label = "Onboard camera";
  job.output = "/out/clip.mp4";
  job.video = ExportVideoParameters{12.5, 29.97, 1920, 1080, 0x61766331, 8e6};
  job.run_duration = std::chrono::duration<double>(2.5);
  job.state = std::move(state);
  job.total_frames = 375;
  return job;
}

// One poll carries five events. The log lines follow the events in the order given, and each job's
// state chooses which kind of line it gets.
TEST_F(WorkerRepliesTest, ExportEventsAreLoggedInTheOrderTheyHappened) {
  HeadlessApp run("tavio-replies-exports");
  auto exports = std::make_unique<FakeExports>();
  ExportDone done;
  done.frames_encoded = 375;
  done.gap_frames = 2;
  done.spans_opened = 1;
  done.overlay_drawn = true;
  done.overlay_seconds = 0.25;
  // 600000 and 48000 print as 12.500s and 1.000s, which means 48000 audio frames per second.
  done.pcm_frames = 600000;
  done.silence_frames = 48000;
  done.track_written = true;
  exports->jobs[1] = video_job(1, done);
  exports->jobs[2] = video_job(2, ExportRunning{});
  ExportJobView photo = video_job(3, ExportFailed{"disk full"});
  // Job 3 has no video parameters. Its failure line needs only the label, the run time and the
  // error.
  photo.video.reset();
  exports->jobs[3] = photo;
  exports->jobs[4] = video_job(4, ExportCancelled{});
  // A finished job comes before the job started in the same poll; a job no longer listed is
  // skipped.
  exports->polls.push_back({{ExportEvent::Kind::Finished, 1},
                            {ExportEvent::Kind::Started, 2},
                            {ExportEvent::Kind::Finished, 3},
                            {ExportEvent::Kind::Finished, 4},
                            {ExportEvent::Kind::Finished, 99}});
  run.app().exports = std::move(exports);
  ::testing::internal::CaptureStdout();
  // A single call drains exactly one queued batch.
  poll_export_queue(run.app());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[tavio] export done:  job 1 “Onboard camera” -> /out/clip.mp4\n"
            "[tavio] export video: 375 frames (2 gap), 1 span open(s), hardware=unstated, overlay=true\n"
            "[tavio] export audio: track=true, 12.500s written (1.000s generated silence)\n"
            "[tavio] export TOTAL: 12.50s media in 2.500s wall = 5.00x realtime  (overlay cpu 0.250s)\n"
            "[tavio] export start: job 2 “Onboard camera” — 12.50s media, 1920x1080 @ 29.970 fps, avc1 8.0 Mbit/s, "
            "375 frames -> /out/clip.mp4\n"
            "[tavio] export FAILED: job 3 “Onboard camera” after 2.500s: disk full\n"
            "[tavio] export cancelled: job 4 “Onboard camera” after 2.500s (the partial file has been deleted)\n");
}

// A job that starts or ends is drawn in every document window's exports popup at once: the
// turn that collects it may be the one in which the queue goes idle, after which nothing else
// asks for a pass until input comes.
TEST_F(WorkerRepliesTest, AJobThatStartsOrEndsRepaintsEveryDocumentWindow) {
  HeadlessApp run("tavio-replies-export-repaint");
  run.resume();
  ::testing::internal::CaptureStderr();
  // Captured only to keep the new window's log lines out of the test's output.
  run.app().create_document_window(run.loop(), NewView{}, {});
  ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(run.app().windows.size(), 2u);
  auto exports = std::make_unique<FakeExports>();
  // A raw pointer is kept before ownership moves, so the lambda can queue batches while the app
  // owns the queue.
  FakeExports* queue = exports.get();
  exports->jobs[1] = video_job(1, ExportRunning{});
  exports->jobs[2] = video_job(2, ExportCancelled{});
  run.app().exports = std::move(exports);
  // Clears every window's repaint flag, queues one batch, polls once and counts the windows that
  // asked to repaint.
  const auto poll_with_events = [&](std::vector<ExportEvent> events) {
    for (auto& [id, window] : run.app().windows) window.needs_repaint = false;
    queue->polls.push_back(std::move(events));
    ::testing::internal::CaptureStdout();
    poll_export_queue(run.app());
    ::testing::internal::GetCapturedStdout();
    std::size_t repainting = 0;
    for (const auto& [id, window] : run.app().windows) repainting += window.needs_repaint ? 1 : 0;
    return repainting;
  };
  EXPECT_EQ(poll_with_events({{ExportEvent::Kind::Started, 1}}), 2u);
  EXPECT_EQ(poll_with_events({{ExportEvent::Kind::Finished, 2}}), 2u);
  // An empty batch repaints no window, so the repaints come from the events and not from the poll
  // itself.
  EXPECT_EQ(poll_with_events({}), 0u);
}

// A run time of zero counts as one nanosecond in the realtime ratio. One media second then gives 1
// / 1e-9 = 1000000000.00x, while the wall time still prints as 0.000s.
TEST_F(WorkerRepliesTest, InstantExportDividesByANanosecond) {
  HeadlessApp run("tavio-replies-instant");
  auto exports = std::make_unique<FakeExports>();
  ExportJobView job = video_job(1, ExportDone{});
  job.run_duration = std::chrono::duration<double>(0);
  job.video->media_seconds = 1;
  exports->jobs[1] = job;
  exports->polls.push_back({{ExportEvent::Kind::Finished, 1}});
  run.app().exports = std::move(exports);
  ::testing::internal::CaptureStdout();
  poll_export_queue(run.app());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("1.00s media in 0.000s wall = 1000000000.00x realtime"), std::string::npos) << out;
}

// Takes the sleep lock on the first busy turn and repaints on every busy turn. It releases the
// lock once on the first idle turn, and a later idle turn does nothing.
TEST_F(WorkerRepliesTest, SystemStaysAwakeExactlyWhileExportsExist) {
  HeadlessApp run("tavio-replies-awake");
  run.resume();
  auto exports = std::make_unique<FakeExports>();
  FakeExports* queue = exports.get();
  run.app().exports = std::move(exports);
  auto inhibitor = std::make_unique<FakeInhibitor>();
  FakeInhibitor* lock = inhibitor.get();
  run.app().sleep_inhibitor = std::move(inhibitor);
  DocumentWindow& main = run.app().windows.at(*run.app().main_window);
  main.needs_repaint = false;
  // Idle from the start, so there is no hold and no repaint.
  keep_awake_for_exports(run.app());
  EXPECT_EQ(lock->holds, 0);
  EXPECT_FALSE(main.needs_repaint);
  // Exports one after the other: one hold, a repaint every turn, one release at the end.
  queue->running = true;
  for (int turn = 0; turn < 3; ++turn) {
    main.needs_repaint = false;
    keep_awake_for_exports(run.app());
    EXPECT_TRUE(main.needs_repaint);
  }
  EXPECT_EQ(lock->holds, 1);
  EXPECT_EQ(lock->releases, 0);
  queue->running = false;
  keep_awake_for_exports(run.app());
  // The second idle call must not release again, so releases stays at 1.
  keep_awake_for_exports(run.app());
  EXPECT_EQ(lock->releases, 1);
  EXPECT_FALSE(run.app().keep_awake);
  // A refusal is said once; the lock counts as held and the exports go on.
  lock->refuse = true;
  queue->running = true;
  ::testing::internal::CaptureStderr();
  keep_awake_for_exports(run.app());
  // The second call prints nothing more, so the expected stderr is exactly one line.
  keep_awake_for_exports(run.app());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] sleep assertion refused (Exporting video); a long export may be interrupted\n");
  EXPECT_TRUE(run.app().keep_awake);
}

// Four replies are checked. A silent running channel only repaints, a closed channel sets a status
// message, an error goes to stderr, and a summary goes to stdout. All but the first end the
// export.
TEST_F(WorkerRepliesTest, PhotoExportReplies) {
  HeadlessApp run("tavio-replies-photo");
  run.resume();
  DocumentWindow& main = run.app().windows.at(*run.app().main_window);
  // Running: progress repaints, nothing else.
  auto running = base::make_channel<PhotoExportReply>(1);
  run.app().photo_export = PhotoExportRunning{running.receiver, "Photos", present::ExportProgress::create(1), 1, nullptr};
  main.needs_repaint = false;
  take_photo_export_reply(run.app());
  EXPECT_TRUE(main.needs_repaint);
  EXPECT_TRUE(run.app().photo_export);
  // The thread ended without a reply.
  running.sender.reset();
  take_photo_export_reply(run.app());
  EXPECT_FALSE(run.app().photo_export);
  ASSERT_TRUE(run.app().photo_export_status);
  EXPECT_EQ(std::get<std::string>(*run.app().photo_export_status), "The photo export stopped unexpectedly.");
  // An error, then a summary.
  for (const PhotoExportReply& reply :
       {PhotoExportReply{std::string("no photos")}, PhotoExportReply{PhotoExportSummary{"/out", 4, 1}}}) {
    auto channel = base::make_channel<PhotoExportReply>(1);
    // Sent before the take, so the reply is already waiting when the turn looks.
    ASSERT_TRUE(channel.sender.send(reply));
    run.app().photo_export = PhotoExportRunning{channel.receiver, "Photos", present::ExportProgress::create(0), 5, nullptr};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    take_photo_export_reply(run.app());
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(run.app().photo_export);
    if (std::holds_alternative<std::string>(reply)) {
      EXPECT_EQ(err, "[tavio] photo export failed: no photos\n");
      EXPECT_EQ(out, "");
    } else {
      // The summary {"/out", 4, 1} prints as 4 exported, 1 skipped, into /out.
      EXPECT_EQ(out, "[tavio] photo export done: 4 exported, 1 skipped, into /out\n");
    }
  }
}

}  // namespace
}  // namespace tavio
