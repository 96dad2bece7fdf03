/*
 * Checks timestamp sources and candidates: exact source-type names, the expansion of known
 * timestamps into start and end candidates by media kind, and their labels. It also checks the
 * rules default_candidate_index uses to pick a default, and the conversion of time components to
 * Unix time. Months in base::TimeComponents count from zero, as the July example shows.
 */
#include "datasource/timestamps/candidates.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using datasource::KnownTimestamp;
using datasource::MediaKind;
using datasource::SourceType;
using datasource::StartOrEnd;
using datasource::TimestampCandidate;

// Builds a known timestamp from the given source at h:m:s on 2024-06-01, since month 5 is June
// when months count from zero. The other fields stay empty.
KnownTimestamp ts(SourceType source, int h, int m, int s) {
  return KnownTimestamp{source, std::nullopt,
                        base::TimeComponents{2024, 5, 1, static_cast<uint32_t>(h),
                                             static_cast<uint32_t>(m), static_cast<uint32_t>(s), 0},
                        std::nullopt};
}

// Names match only exactly, with no case folding or trimming. Every source type round-trips
// through its name, and SRT has the value 9.
TEST(SourceTypeNames, ExactNamesOnly) {
  EXPECT_EQ(datasource::source_type_from_name("SRT"), SourceType::SRT);
  EXPECT_EQ(static_cast<int>(*datasource::source_type_from_name("SRT")), 9);
  EXPECT_FALSE(datasource::source_type_from_name("srt"));
  EXPECT_FALSE(datasource::source_type_from_name(" SRT"));
  for (int i = 0; i < datasource::kSourceTypeCount; ++i) {
    const auto type = static_cast<SourceType>(i);
    EXPECT_EQ(datasource::source_type_from_name(datasource::source_type_name(type)), type);
  }
  EXPECT_EQ(datasource::source_type_display_name(SourceType::GPMF), "GPS Time (GoPro GPMF)");
}

// For video, each of these sources expands into a start and then an end, so entry i comes from
// source i / 2 and is an end when i is odd. When no better source applies, the default is index 0.
TEST(Candidates, ExpandStartAndEnd) {
  const auto video = datasource::expand_start_end_candidates(
      {ts(SourceType::FileName, 1, 0, 0), ts(SourceType::FileSystemModificationTime, 2, 0, 0),
       ts(SourceType::FileSystemCreationTime, 3, 0, 0)},
      MediaKind::Video);
  ASSERT_EQ(video.size(), 6u);
  const SourceType order[] = {SourceType::FileName, SourceType::FileSystemModificationTime,
                              SourceType::FileSystemCreationTime};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(video[i].timestamp.source, order[i / 2]);
    EXPECT_EQ(video[i].start_or_end, i % 2 ? StartOrEnd::End : StartOrEnd::Start);
  }
  EXPECT_EQ(datasource::default_candidate_index(video, 300.0, false, std::nullopt), 0u);

  const auto mixed = datasource::expand_start_end_candidates(
      {ts(SourceType::SRT, 1, 0, 0), ts(SourceType::GPMF, 1, 0, 0), ts(SourceType::EXIF, 1, 0, 0)},
      MediaKind::Audio);
  // EXIF still gives a start and an end for audio, so the count is 1 + 1 + 2 = 4. An image gets
  // only a start.
  EXPECT_EQ(mixed.size(), 4u);  // SRT and GPMF are only starts
  EXPECT_EQ(datasource::expand_start_end_candidates({ts(SourceType::EXIF, 1, 0, 0)},
                                                    MediaKind::Image)
                .size(),
            1u);
}

TEST(Candidates, Labels) {
  const TimestampCandidate audio_end{ts(SourceType::MediaEncodedDate, 0, 0, 0), StartOrEnd::End,
                                     MediaKind::Audio};
  // An end candidate of audio or video is labelled with the source's display text, then "= End of"
  // and the kind. The image label has no suffix.
  EXPECT_EQ(datasource::describe_timestamp_source(audio_end), "Encoded Time = End of Audio");
  const TimestampCandidate video_end{ts(SourceType::FileSystemModificationTime, 0, 0, 0),
                                     StartOrEnd::End, MediaKind::Video};
  EXPECT_EQ(datasource::describe_timestamp_source(video_end),
            "File Modification Time = End of Video");
  const TimestampCandidate photo{ts(SourceType::EXIF, 0, 0, 0), StartOrEnd::Start,
                                 MediaKind::Image};
  EXPECT_EQ(datasource::describe_timestamp_source(photo), "EXIF Creation Time");
}

