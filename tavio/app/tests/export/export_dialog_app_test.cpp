// The export dialog in a headless application on a copy of the sample race: opened by the
// export actions, driven with pointer and typed input on its controls, and launched into the
// export queue through the scripted save dialog and folder picker, down to the files ffprobe
// reads.

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include <fmt/format.h>

#include "base/time/zones.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/export/clip_planning.h"
#include "present/export/export_dialog_texts.h"
#include "tavio/app/core/app.h"
#include "tavio/app/export/photo_export_launch.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/widgets/traced_items.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/turn/worker_replies.h"
#include "tools/fixtures/run_tool.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kPhotoTime = 1718448785.0;  // IMG_0815.JPG of the onboard group is on screen
constexpr const char* kOnboardGroup = "MediaGroup_onboard";

// ffprobe's "key=value" of the first video stream (frames counted) and of the container.
std::string probe_value(const fs::path& file, const std::string& entry) {
  std::string out = tools::run_tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                     entry, "-of", "default=nw=1:nk=1", file.string()})
                        .out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class ExportDialogApp : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
    copy_ = fs::path(media::test::scratch_dir()) / "export-dialog-race";
    fs::remove_all(copy_);
    fs::create_directories(copy_);
    fs::copy_file(testing::sample_document(), copy_ / "race.tvd3");
    fs::copy(testing::sample_document().parent_path() / "media", copy_ / "media", fs::copy_options::recursive);
  }
  static void TearDownTestSuite() { ::unsetenv("ORVAN_TAVIO_COLSTORE"); }

  void SetUp() override {
    run_ = std::make_unique<testing::HeadlessApp>("tavio-export-dialog");
    run_->resume();
    open_document(app(), copy_ / "race.tvd3", false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run_->settle_load());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app().document);
    id_ = *app().main_window;
    for (const present::MediaGroupPlan& plan : app().document->model.plans) {
      for (const present::MediaSpan& span : plan.spans) {
        if (span.path.filename() == "GX010042.MP4") {
          key_ = plan.key;
          label_ = plan.label;
          span_ = span;
        }
      }
    }
    ASSERT_FALSE(key_.empty());
  }
  void TearDown() override { run_.reset(); }

  App& app() { return run_->app(); }
  DocumentWindow& window() { return app().windows.at(id_); }

  // Runs the action as the window's request and one turn.
  void act(Action action) {
    app().pending_actions.push_back({WindowTarget{id_}, std::move(action)});
    run_->turn();
  }

  // One redraw of the window with its controls traced; input queued first.
  void pass(std::vector<platform::GuiInputEvent> input = {}) {
    for (auto& event : input) window().gui->queue_input(std::move(event));
    trace_ = ItemTrace{};
    ImGui::SetCurrentContext(window().gui->context());
    ImGui::GetIO().UserData = &trace_;
    app().redraw_window(run_->loop(), id_);
    ImGui::SetCurrentContext(window().gui->context());
    ImGui::GetIO().UserData = nullptr;
  }
  std::optional<TracedItem> item(const std::string& label) const {
    for (const TracedItem& item : trace_.items) {
      if (item.label == label) return item;
    }
    return std::nullopt;
  }
  std::string drawn() const {
    std::string labels;
    for (const TracedItem& item : trace_.items) labels += fmt::format("[{} {:.0f},{:.0f}] ", item.label, item.min.y, item.max.y);
    return labels;
  }
  // Scrolls the dialog's body until the control shows in it; false when it never shows.
  bool reveal(const std::string& label) {
    for (int i = 0; i < 60; ++i) {
      pass();
      const auto found = item(label);
      const auto body = item("export-body");
      if (!found) return false;
      if (!body) return true;
      const float middle = (found->min.y + found->max.y) / 2;
      if (middle > body->min.y + 4 && middle < body->max.y - 4) return true;
      // The wheel turns over the body but not over the metric picker, which scrolls itself.
      float y = (body->min.y + body->max.y) / 2;
      if (const auto picker = item("export-add-metric"); picker && y > picker->min.y - 4 && y < picker->max.y + 4) {
        y = picker->min.y - body->min.y > body->max.y - picker->max.y ? (body->min.y + picker->min.y) / 2
                                                                       : (picker->max.y + body->max.y) / 2;
      }
      pass({platform::PointerMoved{(body->min.x + body->max.x) / 2, y},
            platform::WheelTurned{0, middle >= body->max.y - 4 ? -1.0f : 1.0f}});
    }
    return false;
  }
  void click_at(ImVec2 at) {
    pass({platform::PointerMoved{at.x, at.y}});
    pass({platform::PointerButton{0, true}});
    pass({platform::PointerButton{0, false}});
    pass();
  }
  // Clicks the middle of a control of the body, scrolled into view; fails the test when it was
  // not drawn.
  void click_in_body(const std::string& label) {
    if (!reveal(label)) {
      ADD_FAILURE() << "no control " << label << " among " << drawn();
      return;
    }
    click(label);
  }
  // Clicks the middle of a control outside the body (heading, footer, an open combo's rows).
  void click(const std::string& label) {
    pass();
    const auto found = item(label);
    if (!found) {
      ADD_FAILURE() << "no control " << label;
      return;
    }
    click_at(ImVec2((found->min.x + found->max.x) / 2, (found->min.y + found->max.y) / 2));
  }
  void key(SDL_Scancode code) {
    pass({platform::KeyChanged{code, true, 0}});
    pass({platform::KeyChanged{code, false, 0}});
  }
  // Replaces the text of a field with typed text.
  void type_into(const std::string& label, const std::string& text) {
    ASSERT_TRUE(reveal(label)) << label;
    const TracedItem field = *item(label);
    click_at(ImVec2(field.max.x - 3, (field.min.y + field.max.y) / 2));
    key(SDL_SCANCODE_END);
    for (int i = 0; i < 12; ++i) key(SDL_SCANCODE_BACKSPACE);
    pass({platform::TextTyped{text}});
    pass();
  }
  // Turns until every job of the queue is finished.
  bool run_jobs(std::chrono::minutes limit) {
    const present::ExportQueue& queue = *app().exports->queue();
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      poll_export_queue(app());
      if (std::all_of(queue.jobs().begin(), queue.jobs().end(), [](const present::ExportJob& j) { return j.state.finished(); })) {
        return true;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // From the open dialog, exports `seconds` of the onboard video a minute into it to `output`;
  // the job once the queue has finished it, none when nothing was queued.
  const present::ExportJob* export_seconds(const fs::path& output, double seconds) {
    present::ExportDialogState& state = app().export_dialog->state;
    const double start = std::floor(span_.start) + 61;
    type_into("export-start", present::format_dialog_time(state.dialog_zone, start));
    type_into("export-end", present::format_dialog_time(state.dialog_zone, start + seconds));
    run_->dialogs().push(std::vector<fs::path>{output});
    ::testing::internal::CaptureStdout();
    click("Export…");
    EXPECT_TRUE(run_jobs(5min));
    ::testing::internal::GetCapturedStdout();
    const auto& jobs = app().exports->queue()->jobs();
    return jobs.empty() ? nullptr : &jobs.front();
  }
  fs::path fresh_folder(const std::string& name) {
    const fs::path folder = fs::path(media::test::scratch_dir()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
  }

  static inline fs::path copy_;
  std::unique_ptr<testing::HeadlessApp> run_;
  WindowId id_{};
  std::string key_;
  std::string label_;
  present::MediaSpan span_;
  ItemTrace trace_;
};

TEST_F(ExportDialogApp, AFiveSecondRangeTypedAsClockTimesIsExported) {
  act(action::ExportVideo{key_});
  ASSERT_TRUE(app().export_dialog);
  pass();
  EXPECT_TRUE(item("Export video"));
  EXPECT_TRUE(item("Saves as “" + label_ + " export.mp4” — 1280x720. You choose where next."));

  present::ExportDialogState& state = app().export_dialog->state;
  const double start = std::floor(span_.start) + 61;
  const double end = start + 5;
  type_into("export-start", present::format_dialog_time(state.dialog_zone, start));
  type_into("export-end", present::format_dialog_time(state.dialog_zone, end));
  ASSERT_TRUE(app().export_dialog);
  EXPECT_EQ(app().export_dialog->state.start, start);
  EXPECT_EQ(app().export_dialog->state.end, end);
  click_in_body("50% (640x360)");
  click_in_body("export-quality");
  click("Medium");
  ASSERT_TRUE(app().export_dialog);
  EXPECT_EQ(app().export_dialog->state.resolution, 1);
  EXPECT_EQ(app().export_dialog->state.quality, present::QualityChoice::preset_at(2));

  const fs::path folder = fresh_folder("export-dialog-video");
  run_->dialogs().push(std::vector<fs::path>{folder / "out.mp4"});
  ::testing::internal::CaptureStdout();
  click("Export…");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("[tavio] export queued: job 1\n"), std::string::npos) << printed;
  EXPECT_FALSE(app().export_dialog);
  EXPECT_TRUE(app().exports_popup_open);
  const auto records = run_->dialogs().records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, platform::ScriptedDialogs::Record::Kind::Save);
  EXPECT_EQ(records.back().text, label_ + " export.mp4");

  const present::ExportJob* job = app().exports->queue()->job(1);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->label, label_ + " — 5.0 s");
  EXPECT_EQ(job->output, folder / "out.mp4");
  ASSERT_TRUE(job->video);
  EXPECT_EQ(job->video->width, 640u);
  EXPECT_EQ(job->video->height, 360u);
  EXPECT_EQ(job->video->bitrate, 2'000'000u);

  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(run_jobs(15min));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(app().exports->queue()->job(1)->state.kind, present::ExportJobState::Kind::Done)
      << app().exports->queue()->job(1)->state.debug_text();
  EXPECT_EQ(probe_value(folder / "out.mp4", "stream=nb_read_frames"), "150");
  EXPECT_EQ(probe_value(folder / "out.mp4", "stream=width,height"), "640\n360");
  EXPECT_EQ(probe_value(folder / "out.mp4", "stream=r_frame_rate"), "30000/1001");
}

