/*
 * Tests analyze_media_file mostly through FakeAccess, a MediaFileAccess whose answers are preset
 * fields and whose reads are logged, so each case can check both the result and which reads ran.
 * The last two tests use LocalMediaFileAccess on GoPro-style movies written to a temporary folder.
 * Cases cover how the media kind is chosen from head bytes, brands, tracks and the extension.
 * Others cover candidate order, what the telemetry flag does, photo rotation and duration, and the
 * failure messages.
 */
#include "datasource/timestamps/media_analysis.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json/writer.h"
#include "datasource/tests/support/box_builder.h"
#include "datasource/tests/support/gpmf_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

using namespace testing;

// Sets only the source, the year and a "UTC" zone; the tests tell candidates apart by source
// alone.
KnownTimestamp stamp(SourceType source, int year) {
  KnownTimestamp t;
  t.source = source;
  t.time_components.year = year;
  t.time_zone = "UTC";
  return t;
}

// Answers from fields and records which operations ran.
struct FakeAccess : MediaFileAccess {
  std::string name = "clip.mp4";
  Bytes head;
  std::optional<KnownTimestamp> srt;
  std::vector<KnownTimestamp> gps;
  std::optional<MediaProbe> probe;
  std::optional<ExifTimes> exif;
  // The default stat answer carries a modification time, so every fake file has at least the
  // FileSystemModificationTime candidate. Tests replace it with an error, or with an empty
  // FileSystemTimes, to reach the two failure paths.
  base::Result<FileSystemTimes> times = FileSystemTimes{1717250587.0, std::nullopt};
  // Records "srt", "gps", "probe", "image" and "stat" in call order; file_name and head_bytes are
  // not logged.
  std::vector<std::string> calls;

  std::string file_name() override { return name; }
  Bytes head_bytes() override { return head; }
  std::optional<KnownTimestamp> srt_candidate() override { calls.push_back("srt"); return srt; }
  std::vector<KnownTimestamp> gps_candidates() override { calls.push_back("gps"); return gps; }
  std::optional<MediaProbe> media_probe() override { calls.push_back("probe"); return probe; }
  std::optional<ExifTimes> image_metadata() override { calls.push_back("image"); return exif; }
  base::Result<FileSystemTimes> file_system_times() override { calls.push_back("stat"); return times; }
};

// A zero timescale or duration is taken to mean unset, so those fields keep ProbedTrack's
// defaults.
ProbedTrack track(std::string kind, std::optional<std::uint32_t> frames = std::nullopt, std::uint32_t timescale = 0,
                  std::uint64_t duration = 0) {
  ProbedTrack t;
  t.kind = std::move(kind);
  t.frame_count = frames;
  if (timescale) t.timescale = timescale;
  if (duration) t.duration = duration;
  return t;
}

// Every probed file gets a 12.5-second duration and an encoded date, which is where the
// MediaEncodedDate candidate and the 12.5 expected below come from.
MediaProbe probe_of(std::vector<ProbedTrack> tracks, bool fragmented = false) {
  MediaProbe p;
  p.tracks = std::move(tracks);
  p.fragmented = fragmented;
  p.duration_seconds = 12.5;
  p.encoded_date = "UTC 2024-06-01 12:03:10";
  return p;
}

// On failure this records a non-fatal error and returns a default analysis, so the remaining
// expectations still run.
MediaFileAnalysis ok(const std::variant<MediaFileAnalysis, AnalysisFailure>& r) {
  if (!std::holds_alternative<MediaFileAnalysis>(r)) {
    ADD_FAILURE() << "the analysis failed";
    return {};
  }
  return std::get<MediaFileAnalysis>(r);
}

std::vector<SourceType> sources(const MediaFileAnalysis& a) {
  std::vector<SourceType> out;
  for (const auto& c : a.candidates) out.push_back(c.source);
  return out;
}

const Bytes kJpeg = {0xff, 0xd8, 0xff, 0xe1, 0, 0, 0, 0};

