/*
 * Tests how file names and file system times become time candidates, and how those times are read
 * from disk. `file_name_candidates` is expected to give at most one FileName candidate per name,
 * carrying the import zone it was given. `file_system_candidates` gives one candidate per present,
 * finite time, with modification before creation. Each is rendered as wall-clock time in the
 * import zone, and UTC offsets are used when the zone is unknown. `file_system_times` reads stat
 * times and reports a failure as "stat <path>: <reason>".
 */
#include "datasource/timestamps/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

using test_support::TempFolder;

// Months in TimeComponents are zero-based, so June is 5. A "-N" after the seconds counts as tenths
// or hundredths ("-5" gives 500 ms, "-42" gives 420 ms). A compact time keeps only three fraction
// digits ("1234" gives 123), and a "_N" suffix adds nothing. Year 2041 and hour 24 are rejected. A
// name holding 30 February gives nothing, even though it also holds a valid stamp.
TEST(FileNameCandidates, Shapes) {
  const struct {
    const char* name;
    std::optional<base::TimeComponents> expected;
  } cases[] = {
      {"clip_2024-06-01_14-03-07-5.MP4", base::TimeComponents{2024, 5, 1, 14, 3, 7, 500}},
      {"clip_2024-06-01_14-03-07-42.MP4", base::TimeComponents{2024, 5, 1, 14, 3, 7, 420}},
      {"clip_2024-06-01_14-03-07.MP4", base::TimeComponents{2024, 5, 1, 14, 3, 7, 0}},
      {"clip_2024-06-01_14-03-07_9.MP4", base::TimeComponents{2024, 5, 1, 14, 3, 7, 0}},
      {"IMG_20240601_140307123.jpg", base::TimeComponents{2024, 5, 1, 14, 3, 7, 123}},
      {"IMG_20240601_1403071234.jpg", base::TimeComponents{2024, 5, 1, 14, 3, 7, 123}},
      {"VID_20240601140307.mp4", base::TimeComponents{2024, 5, 1, 14, 3, 7, 0}},
      {"20240601140307_7.mp4", base::TimeComponents{2024, 5, 1, 14, 3, 7, 0}},
      {"x1989-12-31_23-59-59 20240601_140307.mp4", base::TimeComponents{2024, 5, 1, 14, 3, 7, 0}},
      {"2024-02-30_10-00-00 2024-06-01_14-03-07.mp4", std::nullopt},
      {"a01012345678901_b20240601140307.mp4", std::nullopt},
      {"2041-01-01_00-00-00.mp4", std::nullopt},
      {"1990-01-01_00-00-00.mp4", base::TimeComponents{1990, 0, 1, 0, 0, 0, 0}},
      {"2024-06-01_24-00-00.mp4", std::nullopt},
      {"GOPR0042.MP4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto cands = file_name_candidates(c.name, "Europe/Berlin");
    if (!c.expected) {
      EXPECT_TRUE(cands.empty()) << c.name;
      continue;
    }
    // A readable name yields exactly one candidate, never several competing ones.
    ASSERT_EQ(cands.size(), 1u) << c.name;
    EXPECT_EQ(cands[0].source, SourceType::FileName);
    // source_details keeps the whole name, not only the matched digits.
    EXPECT_EQ(cands[0].source_details, c.name);
    EXPECT_EQ(cands[0].time_zone, "Europe/Berlin");
    EXPECT_EQ(cands[0].time_components, *c.expected) << c.name;
  }
}

TEST(FileSystemCandidates, WallClockInTheImportZone) {
  const double t = 1717243387.4;  // 2024-06-01T12:03:07.400Z
  // The pair is {modification, creation}, as the sources at 57 and 61 show. Berlin is UTC+2 in
  // June, so 12:03:07.400Z becomes 14:03:07.400 wall-clock time.
  auto berlin = file_system_candidates({t, t - 86400}, "Europe/Berlin");
  ASSERT_EQ(berlin.size(), 2u);
  EXPECT_EQ(berlin[0].source, SourceType::FileSystemModificationTime);
  EXPECT_EQ(berlin[0].time_components, (base::TimeComponents{2024, 5, 1, 14, 3, 7, 400}));
  // The detail text drops the milliseconds and states the zone's offset.
  EXPECT_EQ(berlin[0].source_details, "Sat Jun 01 2024 14:03:07 GMT+0200");
  EXPECT_EQ(berlin[0].time_zone, "Europe/Berlin");
  EXPECT_EQ(berlin[1].source, SourceType::FileSystemCreationTime);
  EXPECT_EQ(berlin[1].source_details, "Fri May 31 2024 14:03:07 GMT+0200");

  // An unknown zone name falls back to UTC (GMT+0000) for the wall clock, yet the candidate still
  // carries the given name.
  auto unknown = file_system_candidates({t, std::nullopt}, "Mars/Olympus");
  ASSERT_EQ(unknown.size(), 1u);
  EXPECT_EQ(unknown[0].time_components, (base::TimeComponents{2024, 5, 1, 12, 3, 7, 400}));
  EXPECT_EQ(unknown[0].source_details, "Sat Jun 01 2024 12:03:07 GMT+0000");
  EXPECT_EQ(unknown[0].time_zone, "Mars/Olympus");

  // A missing modification time leaves only the creation candidate. Zero is a valid time: the
  // epoch shown at St John's −03:30 is 20:30 on the day before.
  auto west = file_system_candidates({std::nullopt, 0.0}, "America/St_Johns");
  ASSERT_EQ(west.size(), 1u);
  EXPECT_EQ(west[0].source, SourceType::FileSystemCreationTime);
  EXPECT_EQ(west[0].source_details, "Wed Dec 31 1969 20:30:00 GMT-0330");
}

TEST(FileSystemCandidates, BeforeEpochAndBadTimes) {
  // Half a millisecond before the epoch floors to 23:59:59.999. It does not round to the epoch
  // itself.
  auto before = file_system_candidates({-0.0005, std::nullopt}, "UTC");
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].time_components, (base::TimeComponents{1969, 11, 31, 23, 59, 59, 999}));
  EXPECT_EQ(before[0].source_details, "Wed Dec 31 1969 23:59:59 GMT+0000");
  // NaN and a time too large for a calendar date are both dropped, and an empty pair gives
  // nothing.
  EXPECT_TRUE(file_system_candidates({std::nan(""), 1e300}, "UTC").empty());
  EXPECT_TRUE(file_system_candidates({}, "UTC").empty());
}

TEST(FileSystemTimes, ReadsModificationTimeAndMaybeBirthTime) {
  TempFolder dir;
  const auto path = dir.write("a.mp4", "x");
  // utimensat takes the access time first, then the modification time. Both are set to the same
  // instant plus 400,000,000 ns.
  const struct timespec times[2] = {{1717243387, 400'000'000}, {1717243387, 400'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  auto t = file_system_times(path);
  ASSERT_TRUE(t.ok()) << t.error();
  ASSERT_TRUE(t->modification);
  // Seconds and nanoseconds are combined into one double, hence the tolerance.
  EXPECT_NEAR(*t->modification, 1717243387.4, 1e-6);
  // Birth times exist only on some file systems; when there is one it is recent.
  if (t->creation) {
    // utimensat cannot set a birth time, so it is the moment the file was written and only a lower
    // bound is checked.
    EXPECT_GT(*t->creation, 1.6e9);
  }

  const auto missing = dir.path() / "gone.mp4";
  auto err = file_system_times(missing);
  ASSERT_FALSE(err.ok());
  EXPECT_EQ(err.error(), "stat " + missing.string() + ": No such file or directory");
}

}  // namespace
}  // namespace datasource
