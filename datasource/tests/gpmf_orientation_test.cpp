/*
 * Tests `gpmf_walk_orientation`, which collects gravity vectors (GRAV) and CORI/IORI quaternions
 * from one GPMF sample. It also tests `read_gpmf_orientation`, which runs that walk over every
 * sample of a movie's last telemetry track. Each walk is given its sample's start and duration;
 * the structures of an element share that span evenly and are stamped at the middle of their
 * share. A SCAL of type 's' divides values, a new STRM resets it to 1 and a new DEVC keeps it. The
 * file reader adds sample rate, stride, device name and the keys of streams that produced nothing.
 */
#include "datasource/geometry/gpmf_orientation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "datasource/media/gpmf.h"
#include "datasource/tests/support/orientation_builder.h"
#include "datasource/tests/temp_folder.h"
#include "datasource/timestamps/gpmf_times.h"

namespace datasource {
namespace {

using namespace datasource::testing;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Wraps a body in DEVC and STRM, the nesting the walk reads streams from.
Bytes stream(const Bytes& body) { return gpmf_nest("DEVC", gpmf_nest("STRM", body)); }

// Start and duration are set before walking, because every timestamp is derived from them.
GpmfOrientationWalk walk_one(const Bytes& sample, double start = 0, double duration = 1) {
  GpmfOrientationWalk walk;
  walk.sample_start = start;
  walk.sample_duration = duration;
  gpmf_walk_orientation(ByteView(sample), walk);
  return walk;
}

std::vector<double> times(const std::vector<GravitySample>& samples) {
  std::vector<double> out;
  for (const auto& s : samples) out.push_back(s.time);
  return out;
}

// Components in w, x, y, z order, so a quaternion compares directly with a vector of floats.
std::vector<float> quaternion(const QuaternionSample& q) { return {q.w, q.x, q.y, q.z}; }

class GpmfOrientationFile : public ::testing::Test {
 protected:
  std::filesystem::path write(const Bytes& bytes) { return folder_.write("clip.mp4", as_file(bytes)); }
  test_support::TempFolder folder_;
};

TEST(GpmfWalkOrientation, StructuresAreTimedAtTheMiddleOfTheirShare) {
  // Four structures in 2 s starting at 10: each gets 0.5 s and is stamped at its middle, 10.25 to
  // 11.75.
  const auto walk = walk_one(stream(grav({{0, -1, 0}, {0, -2, 0}, {0, -3, 0}, {0, -4, 0}})), 10, 2);
  EXPECT_THAT(times(walk.gravity), ElementsAre(10.25, 10.75, 11.25, 11.75));
  EXPECT_EQ(walk.gravity[0].vector, (Vec3f{0, -1, 0}));
}

TEST(GpmfWalkOrientation, GravityIsScaledAndNormalised) {
  // (3, 4, 0) / −2 is (−1.5, −2, 0), which normalises to (−0.6, −0.8, 0), and (0, 0, 7) becomes
  // (0, 0, −1). The three structures take thirds of the second. The dropped zero vector still uses
  // its share, so the kept ones sit at 1/6 and 5/6.
  const auto walk = walk_one(stream(concat(scal_s(-2), grav({{3, 4, 0}, {0, 0, 0}, {0, 0, 7}}))));
  // The zero vector is dropped; a negative scale turns the others round.
  ASSERT_EQ(walk.gravity.size(), 2u);
  EXPECT_FLOAT_EQ(walk.gravity[0].vector.x, -0.6f);
  EXPECT_FLOAT_EQ(walk.gravity[0].vector.y, -0.8f);
  EXPECT_EQ(walk.gravity[1].vector, (Vec3f{0, 0, -1}));
  EXPECT_THAT(times(walk.gravity), ElementsAre(1.0 / 6, 5.0 / 6));
}

TEST(GpmfWalkOrientation, ScaleRules) {
  const Bytes q = cori({{2, 4, 6, 8}});
  struct Case {
    const char* what;
    Bytes sample;
    std::vector<float> first;
  };
  // Each case starts from the raw quaternion (2, 4, 6, 8). It reads as (1, 2, 3, 4) only when an
  // 's' SCAL of 2 still applies to it.
  const std::vector<Case> cases = {
      {"no scale", stream(q), {2, 4, 6, 8}},
      {"scale 2", stream(concat(scal_s(2), q)), {1, 2, 3, 4}},
      {"a zero scale keeps the previous one", stream(concat(scal_s(2), scal_s(0), q)), {1, 2, 3, 4}},
      {"a scale of another type is not read",
       stream(concat(gpmf_raw("SCAL", 'l', 4, 1, Be().i32(2)), q)), {2, 4, 6, 8}},
      {"a new stream restores 1",
       gpmf_nest("DEVC", gpmf_nest("STRM", scal_s(2)), gpmf_nest("STRM", q)), {2, 4, 6, 8}},
      {"a new device does not", gpmf_nest("DEVC", scal_s(2), gpmf_nest("DEVC", q)), {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto walk = walk_one(c.sample);
    ASSERT_EQ(walk.cori.size(), 1u);
    EXPECT_EQ(quaternion(walk.cori[0]), c.first);
  }
}

TEST(GpmfWalkOrientation, StructureSizes) {
  struct Case {
    const char* what;
    Bytes element;
    std::size_t gravity, cori, iori;
  };
  const std::vector<Case> cases = {
      {"GRAV of 7 bytes", grav({{0, -1, 0}, {1, 0, 0}}, 7), 2, 0, 0},
      {"GRAV of 8 bytes", grav({{0, -1, 0}}, 8), 0, 0, 0},
      {"CORI of 9 bytes", cori({{1, 0, 0, 0}, {0, 1, 0, 0}}, 9), 0, 2, 0},
      {"IORI of 8 bytes", iori({{1, 0, 0, 0}}), 0, 0, 1},
      {"IORI of 6 bytes", iori({{1, 0, 0}}, 6), 0, 0, 0},
      {"GRAV of floats", i16_stream("GRAV", {{0, -1}}, 6, 'f'), 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto walk = walk_one(stream(c.element));
    EXPECT_EQ(walk.gravity.size(), c.gravity);
    EXPECT_EQ(walk.cori.size(), c.cori);
    EXPECT_EQ(walk.iori.size(), c.iori);
  }
  // Second structure of 7 bytes starts at byte 7: (1, 0, 0).
  const auto walk = walk_one(stream(grav({{0, -1, 0}, {1, 0, 0}}, 7)));
  EXPECT_EQ(walk.gravity[1].vector, (Vec3f{1, 0, 0}));
}

TEST(GpmfWalkOrientation, FirstNonEmptyDeviceNameWins) {
  // A name of a blank and NULs counts as empty and is skipped. Trailing NULs are trimmed, and the
  // later "Other" does not replace the first real name.
  const auto walk = walk_one(concat(gpmf_nest("DEVC", dvnm(std::string(" \0\0", 3))),
                                    gpmf_nest("DEVC", dvnm(std::string("GoPro Max\0\0", 11))),
                                    gpmf_nest("DEVC", dvnm("Other"))));
  EXPECT_EQ(walk.device_name, "GoPro Max");
}

TEST(GpmfWalkOrientation, NestingBeyondTheLimitIsNotEntered) {
  Bytes element = stream(grav({{0, -1, 0}}));
  EXPECT_EQ(walk_one(element).gravity.size(), 1u);
  // Each extra DEVC adds a level, and kMaxGpmfDepth more levels put GRAV beyond the limit, so it
  // is never read.
  for (int depth = 0; depth < kMaxGpmfDepth; ++depth) element = gpmf_nest("DEVC", element);
  EXPECT_THAT(walk_one(element).gravity, IsEmpty());
}

TEST_F(GpmfOrientationFile, StreamsOfEverySample) {
  // First sample: GRAV is scaled by 100, CORI by 10, and IORI sits in its own stream without a
  // SCAL.
  const Bytes first = gpmf_nest("DEVC", dvnm("GoPro Max"),
                                gpmf_nest("STRM", scal_s(100), grav({{0, -100, 0}, {0, -100, 1}})),
                                gpmf_nest("STRM", scal_s(10), cori({{10, 0, 0, 0}})),
                                gpmf_nest("STRM", iori({{1, 2, 3, 4}})));
  const Bytes second = stream(grav({{1, 0, 0}, {2, 0, 0}}));
  // With a timescale of 1000 and a sample duration of 500, each of the two samples lasts 0.5 s.
  const auto streams = read_gpmf_orientation(write(gopro_movie({first, second}, 1000, 500)));
  ASSERT_TRUE(streams.ok()) << streams.error();
  ASSERT_TRUE(*streams);
  const OrientationStreams& s = **streams;
  // Two gravity structures per half second are stamped at quarter shares: 0.125 and 0.375, then
  // 0.625 and 0.875.
  EXPECT_THAT(times(s.gravity), ElementsAre(0.125, 0.375, 0.625, 0.875));
  ASSERT_EQ(s.cori.size(), 1u);
  // The single CORI fills the first half second and is stamped at its middle. (10, 0, 0, 0)
  // divided by 10 gives (1, 0, 0, 0).
  EXPECT_EQ(s.cori[0].time, 0.25);
  EXPECT_EQ(quaternion(s.cori[0]), (std::vector<float>{1, 0, 0, 0}));
  ASSERT_EQ(s.iori.size(), 1u);
  EXPECT_EQ(quaternion(s.iori[0]), (std::vector<float>{1, 2, 3, 4}));  // the scale of a new stream is 1
  EXPECT_THAT(s.empty_streams, IsEmpty());
  EXPECT_EQ(s.device_name, "GoPro Max");
  // Four gravity samples over two samples of 0.5 s, the last as long as the one before it.
  EXPECT_EQ(s.sample_rate, 4.0);
  EXPECT_EQ(s.stride, 1u);
  EXPECT_EQ(s.source, GravitySource::GoproGpmf);
  EXPECT_FALSE(s.from_accelerometer);
}

TEST_F(GpmfOrientationFile, TheLastTelemetryTrackIsRead) {
  const Bytes first = stream(concat(dvnm("First"), grav({{0, -1, 0}})));
  const Bytes last = stream(concat(dvnm("Last"), grav({{1, 0, 0}, {1, 0, 0}})));
  // Of two telemetry tracks only the last is read: device "Last", two gravity vectors.
  const auto streams = read_gpmf_orientation(write(gopro_movie_tracks({{first}, {last}}, 1000, 1000)));
  ASSERT_TRUE(streams.ok() && *streams);
  EXPECT_EQ((*streams)->device_name, "Last");
  EXPECT_EQ((*streams)->gravity.size(), 2u);
}

TEST_F(GpmfOrientationFile, StreamsThatCameOutEmpty) {
  // Float-typed GRAV and IORI give no values, and their keys are listed in empty_streams in the
  // order met.
  const Bytes floats = stream(concat(i16_stream("GRAV", {{0, -1}}, 6, 'f'), i16_stream("IORI", {{1, 0}}, 8, 'f')));
  const auto streams = read_gpmf_orientation(write(gopro_movie({floats}, 1000, 1000)));
  ASSERT_TRUE(streams.ok() && *streams);
  EXPECT_THAT((*streams)->empty_streams, ElementsAre("GRAV", "IORI"));
  EXPECT_THAT((*streams)->gravity, IsEmpty());
}

TEST_F(GpmfOrientationFile, NothingToRead) {
  struct Case {
    const char* what;
    Bytes file;
  };
  // A movie with nothing to read returns ok with an empty optional, not an error. IORI alone is
  // not a result, whereas CORI alone is (see 515).
  const std::vector<Case> cases = {
      {"no telemetry track", concat(ftyp(), box("moov", mvhd_v0(0, 0, 1000, 0)))},
      {"telemetry without orientation", gopro_movie({stream(dvnm("GoPro Max"))}, 1000, 1000)},
      {"only IORI", gopro_movie({stream(iori({{1, 0, 0, 0}}))}, 1000, 1000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto streams = read_gpmf_orientation(write(c.file));
    ASSERT_TRUE(streams.ok()) << streams.error();
    EXPECT_FALSE(*streams);
  }
}

TEST_F(GpmfOrientationFile, OnlyCoriIsStillAResult) {
  const auto streams = read_gpmf_orientation(write(gopro_movie({stream(cori({{1, 0, 0, 0}}))}, 1000, 1000)));
  ASSERT_TRUE(streams.ok() && *streams);
  EXPECT_THAT((*streams)->gravity, IsEmpty());
  EXPECT_EQ((*streams)->cori.size(), 1u);
  EXPECT_EQ((*streams)->sample_rate, 0.0);  // a lone sample has no duration
}

TEST_F(GpmfOrientationFile, UnreadableFiles) {
  // A missing file fails with an error that begins "open ". A file without boxes also fails,
  // unlike a valid movie without telemetry.
  const auto missing = read_gpmf_orientation(folder_.path() / "missing.mp4");
  ASSERT_FALSE(missing.ok());
  EXPECT_THAT(missing.error(), ::testing::StartsWith("open "));
  const auto not_a_movie = read_gpmf_orientation(write(Be().str("not a movie at all")));
  ASSERT_FALSE(not_a_movie.ok());
}

TEST_F(GpmfOrientationFile, SamplesBeyondTheCapAreSkippedUnread) {
  // The sample is readable but declared one byte over the cap: its gravity must not be taken.
  Bytes big = stream(grav({{0, -1, 0}}));
  big.resize(kMaxGpmfSampleBytes + 1);
  const Bytes small = stream(grav({{1, 0, 0}}));
  const auto streams = read_gpmf_orientation(write(gopro_movie({big, small}, 1000, 1000)));
  ASSERT_TRUE(streams.ok() && *streams);
  ASSERT_EQ((*streams)->gravity.size(), 1u);
  EXPECT_EQ((*streams)->gravity[0].vector, (Vec3f{1, 0, 0}));
  // The small sample is the second of two 1 s samples, so its one gravity vector sits at 1.5. The
  // skipped sample still takes its place in time.
  EXPECT_EQ((*streams)->gravity[0].time, 1.5);
}

TEST_F(GpmfOrientationFile, SamplesPastTheEndOfTheFileAreSkipped) {
  Bytes file = gopro_movie({stream(grav({{1, 0, 0}}))}, 1000, 1000);
  // Point the only chunk past the end of the file.
  const Bytes stco_tag = Be().str("stco");
  const auto at = std::search(file.begin(), file.end(), stco_tag.begin(), stco_tag.end());
  ASSERT_NE(at, file.end());
  // The +12 skips the four-byte tag, the version and flags, and the entry count, landing on the
  // first chunk offset. A top byte of 0x7f points that chunk far past the end of the file.
  const std::size_t offset = static_cast<std::size_t>(at - file.begin()) + 12;
  file[offset] = 0x7f;
  const auto streams = read_gpmf_orientation(write(file));
  ASSERT_TRUE(streams.ok()) << streams.error();
  // A sample outside the file is skipped quietly, so the read succeeds with nothing found.
  EXPECT_FALSE(*streams);
}

}  // namespace
}  // namespace datasource