// The save dialog offers the video file type; closing it queues nothing.
TEST_F(ExportDialogApp, TheSaveDialogOffersMp4VideoAndCancellingItQueuesNothing) {
  act(action::ExportVideo{key_});
  ASSERT_TRUE(app().export_dialog);
  click_in_body("25% (320x180)");
  click("Export…");
  const auto records = run_->dialogs().records();
  ASSERT_EQ(records.size(), 1u);
  ASSERT_EQ(records[0].kind, platform::ScriptedDialogs::Record::Kind::Save);
  const auto& save = std::get<platform::SaveRequest>(records[0].request);
  EXPECT_EQ(save.filter.name, "MPEG-4 video (*.mp4)");
  EXPECT_EQ(save.filter.patterns, std::vector<std::string>{"*.mp4"});
  EXPECT_EQ(save.default_extension, "mp4");
  EXPECT_EQ(save.suggested_name, label_ + " export.mp4");
  EXPECT_FALSE(app().pending_export);
  EXPECT_TRUE(app().exports->queue()->jobs().empty());
}

// A flat video offers the aspect choices too (without the note on 360 footage): at 1:1 the
// file's picture is square.
TEST_F(ExportDialogApp, AFlatVideoIsExportedAtOneToOne) {
  act(action::ExportVideo{key_});
  ASSERT_TRUE(app().export_dialog);
  EXPECT_FALSE(app().export_dialog->state.is_360_view);
  click_in_body("25% (320x180)");
  click_in_body("export-aspect");
  click("1:1");
  ASSERT_TRUE(app().export_dialog);
  EXPECT_EQ(app().export_dialog->state.aspect, present::AspectMode::ratio(1, 1));
  pass();
  EXPECT_FALSE(item("360 footage exports as the flat view this pane shows, so the panorama's own 2:1 shape is not the "
                    "output shape."));
  EXPECT_TRUE(item("25% (180x180)")) << drawn();
  // Two seconds are enough to show the shape.
  const fs::path out = fresh_folder("export-dialog-square") / "square.mp4";
  const present::ExportJob* job = export_seconds(out, 2);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->state.kind, present::ExportJobState::Kind::Done) << job->state.debug_text();
  EXPECT_EQ(probe_value(out, "stream=width,height"), "180\n180");
}

