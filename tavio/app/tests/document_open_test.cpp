// Opening documents into the windows, in process on a headless loop: the loader's reply taken
// by the turn, stale and failed loads, the install's layouts, playback state and stored state.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/core/document_install.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/platform/single_instance.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using testing::HeadlessApp;
using testing::sample_document;

// Each test gets its own scratch folder under the system temp folder. The sample can then be
// copied, truncated or renamed there without touching the shared sample file.
class DocumentOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart. Clearing the folder first removes
    // anything an earlier run with the same id left behind.
    scratch_ = fs::temp_directory_path() / ("tavio-open-" + std::to_string(::getpid()));
    fs::remove_all(scratch_);
    fs::create_directories(scratch_);
  }
  void TearDown() override {
    fs::remove_all(scratch_);
  }

  // A copy of the sample the test may change.
  fs::path sample_copy(const std::string& name = "race.tvd3") {
    const fs::path copy = scratch_ / name;
    // Overwriting matters when one name is copied twice in a process. For example, each pass of
    // the loop in LoaderThatEndsWithoutReplyIsReported copies to race.tvd3 again.
    fs::copy_file(sample_document(), copy, fs::copy_options::overwrite_existing);
    return copy;
  }

  // Awaits load `awaited` and queues the failed reply of load `replied`, which carries the
  // relinks the user answered; the sender stays open while the test holds it.
  base::Sender<LoadReply> await_failed_load_with_relinks(HeadlessApp& run, std::uint64_t awaited,
                                                         std::uint64_t replied) {
    // Room for one reply, so the single queued reply waits in the channel until the next turn
    // reads it.
    auto channel = base::make_channel<LoadReply>(1);
    // The awaited generation and the pending load are set directly, with no loader started. Only
    // the reply's own generation then decides whether the turn takes it.
    run.app().load_generation = awaited;
    run.app().loader = PendingLoad{channel.receiver, "x.tvd3", false};
    LoadReply reply;
    reply.generation = replied;
    reply.result = base::make_error("x.tvd3: broken");
    // Relinks ride on a failed reply on purpose. A current one must still be stored
    // (RelinksOfACurrentReply…), and a stale one dropped whole (ReplyOfAnOlderGeneration…).
    reply.relinks = datasource::RelinkMap{};
    reply.relinks->search_roots = {"/somewhere"};
    EXPECT_TRUE(channel.sender.send(std::move(reply)));
    // Holding the sender keeps the channel open. Otherwise the turn could take it for a loader
    // that ended without reply, the case that LoaderThatEndsWithoutReplyIsReported provokes by
    // resetting the sender.
    return channel.sender;
  }

  // Joins each recorded box's title and text with ": ". A box titled "Could not open document"
  // with text "x.tvd3 could not be opened." gives the string the lost-loader cases expect.
  std::vector<std::string> box_texts(HeadlessApp& run) {
    std::vector<std::string> texts;
    for (const auto& record : run.dialogs().records()) texts.push_back(record.title + ": " + record.text);
    return texts;
  }

  fs::path scratch_;
};

