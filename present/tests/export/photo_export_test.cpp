// The photo export on a surfaceless device: generated photos written as stamped JPEGs, turned
// and scaled as asked, into a chosen file (replacing it only once the new one is complete) or
// into a folder under free names; skipped photos, cancel and the refusals.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "datasource/tests/temp_folder.h"
#include "engine/still/decode_still.h"
#include "engine/tests/still_fixtures.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/export/photo_export.h"

namespace present {
namespace {
namespace photo_export_test {

namespace fs = std::filesystem;
using still_fixtures::Rgb;

// 2024-06-01 12:03:07 UTC: 14:03:07 in Berlin.
constexpr double kTaken = 1717243387;
constexpr Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255}, kWhite = {255, 255, 255};

// A w × h JPEG of four quadrants, red | green over blue | white, with an optional EXIF orientation.
fs::path quadrant_photo(const fs::path& folder, const std::string& name, int w, int h, int orientation = 0) {
  const fs::path ppm = folder / (name + ".ppm");
  still_fixtures::write_ppm(ppm, w, h, [&](int x, int y) {
    if (y < h / 2) return x < w / 2 ? kRed : kGreen;
    return x < w / 2 ? kBlue : kWhite;
  });
  const fs::path jpg = folder / name;
  EXPECT_TRUE(still_fixtures::ffmpeg_convert(ppm, jpg, {"-q:v", "2"}));
  fs::remove(ppm);
  if (orientation != 0) {
    EXPECT_TRUE(still_fixtures::set_orientations({{jpg, orientation}}));
  }
  return jpg;
}

MediaSpan photo_span(const fs::path& path, double start, std::size_t asset) {
  MediaSpan span;
  span.path = path;
  span.start = start;
  span.duration = 10;
  span.asset_index = asset;
  span.is_image = true;
  return span;
}

struct Decoded {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  Rgb at(int x, int y) const {
    const std::size_t i = (std::size_t(y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

Decoded decode(const fs::path& jpeg) {
  const auto tags = still_fixtures::exiftool_tags(jpeg);
  Decoded d;
  if (!tags.count("File:ImageWidth")) return d;
  d.width = std::stoi(tags.at("File:ImageWidth"));
  d.height = std::stoi(tags.at("File:ImageHeight"));
  d.rgb = media::test::ffmpeg_raw_frames(jpeg.string(), "rgb24");
  return d;
}

void expect_colour(const Rgb& got, const Rgb& want, int tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tolerance) << "channel " << i;
}

// The centres of the four quadrants: top left, top right, bottom left, bottom right.
void expect_quadrants(const Decoded& d, const std::array<Rgb, 4>& want) {
  ASSERT_EQ(d.rgb.size(), std::size_t(d.width) * d.height * 3);
  const int qx[2] = {d.width / 4, d.width * 3 / 4}, qy[2] = {d.height / 4, d.height * 3 / 4};
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    expect_colour(d.at(qx[q % 2], qy[q / 2]), want[q], 12);
  }
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string content(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PhotoExport : public testing::Test {
 protected:
  void SetUp() override {
    auto made = create_export_gpu();
    ASSERT_TRUE(made) << made.error();
    gpu_.emplace(std::move(*made));
    settings_.zone = "Europe/Berlin";
  }

  base::Status export_one(const MediaSpan& photo, const fs::path& output) {
    return export_photo_at_playhead(*gpu_, analysis_, settings_, photo, output);
  }

  base::Result<PhotoExportOutcome> export_all(const MediaGroupPlan& plan, const fs::path& folder,
                                              ExportProgress& progress) {
    return export_group_photos(*gpu_, plan, analysis_, settings_, folder, progress);
  }

  ::test_support::TempFolder folder_;
  std::optional<ExportGpu> gpu_;
  AnalysisModel analysis_;
  PhotoExportSettings settings_;
};

TEST(PhotoNames, StampedPhotoNameTakesTheStemOrPhoto) {
  const std::string stamp = "2024-05-01 12-00-00";
  const struct {
    fs::path path;
    std::string want;
  } cases[] = {
      {"/photos/IMG_0012.JPG", "IMG_0012 2024-05-01 12-00-00.jpg"},
      {"/photos/IMG_0012.edited.jpeg", "IMG_0012.edited 2024-05-01 12-00-00.jpg"},
      {"/photos/clip", "clip 2024-05-01 12-00-00.jpg"},
      {"/photos/\xff\xfe.jpg", "photo 2024-05-01 12-00-00.jpg"},
      {"/photos/", "photo 2024-05-01 12-00-00.jpg"},
      {"", "photo 2024-05-01 12-00-00.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(stamped_photo_name(c.path, stamp), c.want) << c.path;
}

TEST(PhotoAt, TheLastPhotoInTheListThatCoversTheTime) {
  MediaGroupPlan plan;
  plan.spans = {photo_span("/a.jpg", 100, 0), photo_span("/b.jpg", 105, 1), photo_span("/c.jpg", 200, 2)};
  plan.spans[2].duration = 1.7976931348623157e308;  // open-ended
  MediaSpan video = photo_span("/v.mp4", 100, 3);
  video.is_image = false;
  plan.spans.push_back(video);
  EXPECT_EQ(photo_at(plan, 99.9), std::nullopt);
  EXPECT_EQ(photo_at(plan, 100)->path, "/a.jpg");
  EXPECT_EQ(photo_at(plan, 107)->path, "/b.jpg");  // both cover it: the later one
  EXPECT_EQ(photo_at(plan, 114.5)->path, "/b.jpg");
  EXPECT_EQ(photo_at(plan, 115), std::nullopt);  // past its end
  EXPECT_EQ(photo_at(plan, 1e9)->path, "/c.jpg");
  EXPECT_EQ(photo_count(plan), 3u);
}

TEST(PhotoOutputSize, TurnedBeforeScaledDownToTheLongestSide) {
  MediaSpan photo;
  photo.asset_index = 3;
  const struct {
    bool downscale;
    std::uint32_t max_side, w, h, rotation, want_w, want_h;
  } cases[] = {
      {true, 1600, 4000, 3000, 0, 1600, 1200},  {true, 1600, 4000, 3000, 90, 1200, 1600},
      {true, 1600, 4000, 3000, 270, 1200, 1600}, {true, 1600, 4000, 3000, 180, 1600, 1200},
      {true, 1600, 1600, 1200, 0, 1600, 1200},  {true, 0, 4000, 3000, 0, 4000, 3000},
      {false, 1600, 4000, 3000, 90, 3000, 4000}, {true, 1000, 3001, 2001, 0, 1000, 667},
      {true, 1, 4000, 3, 0, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}x{} rot {} max {}", c.w, c.h, c.rotation, c.max_side));
    PhotoExportSettings settings;
    settings.photo_downscale = c.downscale;
    settings.photo_max_side = c.max_side;
    settings.span_rotations[{0, 3}] = c.rotation;
    EXPECT_EQ(still_output_size(settings, photo, c.w, c.h), std::make_pair(c.want_w, c.want_h));
  }
}

TEST_F(PhotoExport, APhotoIsWrittenStampedInItsZoneReplacingTheChosenFile) {
  const fs::path source = quadrant_photo(folder_.path(), "IMG_0001.JPG", 320, 240);
  const fs::path output = folder_.path() / "out.jpg";
  { std::ofstream(output) << "an older file"; }
  ASSERT_TRUE(export_one(photo_span(source, kTaken, 0), output));

  EXPECT_EQ(names_in(folder_.path()), (std::vector<std::string>{"IMG_0001.JPG", "out.jpg"}));
  const auto tags = still_fixtures::exiftool_tags(output);
  EXPECT_EQ(tags.at("ExifIFD:DateTimeOriginal"), "2024:06:01 14:03:07");
  EXPECT_FALSE(tags.count("IFD0:Orientation"));
  const Decoded d = decode(output);
  EXPECT_EQ(d.width, 320);
  EXPECT_EQ(d.height, 240);
  expect_quadrants(d, {kRed, kGreen, kBlue, kWhite});

  // Without a zone (or with one that does not resolve) the stamp is in UTC.
  for (const std::optional<std::string>& zone : {std::optional<std::string>(), std::optional<std::string>("Nowhere/At_All")}) {
    settings_.zone = zone;
    ASSERT_TRUE(export_one(photo_span(source, kTaken, 0), output));
    EXPECT_EQ(still_fixtures::exiftool_tags(output).at("ExifIFD:DateTimeOriginal"), "2024:06:01 12:03:07");
  }
}

TEST_F(PhotoExport, ARotatedPhotoIsTurnedBeforeItIsScaledDown) {
  const fs::path source = quadrant_photo(folder_.path(), "wide.jpg", 320, 240);
  settings_.span_rotations[{0, 0}] = 90;
  settings_.photo_downscale = true;
  settings_.photo_max_side = 160;
  const fs::path output = folder_.path() / "turned.jpg";
  ASSERT_TRUE(export_one(photo_span(source, kTaken, 0), output));
  const Decoded d = decode(output);
  EXPECT_EQ(d.width, 120);
  EXPECT_EQ(d.height, 160);
  // A quarter turn clockwise: the left column (red over blue) becomes the top row.
  expect_quadrants(d, {kBlue, kRed, kWhite, kGreen});
}

TEST_F(PhotoExport, TheSourceItselfIsRefusedAndUnreadablePhotosFail) {
  const fs::path source = quadrant_photo(folder_.path(), "keep.jpg", 64, 48);
  const std::string before = content(source);
  auto refused = export_one(photo_span(source, kTaken, 0), source);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), fmt::format("export: {} is one of this export's sources; choose another file", source.string()));
  EXPECT_EQ(content(source), before);
  // A link to the photo names the same file.
  fs::create_symlink(source, folder_.path() / "link.jpg");
  EXPECT_FALSE(export_one(photo_span(source, kTaken, 0), folder_.path() / "link.jpg"));

  const fs::path text = folder_.path() / "notes.jpg";
  { std::ofstream(text) << "not a picture"; }
  auto unreadable = export_one(photo_span(text, kTaken, 0), folder_.path() / "a.jpg");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().rfind(fmt::format("export: cannot read {}: ", text.string()), 0), 0u) << unreadable.error();
  EXPECT_FALSE(fs::exists(folder_.path() / "a.jpg"));

  auto unwritable = export_one(photo_span(source, kTaken, 0), folder_.path() / "missing" / "a.jpg");
  ASSERT_FALSE(unwritable);
  EXPECT_EQ(unwritable.error().rfind("export: cannot write ", 0), 0u) << unwritable.error();
}

// Exports a photo over a file of 5000 bytes under a file-size limit of 1000 bytes, so that the
// write fails part-way; 0 when the file was left as it was, with no temporary beside it, and
// the failure named the file. The limit holds for the rest of the process: run it alone.
int write_past_the_size_limit() {
  ::test_support::TempFolder folder;
  const fs::path source = quadrant_photo(folder.path(), "big.jpg", 320, 240);
  const fs::path output = folder.path() / "existing.jpg";
  const std::string old(5000, 'o');
  { std::ofstream(output, std::ios::binary) << old; }
  ::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG
  const rlimit limit{1000, 1000};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  auto gpu = create_export_gpu();
  if (!gpu) {
    std::fprintf(stderr, "%s\n", gpu.error().c_str());
    return 2;
  }
  AnalysisModel analysis;
  auto written = export_photo_at_playhead(*gpu, analysis, PhotoExportSettings{}, photo_span(source, kTaken, 0), output);
  if (written || written.error().rfind(fmt::format("export: cannot write {}: ", output.string()), 0) != 0) {
    std::fprintf(stderr, "%s\n", written ? "written" : written.error().c_str());
    return 1;
  }
  if (content(output) != old || names_in(folder.path()) != std::vector<std::string>{"big.jpg", "existing.jpg"}) {
    std::fprintf(stderr, "the replaced file was touched or a temporary was left\n");
    return 1;
  }
  return 0;
}

// A write that fails part-way leaves the file it was to replace as it was, and no temporary.
// The limit is set in a process started afresh for it (the test binary run again for this
// test alone): a child forked from this one would carry the GL driver's state of any device an
// earlier test made, without its threads, and make no context of its own.
TEST(PhotoExportWrite, AFailedWriteLeavesTheReplacedFileUntouched) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(write_past_the_size_limit()), ::testing::ExitedWithCode(0), "");
}

TEST_F(PhotoExport, AGroupIsWrittenUnderFreeNamesSkippingWhatCannotBeDecoded) {
  const fs::path sources = folder_.path() / "sources";
  const fs::path out = folder_.path() / "out";
  fs::create_directories(sources);
  fs::create_directories(out);
  MediaGroupPlan plan;
  plan.spans.push_back(photo_span(quadrant_photo(sources, "IMG_0001.JPG", 64, 48), kTaken, 0));
  { std::ofstream(sources / "empty.jpg"); }
  plan.spans.push_back(photo_span(sources / "empty.jpg", kTaken + 1, 1));
  // The same name and second as the first: numbered, though the folder never held it.
  fs::create_directories(sources / "again");
  plan.spans.push_back(photo_span(quadrant_photo(sources / "again", "IMG_0001.JPG", 48, 64, 6), kTaken, 2));
  MediaSpan video = photo_span(sources / "clip.mp4", kTaken, 3);
  video.is_image = false;
  plan.spans.push_back(video);
  { std::ofstream(out / "IMG_0001 2024-06-01 14-03-07.jpg") << "older"; }

  ExportProgress progress(0);
  auto outcome = export_all(plan, out, progress);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, (PhotoExportOutcome{out, 2, 1}));
  EXPECT_EQ(progress.total_frames(), 3u);
  EXPECT_EQ(progress.frames_done(), 3u);
  EXPECT_EQ(progress.phase(), ExportPhase::Done);
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"IMG_0001 2024-06-01 14-03-07 (2).jpg",
                                                     "IMG_0001 2024-06-01 14-03-07 (3).jpg",
                                                     "IMG_0001 2024-06-01 14-03-07.jpg"}));
  EXPECT_EQ(content(out / "IMG_0001 2024-06-01 14-03-07.jpg"), "older");
  const Decoded first = decode(out / "IMG_0001 2024-06-01 14-03-07 (2).jpg");
  EXPECT_EQ(std::make_pair(first.width, first.height), std::make_pair(64, 48));
  // Orientation 6 was applied when decoding: the picture is upright and carries no orientation.
  const fs::path turned = out / "IMG_0001 2024-06-01 14-03-07 (3).jpg";
  const Decoded upright = decode(turned);
  EXPECT_EQ(std::make_pair(upright.width, upright.height), std::make_pair(64, 48));
  expect_quadrants(upright, {kBlue, kRed, kWhite, kGreen});
  EXPECT_FALSE(still_fixtures::exiftool_tags(turned).count("IFD0:Orientation"));
  EXPECT_EQ(still_fixtures::exiftool_tags(turned).at("ExifIFD:DateTimeOriginal"), "2024:06:01 14:03:07");
}