TEST(Candidates, DefaultIndexRules) {
  using datasource::default_candidate_index;
  using datasource::expand_start_end_candidates;
  // An SRT time wins even when it comes last.
  auto with_srt = expand_start_end_candidates(
      {ts(SourceType::GPMF, 1, 0, 0), ts(SourceType::FileName, 1, 0, 0), ts(SourceType::SRT, 1, 0, 0)},
      MediaKind::Video);
  // Expansion gives the GPMF start at 0, the file-name start at 1 and its end at 2, and the SRT
  // start at 3, so 3 is the SRT start.
  EXPECT_EQ(default_candidate_index(with_srt, std::nullopt, false, std::nullopt), 3u);

  // Encoded date 12:00:00 and a file-system end time whose implied start lies 9 to 14 s later.
  const auto encoded_and_fs = [](int m, int s) {
    return expand_start_end_candidates(
        {ts(SourceType::MediaEncodedDate, 12, 0, 0), ts(SourceType::FileSystemModificationTime, 12, m, s)},
        MediaKind::Video);
  };
  EXPECT_EQ(default_candidate_index(encoded_and_fs(5, 11), 300.0, false, std::nullopt), 3u);
  EXPECT_EQ(default_candidate_index(encoded_and_fs(5, 9), 300.0, false, std::nullopt), 3u);
  EXPECT_EQ(default_candidate_index(encoded_and_fs(5, 14), 300.0, false, std::nullopt), 3u);
  EXPECT_EQ(default_candidate_index(encoded_and_fs(5, 8), 300.0, false, std::nullopt), 0u);
  EXPECT_EQ(default_candidate_index(encoded_and_fs(5, 15), 300.0, false, std::nullopt), 0u);
  EXPECT_EQ(default_candidate_index(encoded_and_fs(5, 11), std::nullopt, false, std::nullopt), 0u);
  // The zone is used for both readings, so the difference is the same in any zone.
  EXPECT_EQ(default_candidate_index(encoded_and_fs(5, 11), 300.0, false, std::string("Asia/Tokyo")), 3u);

  auto gpmf = expand_start_end_candidates(
      {ts(SourceType::FileName, 1, 0, 0), ts(SourceType::GPMF, 1, 0, 0)}, MediaKind::Video);
  // The GPMF start at index 2 beats the file name when nothing else applies.
  EXPECT_EQ(default_candidate_index(gpmf, std::nullopt, false, std::nullopt), 2u);

  // The time code wins only for a batch that shares encoded dates, and only as a start.
  auto timecode = expand_start_end_candidates(
      {ts(SourceType::FileName, 1, 0, 0), ts(SourceType::QuicktimeTimeCode, 1, 0, 0)},
      MediaKind::Video);
  // With the third argument false, the file name at 0 stays the default; with it true, the
  // time-code start at 2 wins.
  EXPECT_EQ(default_candidate_index(timecode, std::nullopt, false, std::nullopt), 0u);
  EXPECT_EQ(default_candidate_index(timecode, std::nullopt, true, std::nullopt), 2u);
  // A time-code end on its own is not promoted; index 0 is simply the only candidate. An empty
  // list has no default.
  std::vector<TimestampCandidate> end_only{timecode[3]};
  EXPECT_EQ(default_candidate_index(end_only, std::nullopt, true, std::nullopt), 0u);

  EXPECT_FALSE(default_candidate_index({}, std::nullopt, true, std::nullopt));
}

TEST(Candidates, InstantOfComponents) {
  const base::TimeComponents noon{2024, 6, 1, 12, 0, 0, 0};  // 2024-07-01 12:00
  using datasource::unix_time_of_components;
  // With a zone given and the flag false, the Oslo wall time is used and the 60 s offset is not
  // applied: 12:00 in Oslo summer is 10:00 UTC, 1719828000. With the flag true and no zone, the
  // fallback zone is used and 60 s is subtracted.
  EXPECT_EQ(unix_time_of_components(noon, false, std::string("Europe/Oslo"), 60.0, std::nullopt),
            1719828000.0);
  EXPECT_EQ(unix_time_of_components(noon, true, std::nullopt, 60.0, std::string("Europe/Oslo")),
            1719828000.0 - 60);
  // An unknown zone reads the components as UTC, 1719835200, instead of falling back, and a NaN
  // offset is ignored.
  EXPECT_EQ(unix_time_of_components(noon, true, std::string("Bad/Zone"), std::nullopt,
                                    std::string("Europe/Oslo")),
            1719835200.0);  // unknown zone: UTC, not the fallback
  EXPECT_EQ(unix_time_of_components(noon, true, std::nullopt, std::nan(""), std::nullopt),
            1719835200.0);
  // Month 12 is out of range when months count from zero, so there is no instant.
  EXPECT_FALSE(unix_time_of_components({2024, 12, 1, 0, 0, 0, 0}, false, std::nullopt,
                                       std::nullopt, std::nullopt));
  const std::vector<TimestampCandidate> c = datasource::expand_start_end_candidates(
      {ts(SourceType::MediaEncodedDate, 10, 0, 0)}, MediaKind::Video);
  // The encoded date comes from the MediaEncodedDate start candidate, read as 10:00 UTC on
  // 2024-06-01 when no zone is given. The end candidate alone gives nothing.
  EXPECT_EQ(datasource::encoded_date_unix_time(c, std::nullopt), 1717236000.0);
  EXPECT_FALSE(datasource::encoded_date_unix_time({c[1]}, std::nullopt));
}

}  // namespace