TEST(MediaKindDetection, MagicBytesBrandsAndExtensions) {
  struct Case {
    Bytes head;
    std::string name;
    std::optional<MediaKind> kind;  // with a probe that fails
  };
  const Bytes png = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a};
  // Content beats the name: "photo.mp4" with JPEG bytes is an image, while the png bytes cut to
  // seven are not recognised. With no head bytes the extension decides, and its letter case is
  // ignored. A name with no dot is matched whole, and a trailing dot gives no kind.
  const std::vector<Case> cases = {
      {kJpeg, "photo.mp4", MediaKind::Image},
      {{0xff, 0xd8, 0xff, 0xdb}, "x.bin", MediaKind::Image},
      {{0x49, 0x49, 0x2a, 0x00}, "raw.bin", MediaKind::Image},
      {{0x4d, 0x4d, 0x00, 0x2a}, "raw.bin", MediaKind::Image},
      {png, "p.bin", MediaKind::Image},
      {Bytes(png.begin(), png.begin() + 7), "p.bin", std::nullopt},
      {ftyp("mif1", {"mif1"}), "photo.bin", MediaKind::Image},
      {ftyp("crx ", {"isom"}), "photo.bin", MediaKind::Image},
      {ftyp("mp42", {"isom", "heic"}), "clip.bin", MediaKind::Image},
      {ftyp("mp42", {"isom", "avc1"}), "clip.MP4", MediaKind::Video},
      {{}, "song.Mp3", MediaKind::Audio},
      {{}, "a.m4a", MediaKind::Audio},
      {{}, "picture.CR2", MediaKind::Image},
      {{}, "mpeg4", MediaKind::Video},  // no ".": the whole name
      {{}, "notes.txt", std::nullopt},
      {{}, "trailing.", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAccess access;
    access.head = c.head;
    access.name = c.name;
    auto r = analyze_media_file(access, "UTC", true);
    if (!c.kind) {
      ASSERT_TRUE(std::holds_alternative<AnalysisFailure>(r));
      EXPECT_TRUE(std::holds_alternative<UnknownKind>(std::get<AnalysisFailure>(r)));
      continue;
    }
    EXPECT_EQ(ok(r).kind, *c.kind);
    // The probe must run exactly when the result is not an image, so images are settled without
    // ever opening the movie structure.
    const bool probed = std::find(access.calls.begin(), access.calls.end(), "probe") != access.calls.end();
    EXPECT_EQ(probed, *c.kind != MediaKind::Image);
  }
}

TEST(MediaKindDetection, VideoTrackTest) {
  struct Case {
    MediaProbe probe;
    std::string name;
    std::optional<MediaKind> kind;
  };
  // A single frame lasting one second (duration 1000 at timescale 1000) is treated as a still
  // picture, leaving the decision to the other evidence. With ".mp4" and no other track the result
  // is Video, and with an audio track it is Audio. With ".bin" the analysis fails. A duration of
  // 999 means more than one frame per second, so the track counts as video. A fragmented track
  // counts as video even with zero frames.
  const std::vector<Case> cases = {
      {probe_of({track("Video", 250)}), "a.bin", MediaKind::Video},
      {probe_of({track("Video")}), "a.bin", MediaKind::Video},  // frame count unknown
      {probe_of({track("Audio")}), "a.mp4", MediaKind::Audio},
      // One frame lasting a second is a still picture; the extension decides.
      {probe_of({track("Video", 1, 1000, 1000)}), "a.mp4", MediaKind::Video},
      {probe_of({track("Video", 1, 1000, 1000)}), "a.bin", std::nullopt},
      {probe_of({track("Video", 1, 1000, 1000), track("Audio")}), "a.mp4", MediaKind::Audio},
      {probe_of({track("Video", 1, 1000, 999)}), "a.bin", MediaKind::Video},  // more than a frame per second
      {probe_of({track("Video", 0)}, true), "a.bin", MediaKind::Video},      // fragmented
  };
  for (const auto& c : cases) {
    FakeAccess access;
    access.name = c.name;
    access.probe = c.probe;
    auto r = analyze_media_file(access, "UTC", false);
    if (!c.kind) {
      EXPECT_TRUE(std::holds_alternative<AnalysisFailure>(r));
      continue;
    }
    EXPECT_EQ(ok(r).kind, *c.kind);
  }
}

