// The media that make-sample-race wrote beside the sample documents (the build's "samples"
// target): the documents find them by their relative paths, the files say what the documents
// say of them, and every frame shows the data time at which the program places it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "datasource/loading/loaded_document.h"
#include "datasource/media/isobmff.h"
#include "datasource/media/mediaprobe.h"
#include "datasource/sphere/projection.h"
#include "datasource/sphere/spherical_metadata.h"
#include "datasource/timestamps/quicktime_times.h"
#include "media-ffmpeg/audio_reader.h"
#include "media-ffmpeg/decoder.h"
#include "present/media/media_plans.h"
#include "tools/fixtures/run_tool.h"
#include "tools/sample_race/clock_digits.h"
#include "tools/sample_race/sample_media.h"
#include "tools/tests/sample_files.h"

namespace {

namespace fs = std::filesystem;
using tools::clock_digits::ClockPlacement;

// The media are read from the samples folder in the source tree, where the samples target writes
// them.
const fs::path kSamples = fs::path(TAVIO_SOURCE_DIR) / "samples";
// One frame at 30000/1001 fps, about 0.0334 s, used as a tolerance below.
constexpr double kFrame = 1001.0 / 30000.0;

const tools::SampleMediaPlan& plan() {
  // The plan is derived once from the same simulated regatta the sample documents come from.
  static const tools::SampleMediaPlan p = tools::plan_sample_media(test_support::regatta());
  return p;
}

// A sample document, kept in memory, with the plans by which the program plays its media.
struct Sample {
  datasource::LoadedDocument document;
  present::MediaPlans media;