// The long notes of a 360 group's dialog wrap within the dialog's body instead of running past
// its right edge.
TEST_F(ExportDialogApp, LongNotesWrapWithinTheDialog) {
  act(action::ExportVideo{"MediaGroup_360"});
  ASSERT_TRUE(app().export_dialog);
  ASSERT_TRUE(app().export_dialog->state.is_360_view);
  const std::string note =
      "360 footage exports as the flat view this pane shows, so the panorama's own 2:1 shape is not the output shape.";
  const auto [w, h] = present::export_output_size(app().export_dialog->state, app().export_dialog->state.resolution);
  const std::string saves = fmt::format("Saves as “{}” — {}x{}. You choose where next.",
                                        app().export_dialog->state.default_file_name, w, h);
  for (const std::string& label : {note, saves}) {
    SCOPED_TRACE(label);
    ASSERT_TRUE(reveal(label)) << drawn();
    const auto text = item(label);
    // The metric picker takes the body's whole width, short of its scroll bar.
    const auto width = item("export-add-metric");
    ASSERT_TRUE(text && width);
    EXPECT_GE(text->min.x, width->min.x);
    EXPECT_LE(text->max.x, width->max.x);
    // More than one line: the text did need wrapping at this width.
    EXPECT_GT(text->max.y - text->min.y, 1.5f * ImGui::GetTextLineHeight());
  }
}

