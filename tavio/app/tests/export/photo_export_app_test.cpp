// The photo export through a headless application with a copy of the sample race: the photo at
// the playhead written where the save dialog says, stamped in the event's zone; both gates of a
// second export while one runs; and a group of generated camera-sized photos, some of which
// cannot be decoded, written downscaled into a folder that already holds the first name.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>

#include "base/json/parse.h"
#include "base/time/zones.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "engine/tests/still_fixtures.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/export/photo_export.h"
#include "present/overlay/lift_dark_colour.h"
#include "present/overlay/overlay_rows.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/media_edits.h"
#include "tavio/app/export/export_entry_points.h"
#include "tavio/app/export/photo_export_launch.h"
#include "tavio/app/export/photo_export_summary.h"
#include "tavio/app/core/playback.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/x_session.h"

namespace tavio {
namespace {
namespace photo_export_app_test {

namespace fs = std::filesystem;
using platform::ScriptedDialogs;

// Key of the media group whose plan holds the sample's onboard photos, such as IMG_0815.JPG.
constexpr const char* kOnboard = "MediaGroup_onboard";
// Key of the 360 camera's group, which has no photo until the third test adds five, so an
// all-photos request for it is refused.
constexpr const char* k360 = "MediaGroup_360";
constexpr double kPhotoTime = 1718448785.0;  // IMG_0815.JPG is on screen
// The same zone is given to the export settings and used to build each expected file name and EXIF
// stamp, so a photo stamped in any other zone fails on both.
constexpr const char* kZone = "Europe/Berlin";

// Each test gets its own copy of the sample race, opened in a fresh headless application whose
// load must settle before the test body runs.
class PhotoExportApp : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
    dir_ = fs::path(media::test::scratch_dir()) / "photo-export-app";
    testing::prepare_sample_copy(dir_);
    run_ = std::make_unique<testing::HeadlessApp>("tavio-photo-export");
    run_->resume();
    open_document(app(), dir_ / "race.tvd3", false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run_->settle_load());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app().document);
  }
  void TearDown() override {
    // The application goes first, so it is destroyed while the environment variable is still set.
    run_.reset();
    ::unsetenv("ORVAN_TAVIO_COLSTORE");
  }

  App& app() { return run_->app(); }

  // What the dialog's "Export…" hands over: the overlay of every boat with the default metrics.
  present::PhotoExportSettings settings() {
    // Overlay boats follow the analysis boat list order, which decides which boat's colour is the
    // first row checked in the third test.
    present::PhotoExportSettings s;
    s.zone = kZone;
    s.overlay_metrics = present::MetricSet::default_pane().before_gun;
    for (const present::AnalysisBoat& boat : app().document->model.analysis.boat_list()) s.overlay_boats.push_back(boat.key);
    return s;
  }

  // Unknown keys throw, so a missing group fails the test with its key rather than yielding an
  // empty plan; the third test looks the plan up again after its edit instead of keeping an
  // earlier reference.
  const present::MediaGroupPlan& plan(const std::string& key) {
    for (const present::MediaGroupPlan& p : app().document->model.plans) {
      if (p.key == key) return p;
    }
    throw std::runtime_error("no group " + key);
  }

  // Runs turns until the running photo export has replied.
  void finish() {
    ::testing::internal::CaptureStdout();
    // Done when the application no longer holds a running photo export; stdout is captured over
    // these turns so printed_ keeps the "done" line the reply prints.
    EXPECT_TRUE(run_->turn_until([](App& a) { return !a.photo_export; }, std::chrono::seconds(300)));
    printed_ = ::testing::internal::GetCapturedStdout();
  }

  fs::path dir_;
  std::unique_ptr<testing::HeadlessApp> run_;
  std::string printed_;
};

