#include "datasource/timestamps/gpmf_times.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "datasource/tests/support/gpmf_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {
namespace gpmf_times_test {

using namespace testing;
using TC = base::TimeComponents;

constexpr std::int32_t kDeg = 10'000'000;  // GPS5/GPS9 latitude and longitude scale
const std::vector<std::int32_t> kGps5Scal = {kDeg, kDeg, 1000, 1000, 100};
const std::vector<std::int32_t> kGps9Scal = {kDeg, kDeg, 1000, 1000, 100, 1, 1000, 1000, 1};

Bytes stream(const Bytes& body) { return gpmf_nest("DEVC", gpmf_nest("STRM", body)); }

Bytes gps5_sample(std::string_view gpsu_text, std::vector<Gps5Point> points, std::uint32_t fix = 3,
                  std::vector<std::int32_t> scal = kGps5Scal) {
  return stream(concat(gpsf(fix), gpsu(gpsu_text), scal_l(scal), gps5(points)));
}

Bytes gps9_sample(std::vector<Gps9Point> points, std::vector<std::int32_t> scal = kGps9Scal,
                  std::string_view type = "lllllllSS") {
  return stream(concat(gps9_type(type), scal_l(scal), gps9(points)));
}

std::vector<double> latitudes(const std::vector<GpsFix>& fixes) {
  std::vector<double> out;
  for (const auto& f : fixes) out.push_back(f.latitude);
  return out;
}

TEST(ParseGpsu, Texts) {
  struct Case {
    std::string text;
    std::optional<double> unix_time;
  };
  const std::vector<Case> cases = {
      {" 230715101530.250\n", 1689416130.25},
      {"+30715101530", 1058264130},      // a leading plus in a two-digit field
      {"230230101530.250", std::nullopt},  // 30 February
      {"231315101530.250", std::nullopt},  // month 13
      {"230015101530.250", std::nullopt},  // month 0
      {"23071510153", std::nullopt},       // shorter than 12
      {"2307151015x0", std::nullopt},
      {"23071510153O.5", std::nullopt},
      {"230715101530.2 5", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_gpsu(c.text), c.unix_time);
  }
}

TEST(GpmfSampleFixes, GpsuPaddedWithNulsAndBlanks) {
  const auto fixes = gpmf_sample_fixes(
      ByteView(gps5_sample(std::string("230715101530.250\0\0  ", 20), {{10 * kDeg, 20 * kDeg}})), 0, 1);
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_DOUBLE_EQ(fixes[0].utc_time, 1689416130.25);
}

TEST(GpmfSampleFixes, Gps5PositionsAreSpreadOverTheSample) {
  const auto fixes = gpmf_sample_fixes(
      ByteView(gps5_sample("230715101530.000", {{10 * kDeg, 20 * kDeg}, {11 * kDeg, -21 * kDeg}, {12 * kDeg, 0},
                                                {13 * kDeg, 0}})),
      5.0, 1.0);
  ASSERT_EQ(fixes.size(), 4u);
  EXPECT_DOUBLE_EQ(fixes[1].media_time, 5.25);
  EXPECT_DOUBLE_EQ(fixes[1].utc_time, 1689416130.25);
  EXPECT_DOUBLE_EQ(fixes[1].latitude, 11);
  EXPECT_DOUBLE_EQ(fixes[1].longitude, -21);
  EXPECT_DOUBLE_EQ(fixes[3].media_time, 5.75);
}

TEST(GpmfSampleFixes, Gps5NeedsFixTimeAndScale) {
  const std::vector<Gps5Point> points = {{10 * kDeg, 20 * kDeg}};
  const Bytes body_without_gpsu = concat(gpsf(3), scal_l(kGps5Scal), gps5(points));
  const Bytes body_without_scal = concat(gpsf(3), gpsu("230715101530.000"), gps5(points));
  // A bad GPSU clears the time an earlier one gave.
  const Bytes body_bad_gpsu = concat(gpsf(3), gpsu("230715101530.000"), gpsu("230230101530.000"),
                                     scal_l(kGps5Scal), gps5(points));
  // STRM resets what the stream before it set.
  const Bytes reset = gpmf_nest("DEVC", gpmf_nest("STRM", gpsf(3), gpsu("230715101530.000"), scal_l(kGps5Scal)),
                                gpmf_nest("STRM", gps5(points)));
  for (const Bytes& sample : {gps5_sample("230715101530.000", points, 0), gps5_sample("230715101530.000", points, 1),
                              stream(body_without_gpsu), stream(body_without_scal), stream(body_bad_gpsu), reset,
                              gps5_sample("230715101530.000", points, 3, {0, kDeg})}) {
    EXPECT_TRUE(gpmf_sample_fixes(ByteView(sample), 0, 1).empty());
  }
  // One SCAL value divides both.
  const auto fixes = gpmf_sample_fixes(ByteView(gps5_sample("230715101530.000", points, 2, {100})), 0, 1);
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_DOUBLE_EQ(fixes[0].latitude, 1e6);
  EXPECT_DOUBLE_EQ(fixes[0].longitude, 2e6);
}

TEST(GpmfSampleFixes, OnlyTheFirstGps5AndGps9PreferredOverGps5) {
  const Bytes two_gps5 = stream(concat(gpsf(3), gpsu("230715101530.000"), scal_l(kGps5Scal),
                                       gps5({{1 * kDeg, 0}}), gps5({{2 * kDeg, 0}, {3 * kDeg, 0}})));
  EXPECT_EQ(latitudes(gpmf_sample_fixes(ByteView(two_gps5), 0, 1)), (std::vector<double>{1}));

  const Bytes both = concat(gps5_sample("230715101530.000", {{1 * kDeg, 0}}),
                            gps9_sample({{5 * kDeg, 6 * kDeg, 8596, 36930500, 3}}));
  const auto fixes = gpmf_sample_fixes(ByteView(both), 2, 1);
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_DOUBLE_EQ(fixes[0].latitude, 5);
  EXPECT_DOUBLE_EQ(fixes[0].longitude, 6);
  EXPECT_DOUBLE_EQ(fixes[0].media_time, 2);
  // Day 8596 after 2000-01-01 is 2023-07-15; 36930.5 s is 10:15:30.5.
  EXPECT_DOUBLE_EQ(fixes[0].utc_time, 1689416130.5);
}

TEST(GpmfSampleFixes, Gps9NeedsItsLayoutAndScales) {
  const std::vector<Gps9Point> point = {{5 * kDeg, 6 * kDeg, 8596, 0, 3}};
  EXPECT_EQ(gpmf_sample_fixes(ByteView(gps9_sample(point)), 0, 1).size(), 1u);
  for (std::string_view type : {"lllllllSs", "llllllllS", "lllllllSS ", "lllllll"}) {
    EXPECT_TRUE(gpmf_sample_fixes(ByteView(gps9_sample(point, kGps9Scal, type)), 0, 1).empty()) << type;
  }
  for (std::size_t n = 2; n <= 8; ++n) {
    const std::vector<std::int32_t> scal(kGps9Scal.begin(), kGps9Scal.begin() + static_cast<long>(n));
    EXPECT_TRUE(gpmf_sample_fixes(ByteView(gps9_sample(point, scal)), 0, 1).empty()) << n;
  }
  auto zero_time_scale = kGps9Scal;
  zero_time_scale[6] = 0;
  EXPECT_TRUE(gpmf_sample_fixes(ByteView(gps9_sample(point, zero_time_scale)), 0, 1).empty());
  // One SCAL value serves every field.
  EXPECT_EQ(gpmf_sample_fixes(ByteView(gps9_sample(point, {1})), 0, 1).size(), 1u);

  // A structure with fix type 1 is skipped, the next one is read at its own place in time.
  const auto fixes = gpmf_sample_fixes(
      ByteView(gps9_sample({{1 * kDeg, 0, 8596, 0, 1}, {2 * kDeg, 0, 8596, 0, 2}})), 10, 1);
  ASSERT_EQ(fixes.size(), 1u);
  EXPECT_DOUBLE_EQ(fixes[0].latitude, 2);
  EXPECT_DOUBLE_EQ(fixes[0].media_time, 10.5);
}

TEST(GpmfWindows, ByTrackLength) {
  struct Case {
    double length;
    double first_start, first_end, second_end;
  };
  for (const Case& c : std::vector<Case>{{600, 240, 300, 300}, {300, 240, 300, 300}, {100, 40, 100, 100},
                                         {30, 0, 30, 30}, {0, 0, 60, 300}, {-1, 0, 60, 300}}) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(gpmf_first_window(c.length).start, c.first_start);
    EXPECT_EQ(gpmf_first_window(c.length).end, c.first_end);
    EXPECT_EQ(gpmf_second_window(c.length).start, 0);
    EXPECT_EQ(gpmf_second_window(c.length).end, c.second_end);
  }
}