// A cancel that comes only once the job has written its whole file still wins: the job ends
// cancelled and leaves nothing in the folder.
TEST_F(ExportDialogApp, ACancelPressedAsTheJobFinishesLeavesNoFile) {
  act(action::ExportVideo{key_});
  ASSERT_TRUE(app().export_dialog);
  click_in_body("25% (320x180)");
  present::ExportDialogState& state = app().export_dialog->state;
  const double start = std::floor(span_.start) + 61;
  type_into("export-start", present::format_dialog_time(state.dialog_zone, start));
  type_into("export-end", present::format_dialog_time(state.dialog_zone, start + 1));

  const fs::path folder = fresh_folder("export-dialog-late-cancel");
  const fs::path out = folder / "late.mp4";
  run_->dialogs().push(std::vector<fs::path>{out});
  ::testing::internal::CaptureStdout();
  click("Export…");
  poll_export_queue(app());  // starts the job; its result is not collected yet
  const auto limit = std::chrono::steady_clock::now() + 5min;
  while (!fs::exists(out) && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(fs::exists(out));
  const std::uint64_t id = app().exports->queue()->jobs().front().id;
  app().exports->queue()->cancel(id);
  ASSERT_TRUE(run_jobs(5min));
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(app().exports->queue()->job(id)->state.kind, present::ExportJobState::Kind::Cancelled);
  EXPECT_NE(printed.find(fmt::format("[tavio] export cancelled: job {} ", id)), std::string::npos) << printed;
  EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(ExportDialogApp, CancelAndTheCloseButtonLeaveNothingQueued) {
  for (const char* button : {"Cancel", "×##export-close"}) {
    act(action::ExportVideo{key_});
    ASSERT_TRUE(app().export_dialog);
    click(button);
    EXPECT_FALSE(app().export_dialog) << button;
    EXPECT_FALSE(app().pending_export) << button;
  }
  EXPECT_TRUE(app().exports->queue()->jobs().empty());
  EXPECT_TRUE(run_->dialogs().records().empty());
}

TEST_F(ExportDialogApp, MetricRowsReorderByDragAndRemove) {
  act(action::ExportVideo{key_});
  ASSERT_TRUE(app().export_dialog);
  pass();
  auto labels = [&] {
    std::vector<std::string> out;
    for (const present::Metric& m : app().export_dialog->state.overlay_metrics) out.push_back(m.label);
    return out;
  };
  const std::vector<std::string> before = labels();
  ASSERT_GE(before.size(), 3u);
  ASSERT_TRUE(reveal("metric-row:" + before[2]));
  const TracedItem first = *item("metric-row:" + before[0]);
  const TracedItem third = *item("metric-row:" + before[2]);
  const float y0 = (first.min.y + first.max.y) / 2;
  const float y2 = (third.min.y + third.max.y) / 2;
  pass({platform::PointerMoved{first.min.x + 60, y0}});
  pass({platform::PointerButton{0, true}});
  ASSERT_TRUE(app().export_dialog) << "pressed " << drawn();
  for (float y = y0; y <= y2; y += 4) {
    pass({platform::PointerMoved{first.min.x + 60, y}});
  }
  pass({platform::PointerMoved{first.min.x + 60, y2}});
  pass({platform::PointerButton{0, false}});
  pass();
  std::vector<std::string> expected = before;
  std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 3);  // [a,b,c] → [b,c,a]
  EXPECT_EQ(labels(), expected);

  click_in_body("remove:" + expected[0]);
  expected.erase(expected.begin());
  EXPECT_EQ(labels(), expected);
  for (int i = 0; i < 8 && !app().export_dialog->state.overlay_metrics.empty(); ++i) {
    click_in_body("remove:" + app().export_dialog->state.overlay_metrics.front().label);
  }
  EXPECT_TRUE(item("No metrics — the export gets no overlay."));

  // The picker appends a channel and then shows it as added.
  type_into("export-metric-search", "sog");
  ASSERT_TRUE(item("pick:SOG"));
  click_in_body("pick:SOG");
  ASSERT_EQ(labels().size(), 1u);
  pass();
  EXPECT_TRUE(item("pick:SOG  (added)"));
}

TEST_F(ExportDialogApp, ThePhotoAtThePlayheadOpensThePhotoDialogAndItsExportStarts) {
  seek_playback(app(), kPhotoTime);
  act(action::ExportPhoto{key_});
  ASSERT_TRUE(app().export_dialog);
  pass();
  EXPECT_TRUE(item("Export photo"));
  EXPECT_TRUE(item("JPEG, with the metrics overlay baked in"));
  EXPECT_TRUE(item("Downscale"));
  EXPECT_FALSE(item("Time range"));

  const std::optional<present::MediaSpan> photo = find_photo_at_playhead(app(), key_);
  ASSERT_TRUE(photo);
  const fs::path chosen = fresh_folder("export-dialog-photo") / "mark.jpg";
  run_->dialogs().push(std::vector<fs::path>{chosen});
  click("Export…");
  EXPECT_FALSE(app().export_dialog);
  ASSERT_TRUE(app().photo_export);
  EXPECT_TRUE(app().exports_popup_open);
  const auto records = run_->dialogs().records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().kind, platform::ScriptedDialogs::Record::Kind::Save);
  EXPECT_EQ(records.back().text,
            "IMG_0815 " + base::format_file_stamp_in_zone(photo->start, std::string("Europe/Berlin")) + ".jpg");
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(run_->turn_until([](App& a) { return !a.photo_export; }, std::chrono::seconds(120)));
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::exists(chosen));
}

