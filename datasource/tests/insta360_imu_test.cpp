/*
 * Checks reading gravity from the trailer that Insta360 cameras append to their files.
 * parse_insta360_trailer finds the magic nearest the end, with the trailer size and model name
 * before it. is_plausible_imu_record vets the start of a candidate record of compact or wide
 * readings. read_insta360_orientation searches backwards for a plausible record, averages readings
 * into groups of about fifty a second, and returns normalized gravity vectors. A missing or
 * unusable record yields an empty optional; only a file that cannot be opened is an error.
 */
#include "datasource/geometry/insta360_imu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "datasource/sphere/insta360_trailer.h"
#include "datasource/tests/support/orientation_builder.h"
#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {
namespace insta360_imu_test {

using namespace datasource::testing;
using ::testing::IsEmpty;

// A video-like prefix, so the trailer does not start the file.
const Bytes kVideo = Bytes(4096, 0xAB);

// Writes the bytes as an .insv file in a temporary folder and reads orientation from it. An error
// means the file could not be read; an empty optional means no gravity was found.
class Insta360File : public ::testing::Test {
 protected:
  std::filesystem::path write(const Bytes& bytes) { return folder_.write("VID_360.insv", as_file(bytes)); }
  base::Result<std::optional<OrientationStreams>> read(const Bytes& bytes) {
    return read_insta360_orientation(write(bytes));
  }
  test_support::TempFolder folder_;
};

TEST(InstaImuRecord, BothForms) {
  // A compact record holds integer values and a timestamp wider than 32 bits. The three given
  // readings fill the first three of six values, and the rest are 0.
  const auto compact = parse_insta360_imu_record(ByteView(imu_compact({{0x0102030405, -100, 0, 32767}})),
                                                 kInstaImuCompact);
  ASSERT_TRUE(compact);
  EXPECT_EQ(compact->timestamp, 0x0102030405u);
  EXPECT_THAT(compact->values, ::testing::ElementsAre(-100, 0, 32767, 0, 0, 0));
  // The wide form holds floating-point values.
  const auto wide = parse_insta360_imu_record(ByteView(imu_wide({{77, 0.5, -9.81, 1e-3}})), kInstaImuWide);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->timestamp, 77u);
  EXPECT_THAT(wide->values, ::testing::ElementsAre(0.5, -9.81, 1e-3, 0, 0, 0));
  // One byte short of a record.
  const Bytes short_record(19, 0);
  // A compact record is 20 bytes, so 19 bytes do not parse.
  EXPECT_FALSE(parse_insta360_imu_record(ByteView(short_record), kInstaImuCompact));
}