// A sample with one GPS5 fix at `latitude`, its GPSU `seconds` after 2024-01-01 00:00 UTC.
Bytes one_fix(int seconds, int latitude) {
  const std::string text = fmt::format("240101{:02}{:02}{:02}.000", seconds / 3600, (seconds / 60) % 60, seconds % 60);
  return gps5_sample(text, {{latitude * kDeg, 0}});
}

// `count` samples `step` seconds apart, GPSU times from `utc_offset` on the same step.
std::vector<Bytes> one_fix_samples(int count, int step, int utc_offset, const std::function<int(int)>& lat) {
  std::vector<Bytes> samples;
  for (int i = 0; i < count; ++i) samples.push_back(one_fix(utc_offset + i * step, lat(i)));
  return samples;
}

class GpmfFile : public ::testing::Test {
 protected:
  std::optional<GpsTimes> times_of(const Bytes& movie) {
    auto path = folder_.write("gopro.mp4", as_file(movie));
    auto result = gpmf_gps_times(path);
    EXPECT_TRUE(result.ok()) << result.error();
    return result.ok() ? *result : std::nullopt;
  }
  test_support::TempFolder folder_;
};

TEST_F(GpmfFile, LongTrackReadsOnlyTheFifthMinute) {
  // 600 one-second samples. Those before 240 s claim a UTC time an hour earlier than their
  // place says, so reading any of them would move the start.
  std::vector<Bytes> samples;
  for (int i = 0; i < 600; ++i) samples.push_back(i < 240 ? one_fix(i, 80) : one_fix(3600 + i, 10 + i % 2));
  auto times = times_of(gopro_movie(samples, 1000, 1000));
  ASSERT_TRUE(times);
  EXPECT_DOUBLE_EQ(times->media_time, 240);
  EXPECT_DOUBLE_EQ(times->utc_time, 1704067200 + 3600 + 240);
  // 61 fixes (240 to 300 s): 31 at latitude 10, 30 at 11.
  EXPECT_DOUBLE_EQ(times->median_latitude, 10);
}