TEST_F(PhotoExportApp, ThePhotoAtThePlayheadIsSavedWhereTheDialogSaysStampedInTheEventZone) {
  seek_playback(app(), kPhotoTime);
  const std::optional<present::MediaSpan> photo = find_photo_at_playhead(app(), kOnboard);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->path.filename(), "IMG_0815.JPG");
  const fs::path out = dir_ / "out";
  fs::create_directories(out);
  const fs::path chosen = out / "mark.jpg";
  // The one scripted answer is for the save dialog; the refused request below opens only a message
  // box, which takes no pushed answer.
  run_->dialogs().push(std::vector<fs::path>{chosen});

  ::testing::internal::CaptureStderr();
  // False picks the photo at the playhead with a save dialog; the third test passes true to export
  // the group's photos into a folder.
  start_photo_export(app(), kOnboard, settings(), false);
  // While it runs both gates refuse another: the request with a box, the launch with a line.
  request_photo_export(app(), std::nullopt, kOnboard, PhotoExportMode::AtPlayhead);
  // Refused before any dialog, so only a log line shows it and the record count stays at two.
  start_photo_export(app(), kOnboard, settings(), false);
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("[tavio] photo export started: Onboard camera\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("[tavio] photo export: one is already running; ignoring the new one\n"), std::string::npos);
  ASSERT_TRUE(app().photo_export);
  EXPECT_TRUE(app().exports_popup_open);  // a started export shows the exports popup
  EXPECT_EQ(app().photo_export->label, "Onboard camera");
  EXPECT_EQ(app().photo_export->photo_count, 1u);
  // One photo is one unit of progress.
  EXPECT_EQ(app().photo_export->progress->total_frames(), 1u);

  const auto records = run_->dialogs().records();
  ASSERT_EQ(records.size(), 2u);
  // The suggested name is the photo's stem, a space and its start time in the event zone.
  const std::string stamp = base::format_file_stamp_in_zone(photo->start, std::string(kZone));
  EXPECT_EQ(records[0].kind, ScriptedDialogs::Record::Kind::Save);
  EXPECT_EQ(records[0].text, "IMG_0815 " + stamp + ".jpg");
  EXPECT_EQ(records[1].kind, ScriptedDialogs::Record::Kind::Message);
  EXPECT_EQ(records[1].title, "Photo export in progress");
  EXPECT_EQ(records[1].text, "Wait for the current photo export to finish before starting another.");

  finish();
  ASSERT_TRUE(app().photo_export_status);
  // The summary names the folder of the chosen file, with one photo written and none skipped.
  EXPECT_EQ(*app().photo_export_status, PhotoExportReply(PhotoExportSummary{out, 1, 0}));
  EXPECT_EQ(photo_export_summary_lines(*app().photo_export_status).heading, "Exported 1 photo");
  EXPECT_EQ(printed_, fmt::format("[tavio] photo export done: 1 exported, 0 skipped, into {}\n", out.string()));
  // Only mark.jpg is in the folder, so no temporary was left next to it.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1);

  const auto tags = still_fixtures::exiftool_tags(chosen);
  EXPECT_EQ(tags.at("ExifIFD:DateTimeOriginal"), base::format_exif_stamp_in_zone(photo->start, std::string(kZone)));
  // The written photo is 160 by 90.
  EXPECT_EQ(tags.at("File:ImageWidth"), "160");
  EXPECT_EQ(tags.at("File:ImageHeight"), "90");
  // No tag may mention orientation, and exiftool reports no warning about the written file.
  for (const auto& [name, value] : tags) {
    EXPECT_EQ(name.find("Orientation"), std::string::npos) << name;
    EXPECT_EQ(name.find("Warning"), std::string::npos) << name << ": " << value;
  }
}