  // The span the program plays for the file of that name.
  present::MediaSpan span_of(const std::string& name) const {
    for (const auto& plan : media.plans) {
      for (const auto& span : plan.spans) {
        if (span.path.filename() == name) return span;
      }
    }
    ADD_FAILURE() << name << " is not played";
    return {};
  }
};

class SampleMedia : public ::testing::Test {
 protected:
  // The variable is set only around load_document, so later code in the process sees it unset
  // again.
  static Sample load(const char* name) {
    ::setenv("ORVAN_TAVIO_COLSTORE", "0", 1);  // no store needed
    auto document = datasource::load_document(kSamples / name);
    ::unsetenv("ORVAN_TAVIO_COLSTORE");
    EXPECT_TRUE(document.ok()) << document.error();
    // The plans are built with an empty third argument.
    present::MediaPlans media = present::build_media_group_plans(document->document, document->folder, {});
    return {std::move(*document), std::move(media)};
  }
};

TEST_F(SampleMedia, DocumentsFindTheirFilesBesideThem) {
  // Both formats must resolve to the same files and spans.
  for (const char* name : {"race.tvd3", "race.tvd2"}) {
    SCOPED_TRACE(name);
    const Sample sample = load(name);
    ASSERT_EQ(sample.media.plans.size(), 2u);
    for (const tools::SampleClip* clip : {&plan().onboard, &plan().sphere}) {
      const present::MediaSpan span = sample.span_of(clip->name);
      // Each clip resolves to the media folder beside the document, with the start, length and 360
      // flag the plan gave it.
      EXPECT_EQ(span.path, kSamples / "media" / clip->name);
      EXPECT_EQ(span.start, clip->start);
      EXPECT_NEAR(span.duration, clip->duration(), 1e-9);
      EXPECT_EQ(span.is_360, clip->spherical);
    }
    EXPECT_EQ(sample.media.plans[1].label, "360 camera");
    // Only the camera's second chapter is missing.
    ASSERT_EQ(sample.media.unresolved.size(), 1u);
    EXPECT_EQ(sample.media.unresolved[0].name, "GX020042.MP4");
    // The onboard video is heard.
    ASSERT_EQ(sample.media.audio_groups.size(), 1u);
    EXPECT_EQ(sample.media.audio_groups[0].files.at(0).path.filename(), plan().onboard.name);
  }
}

TEST_F(SampleMedia, FilesCarryWhatTheDocumentSays) {
  const Sample sample = load("race.tvd3");
  const datasource::Document& document = sample.document.document;
  for (const tools::SampleClip* clip : {&plan().onboard, &plan().sphere}) {
    SCOPED_TRACE(clip->name);
    const fs::path path = kSamples / "media" / clip->name;
    const datasource::Asset* asset = nullptr;
    for (const auto& group : document.media_groups) {
      // The loop keeps the last asset in any group whose key is the clip's key.
      for (const auto& a : group.assets) asset = a.key == clip->key ? &a : asset;
    }
    ASSERT_NE(asset, nullptr);
    // The file's QuickTime creation date is the document's preferred time.
    auto probe = datasource::probe_media_file(path);
    ASSERT_TRUE(probe.ok()) << probe.error();
    const auto candidates = datasource::quicktime_candidates(*probe);
    ASSERT_FALSE(candidates.empty());
    ASSERT_EQ(asset->known_timestamps().size(), 1u);
    // The first QuickTime candidate from the file must equal the one timestamp the document knows
    // for the asset.
    EXPECT_EQ(candidates[0], asset->known_timestamps()[0]);
    EXPECT_EQ(asset->preferred_source_type, "QuicktimeCreationDate");
    ASSERT_TRUE(probe->duration_seconds);
    // The probed duration must be within one frame of the document's.
    EXPECT_NEAR(*probe->duration_seconds, *asset->duration_seconds, kFrame);
    // ffprobe sees the same streams.
    const tools::ToolRun run = tools::run_tool(
        {"ffprobe", "-v", "error", "-show_entries",
         "stream=codec_name,width,height,r_frame_rate,sample_rate,channels:format=duration", "-of", "compact",
         path.string()});
    ASSERT_EQ(run.exit_code, 0);
    // ffprobe's compact output prints one "stream|..." line per stream with the fields in the
    // order asked. The video line must show H.264 at the clip's size and 30000/1001 fps.
    EXPECT_NE(run.out.find(fmt::format("stream|codec_name=h264|width={}|height={}|r_frame_rate=30000/1001", clip->width,
                                       clip->height)),
              std::string::npos)
        << run.out;
    // An AAC stream at 48 kHz mono is present exactly when the plan says the clip has sound.
    EXPECT_EQ(run.out.find("codec_name=aac|sample_rate=48000|channels=1") != std::string::npos, clip->sound) << run.out;
    const auto duration = run.out.find("format|duration=");
    ASSERT_NE(duration, std::string::npos) << run.out;
    // The offset 16 is the length of "format|duration=". std::stod reads the number that follows
    // and stops at the line end.
    EXPECT_NEAR(std::stod(run.out.substr(duration + 16)), clip->duration(), 0.05);
  }
}

TEST_F(SampleMedia, The360ClipSaysItIsEquirectangular) {
  const fs::path onboard = kSamples / "media" / plan().onboard.name;
  const fs::path sphere = kSamples / "media" / plan().sphere.name;
  EXPECT_EQ(datasource::probe_projection(onboard).kind, datasource::ProjectionKind::Flat);
  EXPECT_EQ(datasource::probe_projection(sphere).kind, datasource::ProjectionKind::Equirectangular);
  // Decided by the spherical metadata in the video track, as a 360 camera writes it.
  auto moov = datasource::read_moov(sphere);
  ASSERT_TRUE(moov.ok()) << moov.error();
  // The spherical information is taken per track from the moov box and filtered to video tracks,
  // of which the 360 clip has exactly one.
  const auto video = datasource::collect_video_tracks(datasource::collect_track_spherical_info(moov->moov));
  ASSERT_EQ(video.size(), 1u);
  ASSERT_TRUE(video[0].v1_xml);
  EXPECT_EQ(datasource::read_spherical_v1(*video[0].v1_xml, datasource::kV1ProjectionTypeKey), "equirectangular");
  EXPECT_EQ(datasource::read_spherical_v1(*video[0].v1_xml, datasource::kV1SphericalKey), "true");
}

// The frame the program shows at data time t, its time of day as its clock shows it, and the
// picture's luma.
struct ShownFrame {
  double clock = 0;  // UTC seconds
  double pts = 0;    // seconds into the file
  int width = 0, height = 0;
  std::vector<std::uint8_t> luma;
};

// Decodes the first frame that track 0 yields after seeking to t − span.start seconds into the
// file. Any failure records a test failure and returns a frame with zero clock and empty luma.
ShownFrame frame_at(const present::MediaSpan& span, double t, const ClockPlacement& place) {
  ShownFrame shown;
  auto decoder = media::open_decoder(span.path.string());
  EXPECT_TRUE(decoder) << decoder.error().display();
  if (!decoder) return shown;
  auto reader = (*decoder)->open_track_reader(0);
  EXPECT_TRUE(reader) << reader.error().display();
  if (!reader) return shown;
  EXPECT_TRUE((*reader)->seek(media::seconds_to_ticks(t - span.start), media::kTicksPerSecond));
  auto frame = (*reader)->next_frame();
  EXPECT_TRUE(frame && *frame);
  if (!frame || !*frame) return shown;
  const auto pixels = engine::storage_as<media::MfCpuFrame>((*frame)->storage);
  EXPECT_TRUE(pixels);
  if (!pixels) return shown;
  // pts is a rational value, turned into seconds by dividing by its timescale.
  shown.pts = double((*frame)->pts.value) / (*frame)->pts.timescale;
  shown.width = static_cast<int>(pixels->width);
  shown.height = static_cast<int>(pixels->height);
  // The luma rows are copied without the decoder's stride padding. read_clock then gets a tight
  // plane whose stride equals the width.
  for (int y = 0; y < shown.height; ++y) {
    const std::uint8_t* row = pixels->y.data() + y * pixels->y_stride;
    shown.luma.insert(shown.luma.end(), row, row + shown.width);
  }
  const auto clock = tools::clock_digits::read_clock({shown.luma.data(), shown.width, shown.height, shown.width, 1}, place);
  EXPECT_TRUE(clock) << "no clock in the frame at " << t;
  // The clock shows only a time of day; time_near places it on the day closest to t.
  if (clock) shown.clock = tools::clock_digits::time_near(*clock, t);
  return shown;
}

TEST_F(SampleMedia, EveryFrameShowsTheDataTimeItIsPlayedAt) {
  const Sample sample = load("race.tvd3");
  const present::MediaSpan onboard = sample.span_of(plan().onboard.name);
  const double gun = test_support::regatta().guns[0];
  // The checks cover 2.5 s in, the first gun, 10 ms after it, and 1.2 s before the clip ends.
  for (double t : {onboard.start + 2.5, gun, gun + 0.01, onboard.start + onboard.duration - 1.2}) {
    SCOPED_TRACE(t);
    const ShownFrame shown = frame_at(onboard, t, tools::clock_digits::kOnboardClock);
    // The frame shown at t must have begun at most one frame before t. The 1 ms slack covers the
    // clock's millisecond resolution.
    EXPECT_LE(shown.clock, t + 0.001);
    EXPECT_GT(shown.clock, t - kFrame);
    // The clock is the frame's own time on the data clock.
    EXPECT_NEAR(shown.clock, onboard.start + shown.pts, 0.001);
  }
  const present::MediaSpan sphere = sample.span_of(plan().sphere.name);
  // One point 31.7 s into the 360 clip, read at that clip's clock placement.
  const double t = sphere.start + 31.7;
  const ShownFrame shown = frame_at(sphere, t, tools::clock_digits::kSphereClock);
  EXPECT_LE(shown.clock, t + 0.001);
  EXPECT_GT(shown.clock, t - kFrame);
}

TEST_F(SampleMedia, The360ClipShowsTheCompassWhereItLies) {
  const present::MediaSpan sphere = load("race.tvd3").span_of(plan().sphere.name);
  const double t = sphere.start + 12.0;
  const ShownFrame shown = frame_at(sphere, t, tools::clock_digits::kSphereClock);
  ASSERT_EQ(shown.width, 1920);
  // The main boat's heading at that frame, from its log.
  const tools::SimBoat& boat = test_support::regatta().boats[0];
  // row is the first log sample at or after the frame's clock time, and channel 2 of that row is
  // the heading.
  const std::size_t row = static_cast<std::size_t>(std::lower_bound(boat.times.begin(), boat.times.end(), shown.clock) -
                                                   boat.times.begin());
  const double heading = boat.channels[2][row];
  ASSERT_EQ(tools::sim_channel_names()[2], "Heading");
  // Each letter's left stroke is dark in its second row, the sky five letter cells further left
  // is light.
  auto luma = [&](double x, int y) {
    // x is wrapped into [0, width), since the equirectangular picture is continuous around 360
    // degrees.
    const int column = ((static_cast<int>(std::lround(x)) % shown.width) + shown.width) % shown.width;
    return shown.luma[static_cast<std::size_t>(y) * shown.width + column];
  };
  // For a picture 960 high this is 480 − 26 − 54 + 4 = 404.
  const int row_y = shown.height / 2 - 26 - 6 * 9 + 4;  // letters stand 26 px above the horizon, cells of 9 px
  for (int quarter = 0; quarter < 4; ++quarter) {
    SCOPED_TRACE(quarter);
    // off is the signed angle in (−180, 180] from the picture centre to direction quarter·90. With
    // heading 30 and quarter 0: fmod(510, 360) − 180 = −30, so x = 960 − 30/360·1920 = 800.
    double off = std::fmod(quarter * 90.0 - heading + 540.0, 360.0) - 180.0;
    const double x = shown.width / 2.0 + off / 360.0 * shown.width;
    EXPECT_LT(luma(x - 2 * 9, row_y), 90);
    EXPECT_GT(luma(x - 5 * 9, row_y), 150);
  }
}

TEST_F(SampleMedia, AToneAtEachWholeMinuteBeforeTheGun) {
  const tools::SampleClip& clip = plan().onboard;
  const double gun = test_support::regatta().guns[0];
  // The mean square of the sound over [from, to) seconds of data time.
  auto power = [&](double from, double to) {
    auto reader = media::open_audio_reader((kSamples / "media" / clip.name).string(),
                                           {48000, 1, media::SampleType::Float32}, from - clip.start);
    EXPECT_TRUE(reader && *reader);
    if (!reader || !*reader) return -1.0;
    // For example, 0.3 s of sound is 14400 samples.
    const std::size_t wanted = static_cast<std::size_t>((to - from) * 48000);
    std::vector<float> samples;
    while (samples.size() < wanted) {
      auto chunk = (*reader)->next_chunk();
      if (!chunk || !*chunk) break;
      // Each float is 4 bytes, so a chunk's byte size divided by 4 is its sample count.
      const std::size_t n = (*chunk)->size() / 4;
      const std::size_t at = samples.size();
      samples.resize(at + n);
      std::memcpy(samples.data() + at, (*chunk)->data(), n * 4);
    }
    samples.resize(std::min(samples.size(), wanted));
    double sum = 0;
    for (float s : samples) sum += double(s) * s;
    return samples.empty() ? -1.0 : sum / samples.size();
  };
  // The marks are two minutes and one minute before the gun.
  for (double mark : {gun - 120, gun - 60}) {
    SCOPED_TRACE(mark - gun);
    // The tone must be present from 0.05 s to 0.35 s after the mark, silent in the half second
    // before, and silent again from 0.45 s to 1 s after.
    EXPECT_GT(power(mark + 0.05, mark + 0.35), 0.05);
    EXPECT_LT(power(mark - 0.5, mark - 0.05), 1e-4);
    EXPECT_LT(power(mark + 0.45, mark + 1.0), 1e-4);
  }
  // None at the gun itself.
  EXPECT_LT(power(gun - 0.2, gun + 1.0), 1e-4);
}

TEST(SampleMediaFiles, StayUnder15Megabytes) {
  std::uintmax_t total = 0;
  // Sums the sizes of the media folder's direct entries; directory_iterator does not descend into
  // subfolders.
  for (const auto& entry : fs::directory_iterator(kSamples / "media")) total += entry.file_size();
  EXPECT_GT(total, 1'000'000u);
  EXPECT_LT(total, 15'000'000u);
}

}  // namespace