TEST(InstaImuRecord, Plausibility) {
  const auto compact = [](std::vector<ImuReading> readings) { return imu_compact(readings); };
  // Compact timestamps count microseconds, as the case names show (a step of 1000 is 1 ms).
  const auto steady = [](std::size_t n, std::uint64_t step) { return steady_readings(n, 5000, step, 0, -4096, 0); };
  struct Case {
    const char* what;
    Bytes probe;
    std::uint64_t total;
    InstaImuForm form;
    bool plausible;
  };
  std::vector<ImuReading> late = steady(16, 1000);
  late[0].timestamp = std::uint64_t{1} << 42;
  std::vector<ImuReading> backwards = steady(16, 1000);
  backwards[5].timestamp = backwards[4].timestamp - 1;
  std::vector<ImuReading> not_finite = steady(16, 10);
  not_finite[3].ay = std::numeric_limits<double>::quiet_NaN();
  // Compact steps from 0.1 ms to 100 ms pass. These fail: steps of 0.2 s or 0.09 ms, equal or
  // backward times, a first time at 2^42, a NaN, fewer than 16 records in all, a total that is not
  // a whole number of records (20 bytes compact, 56 wide), and fewer than 8 records in the probe.
  // Only the first 16 records are checked, so a bad 17th passes. Wide timestamps count
  // milliseconds, so wide steps of 10 mean 10 ms.
  const std::vector<Case> cases = {
      {"steps of 1 ms", compact(steady(16, 1000)), 16 * 20, kInstaImuCompact, true},
      {"steps of 0.1 ms", compact(steady(16, 100)), 16 * 20, kInstaImuCompact, true},
      {"steps of 100 ms", compact(steady(16, 100'000)), 16 * 20, kInstaImuCompact, true},
      {"steps of 0.2 s", compact(steady(16, 200'000)), 16 * 20, kInstaImuCompact, false},
      {"steps of 0.09 ms", compact(steady(16, 90)), 16 * 20, kInstaImuCompact, false},
      {"equal times", compact(steady(16, 0)), 16 * 20, kInstaImuCompact, false},
      {"a step backwards", compact(backwards), 16 * 20, kInstaImuCompact, false},
      {"first time at 2^42", compact(late), 16 * 20, kInstaImuCompact, false},
      {"fewer than 16 records in all", compact(steady(15, 1000)), 15 * 20, kInstaImuCompact, false},
      {"size not a multiple", compact(steady(16, 1000)), 16 * 20 + 1, kInstaImuCompact, false},
      {"fewer than 8 in the probe", compact(steady(7, 1000)), 32 * 20, kInstaImuCompact, false},
      {"8 in the probe", compact(steady(8, 1000)), 32 * 20, kInstaImuCompact, true},
      {"only 16 are checked", concat(compact(steady(16, 1000)), compact({{0, 0, 0, 0}})), 17 * 20, kInstaImuCompact,
       true},
      {"wide steps of 10 ms", imu_wide(steady(16, 10)), 16 * 56, kInstaImuWide, true},
      {"wide with a NaN", imu_wide(not_finite), 16 * 56, kInstaImuWide, false},
      {"compact read as wide", compact(steady(64, 1000)), 16 * 56 * 2, kInstaImuWide, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_plausible_imu_record(ByteView(c.probe), c.total, c.form), c.plausible);
  }
}

TEST(Insta360TrailerTail, MagicSizeAndModel) {
  // The expected name is "Insta360 X3", without the space and NUL that follow it; the later
  // "Insta360 " is not taken.
  const Bytes body = concat(Be().str(std::string_view("Insta360 X3 \0", 13)), Bytes(20, 0), Be().str("Insta360 "));
  const Bytes trailer = insta_trailer(body);
  const auto tail = parse_insta360_trailer(ByteView(concat(kVideo, trailer)));
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->trailer_size, trailer.size());
  EXPECT_EQ(tail->model_name, "Insta360 X3");

  // Without a trailer, or with fewer bytes than the last 32, nothing parses.
  EXPECT_FALSE(parse_insta360_trailer(ByteView(kVideo)));
  EXPECT_FALSE(parse_insta360_trailer(ByteView(Bytes(trailer.end() - 31, trailer.end()))));
  // The magic alone: no size before it.
  const auto bare = parse_insta360_trailer(ByteView(Bytes(trailer.end() - 32, trailer.end())));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->trailer_size, 0u);
  // A printable run of 8 characters is no text, whatever it starts with.
  const auto short_run = parse_insta360_trailer(ByteView(insta_trailer(Be().u8(0).str("Insta360").u8(0))));
  ASSERT_TRUE(short_run);
  EXPECT_EQ(short_run->model_name, std::nullopt);
}

TEST(Insta360TrailerTail, TheMagicNearestTheEndIsUsed) {
  // The third argument sets the size written into each trailer, so 2222 shows that the outer
  // magic, nearest the end, was read.
  const Bytes inner = insta_trailer(Bytes(10, 1), "", 1111);
  const Bytes outer = insta_trailer(concat(inner, Bytes(10, 2)), "", 2222);
  EXPECT_EQ(parse_insta360_trailer(ByteView(outer))->trailer_size, 2222u);
}

TEST_F(Insta360File, AveragesAboutFiftySamplesASecond) {
  // 1000 readings 1 ms apart: a rate of about 1001 a second and groups of 20.
  const Bytes records = imu_compact(steady_readings(1000, 123'456, 1000, 0, -4096, 10));
  const auto streams = read(concat(kVideo, insta_trailer(imu_block(records), "Insta360 X3")));
  ASSERT_TRUE(streams.ok()) << streams.error();
  ASSERT_TRUE(*streams);
  const OrientationStreams& s = **streams;
  // The rate is the count over the span of timestamps: 1000 readings over 0.999 s.
  EXPECT_NEAR(s.sample_rate, 1000 / 0.999, 1e-9);
  EXPECT_EQ(s.stride, 20u);
  ASSERT_EQ(s.gravity.size(), 50u);
  for (std::size_t g = 0; g < s.gravity.size(); ++g) {
    // Each group's time is the mean of its timestamps measured from the first reading. Group 0
    // covers 0 to 19 ms, so its time is 9.5 ms.
    EXPECT_NEAR(s.gravity[g].time, (20.0 * g + 9.5) * 1e-3, 1e-12) << g;
  }
  // Vectors are normalized to unit length, so y is -4096 divided by the length of a reading with
  // components -4096 and 10.
  EXPECT_FLOAT_EQ(s.gravity[0].vector.y, static_cast<float>(-4096 / std::hypot(4096.0, 10.0)));
  EXPECT_EQ(s.device_name, "Insta360 X3");
  EXPECT_EQ(s.source, GravitySource::Insta360Trailer);
  EXPECT_TRUE(s.from_accelerometer);
  EXPECT_THAT(s.cori, IsEmpty());
  EXPECT_THAT(s.empty_streams, IsEmpty());
}

TEST_F(Insta360File, GroupsRunOnAcrossTheChunksTheRecordIsReadIn) {
  // 60,000 readings (1.2 MB) are read in several chunks; group 2621 spans the first boundary.
  const Bytes records = imu_compact(steady_readings(60'000, 0, 1000, 3, -4096, 0));
  const auto streams = read(concat(kVideo, insta_trailer(imu_block(records))));
  ASSERT_TRUE(streams.ok() && *streams);
  const auto& gravity = (*streams)->gravity;
  EXPECT_EQ((*streams)->stride, 20u);
  // 60,000 readings in groups of 20 make 3000 groups. With 20-byte records, group 2621 covers
  // bytes 1,048,400 to 1,048,799 of the record.
  ASSERT_EQ(gravity.size(), 3000u);
  for (std::size_t g = 0; g < gravity.size(); ++g) {
    ASSERT_NEAR(gravity[g].time, (20.0 * g + 9.5) * 1e-3, 1e-9) << g;
  }
}

TEST_F(Insta360File, AFinalShortGroupIsAveragedOverItsOwnRecords) {
  // 1010 readings make 50 full groups and a last group of 10.
  const Bytes records = imu_compact(steady_readings(1010, 0, 1000, 100, 0, 0));
  const auto streams = read(concat(kVideo, insta_trailer(imu_block(records))));
  ASSERT_TRUE(streams.ok() && *streams);
  const auto& gravity = (*streams)->gravity;
  EXPECT_EQ((*streams)->stride, 20u);
  ASSERT_EQ(gravity.size(), 51u);
  // The last group averages 1000 to 1009 ms, giving 1004.5 ms. No model was passed to
  // insta_trailer here, so there is no device name.
  EXPECT_NEAR(gravity.back().time, (1000 + 4.5) * 1e-3, 1e-12);
  EXPECT_EQ((*streams)->device_name, std::nullopt);
}

TEST_F(Insta360File, SlowRecordsAreNotThinned) {
  // Wide timestamps are 25 ms apart: 20 readings over 0.475 s give about 42 a second, below 50.
  // Each reading therefore stays its own group, and reading 3 sits at 75 ms.
  const Bytes records = imu_wide(steady_readings(20, 1000, 25, 0.1, -9.8, 0.2));
  const auto streams = read(concat(kVideo, insta_trailer(imu_block(records))));
  ASSERT_TRUE(streams.ok() && *streams);
  EXPECT_EQ((*streams)->stride, 1u);
  EXPECT_NEAR((*streams)->sample_rate, 20 / 0.475, 1e-9);
  ASSERT_EQ((*streams)->gravity.size(), 20u);
  EXPECT_NEAR((*streams)->gravity[3].time, 0.075, 1e-12);
}

TEST_F(Insta360File, ZeroGroupsAreDropped) {
  std::vector<ImuReading> readings = steady_readings(40, 0, 20'000, 0, -4096, 0);  // 50 a second: stride 1
  // Setting y to 0 leaves the first 10 readings as zero vectors. Those groups are dropped, leaving
  // 30.
  for (std::size_t i = 0; i < 10; ++i) readings[i].ay = 0;
  const auto streams = read(concat(kVideo, insta_trailer(imu_block(imu_compact(readings)))));
  ASSERT_TRUE(streams.ok() && *streams);
  EXPECT_EQ((*streams)->gravity.size(), 30u);
}

TEST_F(Insta360File, AnImplausibleBlockSendsTheSearchToEarlierFooters) {
  const Bytes good = imu_block(imu_compact(steady_readings(32, 0, 1000, 0, -1000, 0)));
  const Bytes slow = imu_block(imu_compact(steady_readings(32, 0, 200'000, 1000, 0, 0)));
  // The slow block, nearest the end, has 200 ms steps and fails the plausibility check. The search
  // then goes past the 7 filler bytes to the earlier good block, whose readings of -1000 along y
  // normalize to (0, -1, 0).
  const auto streams = read(concat(kVideo, insta_trailer(concat(good, Bytes(7, 0), slow))));
  ASSERT_TRUE(streams.ok() && *streams);
  EXPECT_EQ((*streams)->gravity.front().vector, (Vec3f{0, -1, 0}));
}

TEST_F(Insta360File, AFooterAcrossAWindowBoundaryIsFound) {
  // The search reads 4 MiB windows from the end; the footer starts 3 bytes before the first
  // window and ends inside it, 4 MiB - 3 bytes before the end of the file.
  const Bytes block = imu_block(imu_compact(steady_readings(32, 0, 20'000, 0, -1000, 0)));  // stride 1
  const std::size_t footer_end_from_end = 4'194'304 - 3;
  const std::size_t size_and_magic = 40;
  // Taking 40 bytes off the filler places the block's end 4 MiB - 3 bytes from the file end.
  const Bytes filler(footer_end_from_end - size_and_magic, 0x11);
  const Bytes trailer = insta_trailer(concat(block, filler));
  const auto streams = read(concat(kVideo, trailer));
  ASSERT_TRUE(streams.ok() && *streams);
  EXPECT_EQ((*streams)->gravity.size(), 32u);
}

TEST_F(Insta360File, ARecordReachingBeforeTheSearchWindowIsFound) {
  // The footer lies in the last 4 MiB of the file, the start of its 20,000-byte record before it.
  const Bytes block = imu_block(imu_compact(steady_readings(1000, 0, 20'000, 0, -1000, 0)));
  // 1000 compact readings make a 20,000-byte record. With the footer 10,000 bytes inside the last
  // 4 MiB, about half of the record lies before that window.
  const std::size_t footer_end_from_end = 4'194'304 - 10'000;
  const Bytes filler(footer_end_from_end - 40, 0x11);
  const auto streams = read(concat(kVideo, insta_trailer(concat(block, filler))));
  ASSERT_TRUE(streams.ok() && *streams);
  EXPECT_EQ((*streams)->gravity.size(), 1000u);
}

TEST_F(Insta360File, NoGravity) {
  const Bytes records = imu_block(imu_compact(steady_readings(32, 0, 1000, 0, -1000, 0)));
  struct Case {
    const char* what;
    Bytes file;
  };
  // Each case yields no gravity rather than an error: a size of 0, a size larger than the file, or
  // a trailer holding only the last 6 bytes of a block, so that its record would start before the
  // trailer. The same holds for no record, only 200 ms steps, only zero readings, or an empty
  // file.
  const std::vector<Case> cases = {
      {"no trailer", concat(kVideo, records)},
      {"a trailer size of 0", concat(kVideo, insta_trailer(records, "", 0))},
      {"a trailer larger than the file", concat(kVideo, insta_trailer(records, "", 1'000'000))},
      {"a record starting before the trailer", concat(records, insta_trailer(Bytes(records.end() - 6, records.end())))},
      {"a trailer without a record", concat(kVideo, insta_trailer(Bytes(5000, 0), "Insta360 X3"))},
      {"only implausible records",
       concat(kVideo, insta_trailer(imu_block(imu_compact(steady_readings(32, 0, 200'000, 0, -1, 0)))))},
      {"all readings zero",
       concat(kVideo, insta_trailer(imu_block(imu_compact(steady_readings(32, 0, 1000, 0, 0, 0)))))},
      {"an empty file", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto streams = read(c.file);
    ASSERT_TRUE(streams.ok()) << streams.error();
    EXPECT_FALSE(*streams);
  }
}

TEST_F(Insta360File, UnreadableFile) {
  // A missing file is the one error case, reported with text starting "open ".
  const auto streams = read_insta360_orientation(folder_.path() / "missing.insv");
  ASSERT_FALSE(streams.ok());
  EXPECT_THAT(streams.error(), ::testing::StartsWith("open "));
}

}  // namespace insta360_imu_test
}  // namespace
}  // namespace datasource