TEST_F(DocumentOpenTest, CommandLineDocumentIsInstalledPausedAtItsInitialPlayhead) {
  LaunchOptions options;
  options.open_path = sample_document();
  HeadlessApp run("tavio-open-install", {}, options);
  ::testing::internal::CaptureStderr();
  // Resuming creates the window and starts the command-line load. The document is not installed
  // yet, only a pending loader exists.
  run.resume();
  ASSERT_TRUE(run.app().loader);
  // The windows name the file while it loads.
  EXPECT_EQ(run.app().windows.at(*run.app().main_window).window->title(), "race.tvd3 — Orvan Tavio 3.0.0-alpha.4");
  // Turns the loop until the loader's reply is taken. The loader's log output on stderr is
  // captured only to keep the test output quiet.
  ASSERT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();

  App& app = run.app();
  ASSERT_TRUE(app.document);
  const OpenDocument& document = *app.document;
  EXPECT_EQ(document.model.title, "Fjord Runner");
  EXPECT_TRUE(document.clock.paused);
  EXPECT_EQ(document.clock.rate, 1.0);
  // A fresh install starts paused at normal rate on the timeline's initial playhead, with no seek
  // made yet.
  EXPECT_EQ(document.clock.base, document.model.timeline.initial_playhead());
  EXPECT_EQ(document.clock.seek_generation, 0u);
  EXPECT_FALSE(document.is_edited());
  EXPECT_TRUE(document.history.entries.empty());
  // One session per media group, active where a pane shows the group: the new window shows the
  // first two groups side by side.
  ASSERT_EQ(document.sessions.size(), 2u);
  EXPECT_EQ(document.sessions[0].key, "MediaGroup_onboard");
  EXPECT_EQ(document.sessions[0].label, "Onboard camera");
  EXPECT_EQ(document.sessions[1].key, "MediaGroup_360");
  EXPECT_TRUE(document.sessions[0].active);
  EXPECT_TRUE(document.sessions[1].active);
  const DocumentWindow& main = app.windows.at(*app.main_window);
  ASSERT_EQ(main.layout.leaves().size(), 2u);
  EXPECT_EQ(main.layout.leaves()[0].content, present::PaneContent::media("MediaGroup_onboard"));
  EXPECT_EQ(main.layout.leaves()[1].content, present::PaneContent::media("MediaGroup_360"));
  EXPECT_EQ(main.window->title(), "race.tvd3 — Orvan Tavio 3.0.0-alpha.4");
  // The missing camera video is listed, and the crash reporter hears of the document.
  ASSERT_EQ(app.unresolved_media.size(), 1u);
  EXPECT_EQ(app.unresolved_media[0].path, "/media/sailing/2024-06-15/GX020042.MP4");
  const telemetry::DocumentTelemetry context = document_telemetry(document.model);
  EXPECT_EQ(context.boat_keys.size(), 3u);
  EXPECT_EQ(context.format, "tvd3");
  EXPECT_EQ(context.boats, 3u);
  EXPECT_EQ(context.media_groups, 2u);
  EXPECT_EQ(context.assets, 4u);
  EXPECT_EQ(context.unresolved, 1u);
  EXPECT_EQ(context.races, 2u);
  EXPECT_TRUE(context.has_360);
  // The recent list leads with the absolute path, and is saved.
  const AppState saved = run.state_dir().saved();
  ASSERT_FALSE(saved.recent.empty());
  EXPECT_EQ(saved.recent[0], fs::absolute(sample_document()).string());
  // Unresolved media is listed but raises no message box.
  EXPECT_TRUE(run.dialogs().records().empty());
}

TEST_F(DocumentOpenTest, MissingFileIsReportedAndLeavesNoDocument) {
  HeadlessApp run("tavio-open-missing");
  run.resume();
  ::testing::internal::CaptureStderr();
  // The missing file is not refused up front. Its failure comes back through the loader's reply,
  // which is why the load must be settled.
  open_document(run.app(), scratch_ / "nothere.tvd3", false);
  ASSERT_TRUE(run.settle_load());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(run.app().document);
  const std::string path = (scratch_ / "nothere.tvd3").string();
  EXPECT_NE(err.find("[tavio] open failed: "), std::string::npos) << err;
  ASSERT_EQ(box_texts(run).size(), 1u);
  // rfind with position 0 checks for a prefix. The box begins with the message, the path and a
  // blank line, and the error detail after it is left unchecked.
  EXPECT_EQ(box_texts(run)[0].rfind("Could not open document: " + path + "\n\n", 0), 0u) << box_texts(run)[0];
  // Every window shows the product title again.
  EXPECT_EQ(run.app().windows.at(*run.app().main_window).window->title(), "Orvan Tavio 3.0.0-alpha.4");
}