TEST(MediaAnalysis, VideoCandidateOrderDurationAndInfo) {
  FakeAccess access;
  // The date in this name yields the FileName candidate, which is expected to come first.
  access.name = "GX010001_20240601_120000.mp4";
  access.srt = stamp(SourceType::SRT, 2001);
  access.gps = {stamp(SourceType::GPMF, 2002)};
  access.probe = probe_of({track("Video", 250)});
  auto r = analyze_media_file(access, "UTC", true);
  const auto a = ok(r);
  EXPECT_EQ(sources(a), (std::vector<SourceType>{SourceType::FileName, SourceType::SRT, SourceType::GPMF,
                                                 SourceType::MediaEncodedDate, SourceType::FileSystemModificationTime}));
  EXPECT_EQ(a.duration_seconds, 12.5);
  EXPECT_FALSE(a.rotation);
  // The analysis takes its zone and time components from the first candidate.
  EXPECT_EQ(a.time_zone, a.candidates[0].time_zone);
  EXPECT_EQ(a.time_components, a.candidates[0].time_components);
  EXPECT_EQ(base::json::to_compact(a.media_info), R"({"tracks":[{"@type":"Video"}]})");

  // Without the flag the telemetry is never read.
  FakeAccess quiet = access;
  // The copy keeps the preset answers; clearing the log leaves only the second run's reads to
  // check.
  quiet.calls.clear();
  const auto b = ok(analyze_media_file(quiet, "UTC", false));
  EXPECT_THAT(quiet.calls, ::testing::Not(::testing::Contains("gps")));
  EXPECT_THAT(sources(b), ::testing::Not(::testing::Contains(SourceType::GPMF)));
}

// An audio file known only by its extension gets no probe data. It has no duration, only the stat
// candidate and an empty track list.
TEST(MediaAnalysis, AudioWithoutMovieBox) {
  FakeAccess access;
  access.name = "song.mp3";
  const auto a = ok(analyze_media_file(access, "UTC", true));
  EXPECT_EQ(a.kind, MediaKind::Audio);
  EXPECT_FALSE(a.duration_seconds);
  EXPECT_EQ(sources(a), (std::vector<SourceType>{SourceType::FileSystemModificationTime}));
  EXPECT_EQ(base::json::to_compact(a.media_info), R"({"tracks":[]})");
}

// EXIF orientation 6 gives 90 and orientation 8 gives -90, while the mirrored orientation 2 gives
// 0. An empty ExifTimes gives rotation 0 with no tracks, and no metadata at all leaves rotation
// unset. Every photo here is expected to last 10 seconds and never to have its telemetry read.
TEST(MediaAnalysis, PhotoRotationInfoAndDuration) {
  struct Case {
    std::optional<ExifTimes> exif;
    std::optional<int> rotation;
    std::string info;
  };
  ExifTimes rotated;
  rotated.exif_found = true;
  rotated.orientation = 6;
  rotated.date_time_original = "2024:06:01 14:03:07";
  ExifTimes mirrored = rotated;
  mirrored.orientation = 2;
  ExifTimes left = rotated;
  left.orientation = 8;
  // The format comes from the head bytes, so "photo.png" with JPEG content reports JPG.
  const std::string jpg = R"({"tracks":[{"@type":"Image","Format":"JPG"}]})";
  const std::vector<Case> cases = {
      {rotated, 90, jpg},
      {mirrored, 0, jpg},
      {left, -90, jpg},
      {ExifTimes{}, 0, R"({"tracks":[]})"},  // a PNG: read, but nothing in it
      {std::nullopt, std::nullopt, R"({"tracks":[]})"},
  };
  for (const auto& c : cases) {
    FakeAccess access;
    access.name = "photo.png";
    access.head = kJpeg;
    access.exif = c.exif;
    const auto a = ok(analyze_media_file(access, "UTC", true));
    EXPECT_EQ(a.kind, MediaKind::Image);
    EXPECT_EQ(a.rotation, c.rotation);
    EXPECT_EQ(a.duration_seconds, 10.0);
    EXPECT_EQ(base::json::to_compact(a.media_info), c.info);
    EXPECT_THAT(access.calls, ::testing::Not(::testing::Contains("gps")));
  }
  // With the default undated name only the EXIF and stat candidates are expected, in that order.
  FakeAccess access;
  access.head = kJpeg;
  access.exif = rotated;
  EXPECT_EQ(sources(ok(analyze_media_file(access, "UTC", true))),
            (std::vector<SourceType>{SourceType::EXIF, SourceType::FileSystemModificationTime}));
}