TEST_F(PhotoExportApp, NothingStartsWithoutAPhotoAtThePlayheadOrAnAnswer) {
  // An hour before the photo nothing is on screen, so the export stops before any dialog.
  seek_playback(app(), kPhotoTime - 3600);  // before the photo
  start_photo_export(app(), kOnboard, settings(), false);
  EXPECT_FALSE(app().photo_export);
  seek_playback(app(), kPhotoTime);
  // No answer is pushed, so the scripted save dialog comes back empty and nothing starts.
  start_photo_export(app(), kOnboard, settings(), false);  // the save dialog is cancelled
  EXPECT_FALSE(app().photo_export);
  // An unknown group is refused before a dialog opens, so the records below still hold only the
  // cancelled save dialog.
  start_photo_export(app(), "MediaGroup_gone", settings(), true);
  EXPECT_FALSE(app().photo_export);
  EXPECT_EQ(run_->dialogs().records().size(), 1u);
  EXPECT_FALSE(app().exports_popup_open);

  ::testing::internal::CaptureStderr();
  request_photo_export(app(), std::nullopt, "MediaGroup_gone", PhotoExportMode::AllPhotos);
  request_photo_export(app(), std::nullopt, k360, PhotoExportMode::AllPhotos);
  // Each refusal logs exactly one line, in call order, and nothing else reaches stderr.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] photo export: no chain for source MediaGroup_gone\n"
            "[tavio] photo export: 360 camera has no photos\n");
}

TEST(PhotoExportLaunch, WaitsForAGpuContext) {
  // This application is never resumed and opens no document, and the launch refuses with the
  // logged line before doing anything else.
  testing::HeadlessApp run("tavio-photo-export-nogpu");
  ::testing::internal::CaptureStderr();
  start_photo_export(run.app(), kOnboard, present::PhotoExportSettings{}, true);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tavio] photo export: no GPU context yet\n");
  EXPECT_FALSE(run.app().photo_export);
}

// --- A group of camera-sized photos ---

constexpr int kCameraWidth = 2000, kCameraHeight = 1500;

// A camera-sized picture of broad, smooth colour waves (different for each seed), so that
// scaling it two ways gives nearly the same pixels.
void write_camera_photo(const fs::path& jpg, int seed) {
  // The intermediate PPM sits next to the JPEG under the same stem and is removed once converted.
  const fs::path ppm = fs::path(jpg).replace_extension(".ppm");
  still_fixtures::write_ppm(ppm, kCameraWidth, kCameraHeight, [seed](int x, int y) {
    const double u = double(x) / kCameraWidth, v = double(y) / kCameraHeight;
    // Maps sin's range [-1, 1] to 28…228, so no channel clips; for example sin = 1 gives 228 and
    // sin = 0 gives 128.
    auto wave = [](double a) { return std::uint8_t(std::lround(128 + 100 * std::sin(a))); };
    return still_fixtures::Rgb{wave(6.3 * u * 1.5 + seed), wave(6.3 * v * 1.2 + 2 * seed),
                               wave(6.3 * (u + v) + 3 * seed)};
  });
  // -q:v 2 asks ffmpeg for a high-quality JPEG, so compression adds little to the comparison
  // below.
  ASSERT_TRUE(still_fixtures::ffmpeg_convert(ppm, jpg, {"-q:v", "2"}));
  fs::remove(ppm);
}

// An Image asset whose start is 10:minute:00 in UTC with no offset; the third test passes minutes
// 51 to 55, so P1 to P5 follow one another a minute apart.
base::json::JsonValue photo_record(const std::string& key, const fs::path& path, int minute) {
  auto record = base::json::parse_json_value(fmt::format(
      R"({{"key": "{}", "name": "{}", "kind": "Image", "path": "{}", "fileStartTimeComponents": {{"year": 2024,
          "month": 5, "date": 15, "hour": 10, "minute": {}, "second": 0, "millisecond": 0}}, "fileTimeZone": "UTC",
          "timeOffsetSeconds": 0}})",
      key, path.filename().string(), path.string(), minute));
  EXPECT_TRUE(record) << record.error();
  return std::move(*record);
}

// RGB pixels of a JPEG, optionally through an ffmpeg filter first.
std::vector<std::uint8_t> rgb_of(const fs::path& file, const std::string& filter = "") {
  return media::test::ffmpeg_raw_frames(file.string(), "rgb24", filter);
}