// Output names that take 250 of the 255 bytes a file name may have are exported, a video and a
// photo: their temporaries borrow only as much of the name as leaves room for their own parts.
TEST_F(ExportDialogApp, TheLongestOutputNamesAreExported) {
  const fs::path folder = fresh_folder("export-dialog-long-names");
  // A two-byte character where the temporaries' names cut the output's.
  const std::string head = std::string(235, 'v') + "\u00e9";
  const fs::path video = folder / (head + std::string(250 - head.size() - 4, 'w') + ".mp4");
  const fs::path photo = folder / (head + std::string(250 - head.size() - 4, 'p') + ".jpg");
  ASSERT_EQ(video.filename().string().size(), 250u);

  act(action::ExportVideo{key_});
  ASSERT_TRUE(app().export_dialog);
  click_in_body("25% (320x180)");
  const present::ExportJob* job = export_seconds(video, 1);
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->state.kind, present::ExportJobState::Kind::Done) << job->state.debug_text();
  EXPECT_EQ(probe_value(video, "stream=width,height"), "320\n180");

  seek_playback(app(), kPhotoTime);
  act(action::ExportPhoto{key_});
  ASSERT_TRUE(app().export_dialog);
  run_->dialogs().push(std::vector<fs::path>{photo});
  click("Export…");
  ASSERT_TRUE(app().photo_export);
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(run_->turn_until([](App& a) { return !a.photo_export; }, std::chrono::seconds(120)));
  ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(app().photo_export_status);
  EXPECT_EQ(*app().photo_export_status, PhotoExportReply(PhotoExportSummary{folder, 1, 0}));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 2);
  EXPECT_TRUE(fs::is_regular_file(video));
  EXPECT_TRUE(fs::is_regular_file(photo));
}