TEST_F(PhotoExport, EveryNameTakenSkipsThePhotoAndAnEmptyGroupWritesNothing) {
  const fs::path out = folder_.path() / "out";
  fs::create_directories(out);
  { std::ofstream(out / "p 2024-06-01 14-03-07.jpg"); }
  for (int i = 2; i <= 99; ++i) std::ofstream(out / fmt::format("p 2024-06-01 14-03-07 ({}).jpg", i));
  MediaGroupPlan plan;
  plan.spans.push_back(photo_span(quadrant_photo(folder_.path(), "p.jpg", 32, 32), kTaken, 0));
  ExportProgress progress(0);
  auto outcome = export_all(plan, out, progress);
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(*outcome, (PhotoExportOutcome{out, 0, 1}));
  EXPECT_EQ(names_in(out).size(), 99u);

  ExportProgress none(7);
  auto empty = export_all(MediaGroupPlan{}, out, none);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, (PhotoExportOutcome{out, 0, 0}));
  EXPECT_EQ(none.total_frames(), 0u);
  EXPECT_EQ(none.phase(), ExportPhase::Done);
}

TEST_F(PhotoExport, CancelFinishesThePhotoInHandAndStartsNoOther) {
  const fs::path out = folder_.path() / "out";
  fs::create_directories(out);
  MediaGroupPlan plan;
  for (int i = 0; i < 6; ++i) {
    plan.spans.push_back(photo_span(quadrant_photo(folder_.path(), fmt::format("p{}.jpg", i), 64, 48), kTaken + i, i));
  }
  ExportProgress before(0);
  before.request_cancel();
  auto nothing = export_all(plan, out, before);
  ASSERT_TRUE(nothing);
  EXPECT_EQ(*nothing, (PhotoExportOutcome{out, 0, 0}));
  EXPECT_EQ(before.phase(), ExportPhase::Cancelled);
  EXPECT_TRUE(names_in(out).empty());

  // Cancelled once the first photo is done: whatever was finished by then is complete and counted.
  ExportProgress during(0);
  std::thread canceller([&] {
    while (during.frames_done() == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    during.request_cancel();
  });
  auto some = export_all(plan, out, during);
  canceller.join();
  ASSERT_TRUE(some);
  EXPECT_GE(some->exported, 1u);
  EXPECT_EQ(during.frames_done(), some->exported);
  EXPECT_EQ(during.phase(), ExportPhase::Cancelled);
  EXPECT_EQ(names_in(out).size(), some->exported);
  for (const std::string& name : names_in(out)) {
    const auto bytes = still_fixtures::read_bytes(out / name);
    auto frame = engine::decode_still(bytes);
    ASSERT_TRUE(frame) << name;
    EXPECT_EQ(frame->width, 64u) << name;
  }
}

}  // namespace photo_export_test
}  // namespace
}  // namespace present