TEST_F(DocumentOpenTest, OnlyTheLatestOfTwoOpensIsInstalled) {
  HeadlessApp run("tavio-open-twice");
  run.resume();
  open_document(run.app(), sample_copy("first.tvd3"), false);
  open_document(run.app(), sample_copy("second.tvd3"), false);
  // Each open raises load_generation by one. The first load is 1 and the second is 2, so only a
  // reply carrying 2 is taken.
  EXPECT_EQ(run.app().load_generation, 2u);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(run.app().document);
  EXPECT_EQ(run.app().document->path.filename(), "second.tvd3");
  // Nothing more arrives for the first one.
  for (int i = 0; i < 20; ++i) run.turn();
  EXPECT_EQ(run.app().document->path.filename(), "second.tvd3");
  EXPECT_TRUE(run.dialogs().records().empty());
}

TEST_F(DocumentOpenTest, ReplyOfAnOlderGenerationIsDropped) {
  HeadlessApp run("tavio-open-stale");
  run.resume();
  // Generation 5 is awaited but the reply carries 4, so the reply is older than the load in
  // progress.
  const base::Sender<LoadReply> sender = await_failed_load_with_relinks(run, 5, 4);
  run.turn();
  // Dropped whole: no box, no relinks remembered, the load still awaited.
  EXPECT_TRUE(run.dialogs().records().empty());
  EXPECT_TRUE(run.app().state.relinks.search_roots.empty());
  // A stale reply does not end the pending load: the loader stays set, waiting for generation 5.
  EXPECT_TRUE(run.app().loader);
}

TEST_F(DocumentOpenTest, LoaderThatEndsWithoutReplyIsReported) {
  struct Case {
    bool reload;
    std::string box;
  };
  // The reload flag changes both the box wording and whether the open document survives.
  for (const Case& c : {Case{false, "Could not open document: x.tvd3 could not be opened."},
                        Case{true, "Could not reload document: x.tvd3 could not be reloaded."}}) {
    HeadlessApp run("tavio-open-lost");
    run.resume();
    // A real document is installed first, so that a lost open closing it, or a lost reload keeping
    // it, can be seen.
    open_document(run.app(), sample_copy(), false);
    ASSERT_TRUE(run.settle_load());
    ASSERT_TRUE(run.app().document);
    auto channel = base::make_channel<LoadReply>(1);
    run.app().loader = PendingLoad{channel.receiver, "x.tvd3", c.reload};
    // Resetting the only sender closes the channel with nothing queued, which the turn takes as a
    // loader that ended without replying.
    channel.sender.reset();
    run.turn();
    EXPECT_FALSE(run.app().loader);
    ASSERT_EQ(box_texts(run).size(), 1u);
    EXPECT_EQ(box_texts(run)[0], c.box);
    // A lost reload keeps the open document; a lost open closes it.
    EXPECT_EQ(run.app().document.has_value(), c.reload);
  }
}

TEST_F(DocumentOpenTest, FailedReloadKeepsTheOpenDocument) {
  HeadlessApp run("tavio-open-reload");
  run.resume();
  const fs::path path = sample_copy();
  open_document(run.app(), path, false);
  ASSERT_TRUE(run.settle_load());
  ASSERT_TRUE(run.app().document);
  const double playhead = run.app().document->clock.base;
  // Overwrites the document with text that cannot be parsed, so the reload fails while the first
  // load's document is still installed.
  std::ofstream(path, std::ios::trunc) << "not a document";
  ::testing::internal::CaptureStderr();
  // The true argument marks a reload, which keeps the document during the load and words the
  // failure as a reload.
  open_document(run.app(), path, true);
  // The document stays open while it reloads.
  EXPECT_TRUE(run.app().document);
  ASSERT_TRUE(run.settle_load());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[tavio] reload failed: "), std::string::npos) << err;
  ASSERT_TRUE(run.app().document);
  // An unchanged playhead shows the old document was kept as it was, not installed afresh.
  EXPECT_EQ(run.app().document->clock.base, playhead);
  ASSERT_EQ(box_texts(run).size(), 1u);
  const std::string box = box_texts(run)[0];
  EXPECT_EQ(box.rfind("Could not reload document: " + path.string() + "\n\n", 0), 0u) << box;
  EXPECT_NE(box.find("\n\nThe document that is open was left unchanged."), std::string::npos) << box;
}

