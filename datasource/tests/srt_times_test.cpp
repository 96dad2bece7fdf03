/*
 * Tests reading a recording time from SRT subtitles: the first block's start offset is subtracted
 * from a date and time found in that block's text. Also tests finding such a file beside a video
 * file. The sidecar search is exercised on real files in a temporary folder, including an
 * oversized file and a named pipe.
 */
#include "datasource/timestamps/srt_times.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datasource/tests/temp_folder.h"

namespace datasource {
namespace {

using test_support::TempFolder;

// Views the text's bytes as they are, without a terminating NUL.
std::optional<KnownTimestamp> parse(std::string_view text) {
  return parse_srt_timestamp(ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// 14:03:07,500 minus the 33 ms start offset gives 14:03:07,467. The month is zero-based, so June
// is 5. No time zone is known, and the details keep the matched text as written.
TEST(ParseSrtTimestamp, MovesBackByTheStartOffset) {
  auto t = parse("1\n00:00:00,033 --> 00:00:00,066\nF2.8, SS 1000, 2024-06-01 14:03:07,500\n\n2\n...");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->source, SourceType::SRT);
  EXPECT_FALSE(t->time_zone);
  EXPECT_EQ(t->source_details, "2024-06-01 14:03:07,500");
  EXPECT_EQ(t->time_components, (base::TimeComponents{2024, 5, 1, 14, 3, 7, 467}));
}

// Worked cases: a BOM and CR LF are accepted. A point, or a comma without three digits, gives zero
// milliseconds and cuts the details at the seconds. One second back from 14:03:07 gives 14:03:06.
// A minute back from 00:00:30 crosses into May 31 (month 4). Empty offset pieces count as zero. A
// date only in a later block, an impossible first date even with a good one after it, or a
// non-numeric offset all give nothing.
TEST(ParseSrtTimestamp, Variants) {
  const struct {
    const char* name;
    std::string text;
    std::optional<base::TimeComponents> expected;
    std::optional<std::string> details;
  } cases[] = {
      {"BOM and CR LF", "\xEF\xBB\xBF" "1\r\n00:00:00,033 --> 00:00:00,066\r\n2024-06-01 14:03:07,500\r\n\r\n",
       base::TimeComponents{2024, 5, 1, 14, 3, 7, 467}, "2024-06-01 14:03:07,500"},
      {"point before milliseconds", "1\n00:00:00,000 --> x\n2024-06-01 14:03:07.500\n",
       base::TimeComponents{2024, 5, 1, 14, 3, 7, 0}, "2024-06-01 14:03:07"},
      {"T and dashes", "1\n00:00:01 --> x\nat 2024.06.01T14-03-07 here\n", base::TimeComponents{2024, 5, 1, 14, 3, 6, 0},
       "2024.06.01T14-03-07"},
      {"second text line", "1\n00:00:00,000 --> x\nno date\n[2024-06-01 14:03:07,001]\n",
       base::TimeComponents{2024, 5, 1, 14, 3, 7, 1}, "2024-06-01 14:03:07,001"},
      {"crosses midnight", "1\n00:01:00,000 --> x\n2024-06-01 00:00:30,000\n",
       base::TimeComponents{2024, 4, 31, 23, 59, 30, 0}, std::nullopt},
      {"short comma", "1\n0:0:0 --> x\n2024-06-01 14:03:07,5x\n", base::TimeComponents{2024, 5, 1, 14, 3, 7, 0},
       "2024-06-01 14:03:07"},
      {"empty offset pieces", "1\n :: --> x\n2024-06-01 14:03:07\n", base::TimeComponents{2024, 5, 1, 14, 3, 7, 0},
       std::nullopt},
      {"date only in a later block", "1\n00:00:00,000 --> x\nnothing\n\n2\n00:00:01,000 --> x\n2024-06-01 14:03:07\n",
       std::nullopt, std::nullopt},
      {"invalid date stops", "1\n0 --> x\n2024-02-30 10:00:00 2024-06-01 14:03:07\n", std::nullopt, std::nullopt},
      {"bad offset", "1\nab:00:00 --> x\n2024-06-01 14:03:07\n", std::nullopt, std::nullopt},
      {"no timing line", "1\n", std::nullopt, std::nullopt},
      {"empty", "", std::nullopt, std::nullopt},
  };
  // Cases without an expected time must fail to parse. Details are compared only where a case
  // gives them.
  for (const auto& c : cases) {
    auto t = parse(c.text);
    if (!c.expected) {
      EXPECT_FALSE(t) << c.name;
      continue;
    }
    ASSERT_TRUE(t) << c.name;
    EXPECT_EQ(t->time_components, *c.expected) << c.name;
    if (c.details) {
      EXPECT_EQ(t->source_details, *c.details) << c.name;
    }
  }
}

TEST(SrtSidecarCandidate, OnlyBesideUpperCaseMp4) {
  TempFolder dir;
  const std::string srt = "1\n00:00:00,000 --> 00:00:01,000\n2024-06-01 14:03:07\n";
  dir.write("clip.SRT", srt);
  dir.write("other.SRT", srt);
  dir.write("other.srt", srt);
  auto t = srt_sidecar_candidate(dir.path() / "clip.MP4");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->time_components, (base::TimeComponents{2024, 5, 1, 14, 3, 7, 0}));
  EXPECT_FALSE(srt_sidecar_candidate(dir.path() / "other.mp4"));
  EXPECT_FALSE(srt_sidecar_candidate(dir.path() / "other.MOV"));
  EXPECT_FALSE(srt_sidecar_candidate(dir.path() / "missing.MP4"));
  EXPECT_FALSE(srt_sidecar_candidate(dir.path() / std::string("bad\xFF.MP4")));
}

// The file is grown to one byte over the limit so that its size alone causes the refusal. The FIFO
// has no writer, and it is refused as a sidecar that is not a regular file.
TEST(SrtSidecarCandidate, RefusesOversizedAndSpecialSidecars) {
  TempFolder dir;
  const auto big = dir.write("big.SRT", "1\n00:00:00,000 --> x\n2024-06-01 14:03:07\n");
  ASSERT_EQ(::truncate(big.c_str(), static_cast<off_t>(kMaxSrtSidecarBytes + 1)), 0);
  EXPECT_FALSE(srt_sidecar_candidate(dir.path() / "big.MP4"));
  ASSERT_EQ(::mkfifo((dir.path() / "pipe.SRT").c_str(), 0600), 0);
  EXPECT_FALSE(srt_sidecar_candidate(dir.path() / "pipe.MP4"));
}

}  // namespace
}  // namespace datasource