TEST_F(GpmfFile, FewFixesInTheFirstWindowScanTheRestOfTheFirstFiveMinutes) {
  // 100 s in 10 s samples: [40, 100] gives 6 fixes, so [0, 40) is scanned too.
  auto times = times_of(gopro_movie(one_fix_samples(10, 10, 0, [](int i) { return i; }), 1000, 10000));
  ASSERT_TRUE(times);
  EXPECT_DOUBLE_EQ(times->media_time, 0);
  EXPECT_DOUBLE_EQ(times->utc_time, 1704067200);
  EXPECT_DOUBLE_EQ(times->median_latitude, 4.5);  // even count: mean of the middle two
}

TEST_F(GpmfFile, ShortTrackAndMediaHeaderShorterThanTheSamples) {
  // Three samples at 0, 10 and 20 s of a 30 s track: both scans cover the same samples once.
  auto times = times_of(gopro_movie(one_fix_samples(3, 10, 50, [](int i) { return i * i; }), 1000, 10000));
  ASSERT_TRUE(times);
  EXPECT_DOUBLE_EQ(times->utc_time, 1704067200 + 50);
  EXPECT_DOUBLE_EQ(times->median_latitude, 1);
  // The media header says 500 s while the samples span 4000 s: 500 s places the first window at
  // [240, 300], whose 7 samples fall short of 10, so the rest of the first five minutes follows.
  auto samples = one_fix_samples(400, 10, 0, [](int) { return 5; });
  auto long_times = times_of(gopro_movie(samples, 1, 10, 500));
  ASSERT_TRUE(long_times);
  EXPECT_DOUBLE_EQ(long_times->media_time, 0);
}