TEST_F(DocumentOpenTest, RelinksOfACurrentReplyAreStoredEvenWhenTheLoadFailed) {
  HeadlessApp run("tavio-open-relinks");
  run.resume();
  // Awaited and replied generations are both 1, so the failed reply is current and taken.
  const base::Sender<LoadReply> sender = await_failed_load_with_relinks(run, 1, 1);
  ::testing::internal::CaptureStderr();
  run.turn();
  // The dialog's log line prints the box text with its line breaks escaped as \n, keeping the
  // whole line on one line of stderr.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] open failed: x.tvd3: broken\n"
            "[dialog] Could not open document: x.tvd3\\n\\nx.tvd3: broken\n");
  // The relinks reach the saved state file even though the document itself failed to load.
  EXPECT_EQ(run.state_dir().saved().relinks.search_roots, std::vector<std::string>{"/somewhere"});
}

TEST_F(DocumentOpenTest, ModelArrivingWithoutWindowsIsDropped) {
  // Without resume() the app has no window yet.
  HeadlessApp run("tavio-open-nowindow");
  // Without a window an open does nothing at all.
  open_document(run.app(), sample_document(), false);
  // With no window the open returns before starting a loader or raising the generation, which
  // stays 0.
  EXPECT_FALSE(run.app().loader);
  EXPECT_EQ(run.app().load_generation, 0u);
  // A model is loaded synchronously and sent as a successful reply, to show what the turn does
  // with a model when no window can show it.
  auto model = present::load_presentation_model(sample_document(), {});
  ASSERT_TRUE(model.ok()) << model.error();
  auto channel = base::make_channel<LoadReply>(1);
  run.app().loader = PendingLoad{channel.receiver, sample_document(), false};
  LoadReply reply;
  reply.result = std::make_unique<present::PresentationModel>(std::move(*model));
  ASSERT_TRUE(channel.sender.send(std::move(reply)));
  // The turn takes the reply and clears the loader, but installs no document.
  run.turn();
  EXPECT_FALSE(run.app().loader);
  EXPECT_FALSE(run.app().document);
}