TEST(MediaAnalysis, FailuresAndTheirMessages) {
  FakeAccess unreadable;
  // The stat error text is returned unchanged as the message, even though it names a different
  // path from the one passed in.
  unreadable.name = "20240601_120000.mp4";  // a dated name does not hide the stat failure
  unreadable.times = base::make_error("stat /x/20240601_120000.mp4: Permission denied");
  auto r = analyze_media_file(unreadable, "UTC", true);
  ASSERT_TRUE(std::holds_alternative<AnalysisFailure>(r));
  EXPECT_EQ(import_failure_message("/x/a.mp4", std::get<AnalysisFailure>(r)).message,
            "stat /x/20240601_120000.mp4: Permission denied");

  FakeAccess empty;
  // An empty FileSystemTimes under the default undated name leaves no candidate at all.
  empty.times = FileSystemTimes{};
  r = analyze_media_file(empty, "UTC", true);
  ASSERT_TRUE(std::holds_alternative<AnalysisFailure>(r));
  const auto failure = import_failure_message("/x/clip.mp4", std::get<AnalysisFailure>(r));
  EXPECT_EQ(failure.path, "/x/clip.mp4");
  EXPECT_EQ(failure.message, "the file yields no candidate timestamp");
  EXPECT_EQ(import_failure_message("p", AnalysisFailure{UnknownKind{}}).message,
            "unable to detect asset type (video/audio/image)");
}

TEST(MediaAnalysis, LocalGoProFileGivesItsGpsCandidate) {
  test_support::TempFolder folder;
  // With the scale of 10,000,000 these coordinates read as 48.85 and 2.35, which falls inside the
  // lookup's box for Europe/Paris. The GPSU time is 10:15:30 UTC. Paris in July is UTC+2, hence
  // 12:15:30, and the month field is zero-based, so 6 stands for July.
  const Bytes sample = gpmf_nest("DEVC", gpmf_nest("STRM", gpsf(3), gpsu("230715101530.000"),
                                                   scal_l({10'000'000, 10'000'000}), gps5({{488500000, 23500000}})));
  const auto path = folder.write("GX010042.MP4", as_file(gopro_movie({sample}, 1000, 1000)));
  // The zone lookup passed in here answers only for 48 < lat < 49 and 2 < lon < 3.
  LocalMediaFileAccess access(path, [](double lat, double lon) -> std::optional<std::string> {
    return lat > 48 && lat < 49 && lon > 2 && lon < 3 ? std::optional<std::string>("Europe/Paris") : std::nullopt;
  });
  EXPECT_EQ(access.file_name(), "GX010042.MP4");
  const auto a = ok(analyze_media_file(access, "UTC", true));
  ASSERT_FALSE(a.candidates.empty());
  EXPECT_EQ(a.candidates[0].source, SourceType::GPMF);
  EXPECT_EQ(a.candidates[0].time_zone, "Europe/Paris");
  EXPECT_EQ(a.candidates[0].time_components, (base::TimeComponents{2023, 6, 15, 12, 15, 30, 0}));
  EXPECT_EQ(a.kind, MediaKind::Video);  // by its extension: the telemetry track is no picture
}

TEST(MediaAnalysis, LocalGoProFileTakesTheBuiltInZoneOfItsPosition) {
  test_support::TempFolder folder;
  const Bytes sample = gpmf_nest("DEVC", gpmf_nest("STRM", gpsf(3), gpsu("230715101530.000"),
                                                   scal_l({10'000'000, 10'000'000}), gps5({{-338688000, 1512093000}})));
  // No lookup is passed, so the built-in zones are used. The coordinates scale to -33.8688 and
  // 151.2093, giving Australia/Sydney. At UTC+10, 10:15:30 UTC becomes 20:15:30.
  LocalMediaFileAccess access(folder.write("GX010043.MP4", as_file(gopro_movie({sample}, 1000, 1000))));
  const auto gps = access.gps_candidates();
  ASSERT_EQ(gps.size(), 1u);
  EXPECT_EQ(gps[0].time_zone, "Australia/Sydney");
  EXPECT_EQ(gps[0].time_components, (base::TimeComponents{2023, 6, 15, 20, 15, 30, 0}));
}

}  // namespace
}  // namespace datasource