TEST_F(GpmfFile, EqualMediaTimesKeepTheFirstFound) {
  // A single sample has no duration: every fix of it sits at its start.
  auto times = times_of(gopro_movie({gps9_sample({{1 * kDeg, 0, 8596, 100000, 3}, {3 * kDeg, 0, 8596, 50000, 3}})},
                                    1000, 1000));
  ASSERT_TRUE(times);
  EXPECT_DOUBLE_EQ(times->media_time, 0);
  EXPECT_DOUBLE_EQ(times->utc_time, 1689379200 + 100);
  EXPECT_DOUBLE_EQ(times->median_latitude, 2);
}

TEST_F(GpmfFile, NoTelemetryNoFixesAndErrors) {
  // A movie without a gpmd track, and one whose samples hold no fix.
  const Bytes video = concat(ftyp(), box("moov", mvhd_v0(0, 0, 1000, 1000),
                                          trak_box(tkhd_v0(0, 0), mdhd_v0(1000, 1000), hdlr("vide", "v"),
                                                   stsd(visual_entry("avc1", 64, 48)))));
  EXPECT_FALSE(times_of(video));
  EXPECT_FALSE(times_of(gopro_movie({gps5_sample("230715101530.000", {{kDeg, 0}}, 1)}, 1000, 1000)));

  auto missing = gpmf_gps_times(folder_.path() / "missing.mp4");
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error(), ::testing::StartsWith("open "));
  auto not_mp4 = gpmf_gps_times(folder_.write("text.mp4", "hello world, not a movie"));
  ASSERT_FALSE(not_mp4.ok());
  EXPECT_EQ(not_mp4.error(), "no moov box found (not an MP4?)");
}

TEST(GpmfCandidate, RoundsToMillisecondsAndUsesTheZoneAtThePosition) {
  const GpsTimes times{10, 1689416140.9996, 48.85, 2.35};
  auto utc = gpmf_candidate(times, [](double, double) { return std::nullopt; });
  ASSERT_TRUE(utc);
  EXPECT_EQ(utc->source, SourceType::GPMF);
  EXPECT_FALSE(utc->source_details);
  EXPECT_EQ(utc->time_zone, "UTC");
  EXPECT_EQ(utc->time_components, (TC{2023, 6, 15, 10, 15, 31, 0}));

  double seen_lat = 0, seen_lon = 0;
  auto paris = gpmf_candidate(GpsTimes{0, 1689416130.2504, 48.85, 2.35}, [&](double lat, double lon) {
    seen_lat = lat;
    seen_lon = lon;
    return std::optional<std::string>("Europe/Paris");
  });
  ASSERT_TRUE(paris);
  EXPECT_EQ(seen_lat, 48.85);
  EXPECT_EQ(seen_lon, 2.35);
  EXPECT_EQ(paris->time_zone, "Europe/Paris");
  EXPECT_EQ(paris->time_components, (TC{2023, 6, 15, 12, 15, 30, 250}));

  EXPECT_FALSE(gpmf_candidate(GpsTimes{0, NAN, 0, 0}, nullptr));
}

}  // namespace gpmf_times_test
}  // namespace
}  // namespace datasource