TEST_F(DocumentOpenTest, WindowsBeyondTheStoredOnesGetTheDefaultLayout) {
  AppState initial;
  // The first two windows remember a map and a chart pane; the third remembers nothing.
  for (present::PaneKind kind : {present::PaneKind::Map, present::PaneKind::Chart}) {
    present::PersistedLayout layout;
    layout.root.leaf()->content = present::PersistedPaneContent(kind);
    // Each stored window has no first field set, one layout whose single leaf is the given pane
    // kind, and a full timeline.
    initial.windows.push_back({std::nullopt, layout, TimelineVisibility::Full});
  }
  HeadlessApp run("tavio-open-layouts", initial);
  run.resume();
  // A third window is opened after resume. It has no stored state to take a layout from.
  run.app().create_document_window(run.loop(), NewView{}, {});
  ASSERT_EQ(run.app().windows.size(), 3u);
  open_document(run.app(), sample_document(), false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();
  const std::vector<WindowId> order = run.app().windows_in_order();
  const auto kind_of = [&](std::size_t i) { return run.app().windows.at(order[i]).layout.leaves().at(0).content; };
  EXPECT_EQ(kind_of(0), present::PaneContent(present::PaneKind::Map));
  EXPECT_EQ(kind_of(1), present::PaneContent(present::PaneKind::Chart));
  // The window without stored state gets the default layout, whose first leaf shows the first
  // media group.
  EXPECT_EQ(kind_of(2), present::PaneContent::media("MediaGroup_onboard"));
}

TEST_F(DocumentOpenTest, ANewDocumentStartsEveryWindowAfresh) {
  HeadlessApp run("tavio-open-afresh");
  // Opens the sample and waits until it is installed, so the window starts with a document and its
  // panes.
  run.open_sample();
  App& app = run.app();
  DocumentWindow& window = app.windows.at(*app.main_window);
  const present::TimeSpan span = app.document->model.timeline.data_span;
  // What the user did with the first document's panes.
  const std::uint64_t pane = window.layout.leaves().at(0).pane;
  window.map_views[pane].free_view = present::MapViewState::FreeView{1, 2, 3};
  window.track_colourings[pane].colouring = present::TrackColouring{};
  window.comment_drafts[pane].text = "draft";
  // operator[] inserts a default entry, which is enough to make the map non-empty.
  window.comment_layouts[pane];
  present::record_paint_time(window.paint_history, pane, 1.0, 0.01);
  window.metrics_editor = MetricsEditorState::opened(pane, 0, present::OverlayScale::automatic());
  window.comment_draft = present::CommentDraft{};
  window.offset_adjuster.pane = pane;
  window.offset_adjuster.see_through = true;
  window.overlay_positions[pane] = {1, 2, 3, 4};
  window.boat_selection = std::vector<std::string>{};
  window.active_pane = pane;
  // The selection reaches 60 s before the data begins and 60 s into it.
  window.timeline.selection = present::TimeSelection{span.lo - 60, span.lo + 60};
  window.timeline.comment_menu = present::CommentMenuRequest{span.lo, 1, 2};

  // A copy of the same sample, so the new document has the same data span and the selection's
  // clipping can be predicted.
  open_document(app, sample_copy("second.tvd3"), false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app.document);
  EXPECT_EQ(app.document->path.filename(), "second.tvd3");
  EXPECT_TRUE(window.map_views.empty());
  EXPECT_TRUE(window.track_colourings.empty());
  EXPECT_TRUE(window.comment_drafts.empty());
  EXPECT_TRUE(window.comment_layouts.empty());
  EXPECT_TRUE(window.paint_history.empty());
  EXPECT_FALSE(window.metrics_editor);
  EXPECT_FALSE(window.comment_draft);
  EXPECT_FALSE(window.offset_adjuster.pane);
  EXPECT_FALSE(window.offset_adjuster.see_through);
  EXPECT_TRUE(window.overlay_positions.empty());
  EXPECT_FALSE(window.boat_selection);
  EXPECT_FALSE(window.active_pane);
  EXPECT_FALSE(window.timeline.comment_menu);
  // The selection keeps what of it lies in the new document's data.
  EXPECT_EQ(window.timeline.selection, (present::TimeSelection{span.lo, span.lo + 60}));
}

TEST_F(DocumentOpenTest, ForwardedDocumentsOpenInArrivalOrderAndTheLastStays) {
  HeadlessApp run("tavio-open-forwarded");
  run.resume();
  // Queues two documents as if another instance had forwarded them. The next turn picks them up.
  platform::add_forwarded_documents({sample_copy("a.tvd3"), sample_copy("b.tvd3")});
  ::testing::internal::CaptureStderr();
  // One turn turns both into opens in arrival order: generations 1 then 2, so b.tvd3's load
  // supersedes a.tvd3's.
  run.turn();
  // Both became open actions of this turn; the second load superseded the first.
  EXPECT_EQ(run.app().load_generation, 2u);
  ASSERT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(run.app().document);
  EXPECT_EQ(run.app().document->path.filename(), "b.tvd3");
}

TEST_F(DocumentOpenTest, ScrubSweepIsMadeAbsoluteOnceAtTheFirstInstall) {
  LaunchOptions options;
  // The sweep is given relative to the data, from 0 to 10 s, at 4 Hz as the report later shows.
  options.scrub_test = ScrubTest{0, 10, 4, 8};
  HeadlessApp run("tavio-open-scrub", {}, options);
  run.resume();
  // Two installs check that the sweep is rebased only at the first. A second rebase would add the
  // data start again.
  for (int i = 0; i < 2; ++i) {
    open_document(run.app(), sample_document(), false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run.settle_load());
    ::testing::internal::GetCapturedStderr();
  }
  const double start = run.app().document->model.timeline.data_span.lo;
  EXPECT_FALSE(run.app().scrub_rebase_pending);
  // From 0 and to 10, relative, become start+0 and start+10 in absolute seconds.
  EXPECT_EQ(run.app().scrub_test->from, start);
  EXPECT_EQ(run.app().scrub_test->to, start + 10);
  // The report gives the sweep as it was asked for.
  EXPECT_NE(run.app().stats_report().find("(0..10 s sweep @ 4 Hz"), std::string::npos) << run.app().stats_report();
}

TEST_F(DocumentOpenTest, RunLengthWaitsForTheDocumentStillLoading) {
  LaunchOptions options;
  // A run length of 0 would end at once, but the end is held while a document is still loading.
  options.run_seconds = 0;
  HeadlessApp run("tavio-open-runlength", {}, options);
  run.resume();
  auto channel = base::make_channel<LoadReply>(1);
  run.app().load_generation = 1;
  run.app().loader = PendingLoad{channel.receiver, "x.tvd3", false};
  // Three turns without any reply must not end the run.
  for (int i = 0; i < 3; ++i) run.turn();
  EXPECT_FALSE(run.loop().exit_requested());
  LoadReply reply;
  reply.generation = 1;
  reply.result = base::make_error("x.tvd3: broken");
  ASSERT_TRUE(channel.sender.send(std::move(reply)));
  ::testing::internal::CaptureStderr();
  // This one turn takes the failed reply, shows its box, and only then lets the run end.
  run.turn();
  ::testing::internal::GetCapturedStderr();
  // The failure was reported first, then the run ended.
  EXPECT_EQ(run.dialogs().records().size(), 1u);
  EXPECT_TRUE(run.loop().exit_requested());
}

TEST_F(DocumentOpenTest, ReportListsTheDocumentItsSourcesWindowsAndMissingMedia) {
  HeadlessApp run("tavio-open-report");
  run.resume();
  open_document(run.app(), sample_document(), false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();
  // Whether a group's first frame was presented yet depends on how fast its decoder was: the
  // counts are left out of the comparison.
  const std::string report = std::regex_replace(run.app().stats_report(),
                                                std::regex(R"(presented=\d+ \(~[0-9.]+ fps\))"), "presented=N");
  const std::string expected_tail =
      "document: Fjord Runner (" + sample_document().string() +
      ")\n"
      "sources: 2 (2 decoding, 0 parked)\n"
      "  Onboard camera: presented=N projection=flat\n"
      "  360 camera: presented=N projection=equirectangular\n"
      "window 1 of 1: redraws=0 (2 leaves)\n"
      // The 360-degree group's pane lies on a sphere: its view is listed even unturned; no
      // frame has told yet what its source offers for levelling.
      "  leaf#2 360 view: yaw=0.0\u00b0 pitch=0.0\u00b0 fov=90.0\u00b0 horizon=camera (fell back from gravity: this "
      "recording carries no gravity data to level with) [default]\n"
      "  overlay drags: 0\n"
      "  selected boats: 1 of 3 (Fjord Runner)\n"
      "  unresolved media: /media/sailing/2024-06-15/GX020042.MP4\n";
  // Guards the substr below: a report shorter than the tail would make the start position wrap
  // around and substr throw.
  ASSERT_GE(report.size(), expected_tail.size());
  EXPECT_EQ(report.substr(report.size() - expected_tail.size()), expected_tail) << report;
}

}  // namespace
}  // namespace tavio