// PSNR over the columns from x0 on.
double psnr_right_of(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height,
                     int x0) {
  // Mean squared error over every row, the columns x0 to width−1 and all three channels; identical
  // pixels give 99 instead of log of infinity. For example, a mean square of 6.5 gives
  // 10·log10(65025 / 6.5) ≈ 40 dB.
  double sum = 0;
  std::size_t n = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = x0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = (std::size_t(y) * width + x) * 3 + c;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
      }
    }
  }
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

TEST_F(PhotoExportApp, AGroupOfCameraPhotosIsWrittenDownscaledSkippingWhatCannotBeDecoded) {
  const fs::path photos = dir_ / "photos";
  fs::create_directories(photos);
  // P1 to P3 decode; P3 is tagged with orientation 6 so that it is turned; P4 is empty and P5 is
  // text, the two photos that are expected to be skipped.
  write_camera_photo(photos / "P1.JPG", 1);
  write_camera_photo(photos / "P2.JPG", 2);
  write_camera_photo(photos / "P3.JPG", 3);
  ASSERT_TRUE(still_fixtures::set_orientations({{photos / "P3.JPG", 6}}));
  { std::ofstream(photos / "P4.JPG"); }
  { std::ofstream(photos / "P5.JPG") << "these are notes, not a picture\n"; }

  // Added to the 360 camera's group, which holds no photo yet, as one undoable edit.
  const datasource::LoadedDocument& loaded = *app().document->model.analysis.document;
  // Group 1 is the one the export below reaches as k360; the five inserts go after its existing
  // assets at positions count … count+4.
  const auto group = datasource::group_identity(loaded, 1);
  const auto count = datasource::group_asset_count(loaded, 1);
  ASSERT_TRUE(group && count);
  std::vector<datasource::AssetInsert> inserts;
  for (int i = 1; i <= 5; ++i) {
    inserts.push_back({*group, photo_record(fmt::format("Asset_photo_{}", i), photos / fmt::format("P{}.JPG", i), 50 + i),
                       *count + i - 1});
  }
  auto entry = datasource::edit_add_media(std::move(inserts));
  ASSERT_TRUE(entry);
  // All five additions are applied as one media edit.
  ASSERT_TRUE(apply_media_edit(app(), std::move(*entry)));
  ASSERT_EQ(present::photo_count(plan(k360)), 5u);

  // Image spans in plan order, expected to be P1…P5 by start time, so spans[i−1] belongs to Pi and
  // spans[i] lines up with written[i] below.
  std::vector<present::MediaSpan> spans;
  for (const present::MediaSpan& span : plan(k360).spans) {
    if (span.is_image) spans.push_back(span);
  }
  auto name_of = [&](int i) {
    return fmt::format("P{} {}", i, base::format_file_stamp_in_zone(spans[i - 1].start, std::string(kZone)));
  };
  const fs::path out = dir_ / "exported";
  fs::create_directories(out);
  { std::ofstream(out / (name_of(1) + ".jpg")) << "an earlier export"; }

  present::PhotoExportSettings s = settings();
  // With a longest side of 1000, 2000×1500 becomes 1000×750, and P3, turned to 1500×2000, becomes
  // 750×1000.
  s.photo_downscale = true;
  s.photo_max_side = 1000;
  // The all-photos export asks for a folder, and this is its answer.
  run_->dialogs().push(std::vector<fs::path>{out});
  start_photo_export(app(), k360, s, true);
  ASSERT_TRUE(app().photo_export);
  EXPECT_EQ(app().photo_export->photo_count, 5u);
  finish();

  ASSERT_TRUE(app().photo_export_status);
  // On failure the reply holds an error string, which is printed.
  ASSERT_TRUE(std::holds_alternative<PhotoExportSummary>(*app().photo_export_status))
      << std::get<std::string>(*app().photo_export_status);
  const PhotoExportSummaryLines lines = photo_export_summary_lines(*app().photo_export_status);
  EXPECT_EQ(lines.heading, "Exported 3 photos");
  EXPECT_EQ(lines.skipped, "Skipped 2 photos: this build cannot decode them.");
  EXPECT_EQ(lines.show_folder, out);
  EXPECT_EQ(std::get<PhotoExportSummary>(*app().photo_export_status), (PhotoExportSummary{out, 3, 2}));

  const struct {
    std::string file;
    int width, height;
    std::string reference_filter;
  } written[] = {
      {name_of(1) + " (2).jpg", 1000, 750, "scale=1000:750"},
      {name_of(2) + ".jpg", 1000, 750, "scale=1000:750"},
      {name_of(3) + ".jpg", 750, 1000, "scale=750:1000"},  // ffmpeg turns it by its orientation too
  };
  // The earlier file and the three written photos.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 4);
  for (int i = 0; i < 3; ++i) {
    const auto& w = written[i];
    SCOPED_TRACE(w.file);
    const fs::path file = out / w.file;
    ASSERT_TRUE(fs::exists(file));
    const auto tags = still_fixtures::exiftool_tags(file);
    EXPECT_EQ(tags.at("File:ImageWidth"), std::to_string(w.width));
    EXPECT_EQ(tags.at("File:ImageHeight"), std::to_string(w.height));
    EXPECT_EQ(tags.at("ExifIFD:DateTimeOriginal"), base::format_exif_stamp_in_zone(spans[i].start, std::string(kZone)));
    // The pixels are already turned, so the written file carries no orientation tag.
    EXPECT_FALSE(tags.count("IFD0:Orientation"));

    const std::vector<std::uint8_t> pixels = rgb_of(file);
    ASSERT_EQ(pixels.size(), std::size_t(w.width) * w.height * 3);
    // The first boat's swatch colour in the overlay's corner.
    present::AnalysisModel& analysis = app().document->model.analysis;
    // Rebuilds the overlay rows at the photo's start time with the export's own settings to get
    // the colour the export drew.
    const auto rows = present::build_overlay_rows(analysis, s.overlay_boats, s.overlay_metrics, spans[i].start,
                                                  s.settings.value_sampling, s.settings.boat_colors);
    ASSERT_FALSE(rows.empty());
    const present::Rgb colour = present::lift_dark_colour(rows.front().colour);
    // Rgb keeps red in the low byte, green in the next one and blue in bits 16–23.
    const int want[3] = {int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff)};
    int swatch = 0;
    // Counts pixels in the top-left third that are within 12 of the swatch colour on every
    // channel.
    for (int y = 0; y < w.height / 3; ++y) {
      for (int x = 0; x < w.width / 3; ++x) {
        const std::uint8_t* p = &pixels[(std::size_t(y) * w.width + x) * 3];
        swatch += std::abs(p[0] - want[0]) <= 12 && std::abs(p[1] - want[1]) <= 12 && std::abs(p[2] - want[2]) <= 12;
      }
    }
    EXPECT_GT(swatch, 20);
    // Away from the overlay the picture is the source scaled the same way.
    const std::vector<std::uint8_t> reference =
        media::test::ffmpeg_raw_frames(spans[i].path.string(), "rgb24", w.reference_filter);
    ASSERT_EQ(reference.size(), pixels.size());
    // Compares only the columns from three fifths of the width onward, which is 600 for a
    // 1000-wide photo and 450 for a 750-wide one, away from the overlay.
    EXPECT_GE(psnr_right_of(pixels, reference, w.width, w.height, w.width * 3 / 5), 35.0);
  }
  // The earlier export still has its own size, so it was not overwritten.
  EXPECT_EQ(fs::file_size(out / (name_of(1) + ".jpg")), std::string("an earlier export").size());
}

}  // namespace photo_export_app_test
}  // namespace
}  // namespace tavio