TEST_F(ExportDialogApp, ManeuverClipsAreReservedNumberedAndWritten) {
  // The sample's footage meets one maneuver only (in the 360 clip), and its photo shows for ten
  // seconds: the onboard video is moved twelve minutes on, over two tacks of the first beat.
  const MediaFileReference video{{kOnboardGroup, std::nullopt}, "Asset_bow_camera", std::nullopt};
  act(action::SetMediaTime{{video}, action::OffsetChange{720}});
  const auto moved = [&] {
    for (const present::MediaGroupPlan& plan : app().document->model.plans) {
      for (const present::MediaSpan& span : plan.spans) {
        if (span.path.filename() == "GX010042.MP4") return span.start == span_.start + 720;
      }
    }
    return false;
  };
  ASSERT_TRUE(run_->turn_until([&](App&) { return moved(); }, std::chrono::seconds(30)));
  act(action::ExportManeuverClips{key_});
  ASSERT_TRUE(app().export_dialog);
  ASSERT_TRUE(app().export_dialog->state.clip_source);
  pass();
  EXPECT_TRUE(item("Export maneuver clips"));
  click_in_body("Whole document");
  click_in_body("25% (320x180)");
  ASSERT_TRUE(app().export_dialog);
  present::ExportDialogState& state = app().export_dialog->state;
  ASSERT_EQ(state.clip_range, present::ClipRangeSource::WholeDocument);
  EXPECT_EQ(state.clip_before, 20);
  EXPECT_EQ(state.clip_after, 10);
  // Short clips: what is proven here is the planning, numbering and writing of every clip, not
  // their length; three seconds each keep the encoding to a few seconds.
  state.clip_before = 2;
  state.clip_after = 1;
  pass();

  // What the timeline's maneuvers and the group's spans give, counted here on their own: a clip
  // is clamped to the group's footage and must meet one of its spans.
  const present::TimelineModel& timeline = app().document->model.timeline;
  std::vector<std::pair<double, double>> spans;
  double foot_lo = std::numeric_limits<double>::max(), foot_hi = -foot_lo;
  for (const present::MediaGroupPlan& plan : app().document->model.plans) {
    if (plan.key != key_) continue;
    for (const present::MediaSpan& span : plan.spans) {
      spans.emplace_back(span.start, span.start + span.duration);
      foot_lo = std::min(foot_lo, span.start);
      foot_hi = std::max(foot_hi, span.start + span.duration);
    }
  }
  const present::TimeRange whole{timeline.data_span.lo, timeline.data_span.hi};
  std::vector<std::pair<double, double>> expected;
  std::uint64_t in_range = 0;
  for (const present::TimelineEvent& event : timeline.maneuvers) {
    if (event.kind == present::TimelineEventKind::Comment) continue;
    if (event.time < whole.start || event.time > whole.end) continue;
    ++in_range;
    const double lo = std::max(event.time - state.clip_before, foot_lo);
    const double hi = std::min(event.time + state.clip_after, foot_hi);
    const bool met = std::any_of(spans.begin(), spans.end(), [&](const auto& s) { return s.first < hi && lo < s.second; });
    if (hi > lo && met) expected.emplace_back(lo, hi);
  }
  ASSERT_FALSE(expected.empty()) << "the sample's footage holds no maneuver";
  const present::ClipPlan& plan = present::chosen_clip_plan(state);
  ASSERT_EQ(plan.clips.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(plan.clips[i].clip_start, expected[i].first);
    EXPECT_DOUBLE_EQ(plan.clips[i].clip_end, expected[i].second);
  }
  const std::uint64_t skipped = in_range - expected.size();
  const std::string skipped_line = fmt::format("{} maneuvers · {} clips · {} skipped, no footage in {}", in_range,
                                               expected.size(), skipped, label_);
  EXPECT_EQ(item(skipped_line).has_value(), skipped > 0);
  std::string clips_line;
  for (const TracedItem& traced : trace_.items) {
    if (traced.label.rfind(std::to_string(expected.size()) + " clips · ", 0) == 0) clips_line = traced.label;
  }
  EXPECT_FALSE(clips_line.empty());

  const fs::path folder = fresh_folder("export-dialog-clips");
  const std::string first_name = plan.clips.front().file_name;
  std::ofstream(folder / first_name) << "taken";
  const std::vector<present::ManeuverClip> clips = plan.clips;
  run_->dialogs().push(std::vector<fs::path>{folder});
  ::testing::internal::CaptureStderr();
  click("Export…");
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(printed.find(fmt::format("[tavio] maneuver export queued: {} of {} clips into {}\n", clips.size(),
                                     clips.size(), folder.string())),
            std::string::npos)
      << printed;
  EXPECT_EQ(run_->dialogs().records().back().kind, platform::ScriptedDialogs::Record::Kind::Open);

  present::ExportQueue& queue = *app().exports->queue();
  ASSERT_EQ(queue.jobs().size(), clips.size());
  const fs::path numbered = folder / (first_name.substr(0, first_name.size() - 4) + " (2).mp4");
  EXPECT_EQ(queue.jobs().front().output, numbered);
  EXPECT_EQ(fs::file_size(folder / first_name), 5u);  // the file that was there is kept
  for (const present::ExportJob& job : queue.jobs()) EXPECT_TRUE(fs::exists(job.output)) << job.output;

  // The last clip is cancelled before it starts: its job and its empty reservation go.
  ASSERT_GE(clips.size(), 2u);
  const fs::path cancelled = queue.jobs().back().output;
  queue.cancel(queue.jobs().back().id);
  EXPECT_EQ(queue.jobs().size(), clips.size() - 1);
  EXPECT_FALSE(fs::exists(cancelled)) << cancelled;
  EXPECT_EQ(fs::file_size(folder / first_name), 5u);

  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(run_jobs(20min));
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(queue.jobs().size(), clips.size() - 1);
  for (std::size_t i = 0; i < queue.jobs().size(); ++i) {
    const present::ExportJob& job = queue.jobs()[i];
    ASSERT_EQ(job.state.kind, present::ExportJobState::Kind::Done) << job.state.debug_text();
    const double planned = clips[i].clip_end - clips[i].clip_start;
    const double duration = std::stod(probe_value(job.output, "format=duration"));
    EXPECT_NEAR(duration, planned, 0.1) << job.output;
    EXPECT_EQ(probe_value(job.output, "stream=width,height"), "320\n180");
  }
}

}  // namespace
}  // namespace tavio
