/*
 * Tests build_media_bar_state, which turns the selected files' time facts into the media bar's
 * labels, texts and menu choices, and zones_in_use, which counts the zones used across media
 * groups. Each test builds FileTimeFacts through the helpers below, passes pointers to them with
 * "UTC" as the fallback zone, and checks the resulting MediaBarState. The cases cover an empty
 * selection, mixed and uniform sources, custom file times, offsets, zones, and the source choices
 * shared by every selected file.
 */
#include "present/media_window/media_bar_state.h"

#include <gtest/gtest.h>

namespace present {
namespace {

using datasource::SourceType;
using datasource::StartOrEnd;

// Every candidate carries the same components, 2024-06-01 12:03:07.400 with a zero-based month, so
// cases differ only in source, reading, zone and media kind.
datasource::TimestampCandidate candidate(SourceType source, StartOrEnd reading, std::optional<std::string> zone,
                                         datasource::MediaKind kind = datasource::MediaKind::Video) {
  datasource::TimestampCandidate c;
  c.timestamp.source = source;
  c.timestamp.time_components = {2024, 5, 1, 12, 3, 7, 400};
  c.timestamp.time_zone = std::move(zone);
  c.start_or_end = reading;
  c.media_kind = kind;
  return c;
}

// Each file lasts 60 s and has three candidates: a QuickTime start and end in Europe/Berlin, and a
// file-name start without a zone.
FileTimeFacts facts(std::string name, std::optional<std::string> preferred = std::nullopt,
                    std::string reading = "Start") {
  FileTimeFacts f;
  f.name = std::move(name);
  f.preferred_source = std::move(preferred);
  f.start_or_end = std::move(reading);
  f.duration = 60;
  f.candidates = {candidate(SourceType::QuicktimeCreationDate, StartOrEnd::Start, "Europe/Berlin"),
                  candidate(SourceType::QuicktimeCreationDate, StartOrEnd::End, "Europe/Berlin"),
                  candidate(SourceType::FileName, StartOrEnd::Start, std::nullopt)};
  return f;
}

// The state is built from pointers into files, so the vector must stay alive and unchanged for the
// whole call.
MediaBarState state_of(const std::vector<FileTimeFacts>& files, const ZoneChoiceContext& context = {}) {
  std::vector<const FileTimeFacts*> selected;
  for (const FileTimeFacts& f : files) selected.push_back(&f);
  return build_media_bar_state(selected, "UTC", context);
}

// With an empty selection, both labels ask for a selection, the bar is disabled, and every text
// and choice list is empty.
TEST(MediaBarState, NothingSelected) {
  const MediaBarState state = state_of({});
  EXPECT_EQ(state.source_label, "Select Files");
  EXPECT_EQ(state.zone_label, "Select Files");
  EXPECT_FALSE(state.enabled);
  EXPECT_FALSE(state.show_file_time);
  EXPECT_TRUE(state.offset_text.empty() && state.file_time_text.empty());
  EXPECT_TRUE(state.source_choices.empty() && state.zone_choices.empty());
  EXPECT_EQ(state.custom_state, CheckState::None);
}

// Files with different preferred sources give "Mixed Sources", and so do files with the same
// source read once at the start and once at the end.
TEST(MediaBarState, SourceLabels) {
  EXPECT_EQ(state_of({facts("a", "QuicktimeCreationDate"), facts("b", "FileName")}).source_label, "Mixed Sources");
  EXPECT_EQ(state_of({facts("a", "QuicktimeCreationDate", "End"), facts("b", "QuicktimeCreationDate", "Start")})
                .source_label,
            "Mixed Sources");
  EXPECT_EQ(state_of({facts("a", "QuicktimeCreationDate", "End"), facts("b", "QuicktimeCreationDate", "End")})
                .source_label,
            "QuickTime Creation Time = End of Video");
  // A stored source the file has no time stamp of: the display name, or the stored name.
  EXPECT_EQ(state_of({facts("a", "EXIF")}).source_label, "EXIF Creation Time (Start)");
  // A stored source that is not a known name is shown as it is, with the reading in parentheses.
  EXPECT_EQ(state_of({facts("a", "Sundial", "End")}).source_label, "Sundial (End)");

  // Neither file names a preferred source, so the custom time counts for all of them; the file
  // time is shown to three fraction digits, with the 40 ms here written as ".040".
  FileTimeFacts first = facts("a");
  first.file_time = base::TimeComponents{2024, 5, 1, 14, 3, 7, 40};
  const MediaBarState custom = state_of({first, facts("b")});
  EXPECT_EQ(custom.source_label, "Custom Time");
  EXPECT_TRUE(custom.show_file_time);
  EXPECT_EQ(custom.custom_state, CheckState::All);
  EXPECT_EQ(custom.file_time_text, "2024-06-01 14:03:07.040");

  // Only one of the two files lacks a preferred source, so the custom state is Some and the file
  // time field stays hidden.
  const MediaBarState some = state_of({facts("a"), facts("b", "FileName")});
  EXPECT_EQ(some.custom_state, CheckState::Some);
  EXPECT_FALSE(some.show_file_time);
}

// A file time whose components do not form a real date or time produces an empty text rather than
// a rolled-over one.
TEST(MediaBarState, AnImpossibleFileTimeShowsNothing) {
  FileTimeFacts file = facts("a");
  file.file_time = base::TimeComponents{2024, 1, 30, 12, 0, 0, 0};  // February 30
  EXPECT_EQ(state_of({file}).file_time_text, "");
  file.file_time = base::TimeComponents{2024, 1, 3, 24, 0, 0, 0};
  EXPECT_EQ(state_of({file}).file_time_text, "");
}

// Each file gets one offset and the bar shows a single text for all of them.
TEST(MediaBarState, OffsetTexts) {
  auto with_offsets = [](std::vector<double> offsets) {
    std::vector<FileTimeFacts> files;
    for (double o : offsets) {
      files.push_back(facts("f"));
      files.back().offset = o;
    }
    return state_of(files).offset_text;
  };
  // Equal offsets give one number, and any difference gives "Mixed".
  EXPECT_EQ(with_offsets({2.5, 2.5}), "2.5");
  EXPECT_EQ(with_offsets({2.5, 3}), "Mixed");
  EXPECT_EQ(with_offsets({120}), "120");
  EXPECT_EQ(with_offsets({3}), "3");
  // Whole numbers are written without a decimal point. A value that rounds to zero is written as
  // "0", with no minus sign.
  EXPECT_EQ(with_offsets({-0.0004}), "0");
  EXPECT_EQ(with_offsets({-1.25}), "-1.25");
}

// The zone label is the zone when every file shares it, "Mixed Zones" when any file differs, and
// "Not set" when no file has one. common_zone is filled only in the first case.
TEST(MediaBarState, ZoneLabels) {
  FileTimeFacts berlin = facts("a");
  berlin.zone = "Europe/Berlin";
  const MediaBarState all = state_of({berlin, berlin});
  EXPECT_EQ(all.zone_label, "Europe/Berlin");
  EXPECT_EQ(all.common_zone, "Europe/Berlin");
  EXPECT_EQ(state_of({berlin, facts("b")}).zone_label, "Mixed Zones");
  EXPECT_EQ(state_of({berlin, facts("b")}).common_zone, std::nullopt);
  EXPECT_EQ(state_of({facts("a"), facts("b")}).zone_label, "Not set");
  // When the selection's zone is also the event zone, the first zone choice says both in its
  // description and is flagged true.
  ZoneChoiceContext context;
  context.event_zone = "Europe/Berlin";
  EXPECT_EQ(state_of({berlin}, context).zone_choices.front(),
            (ZoneChoice{"Europe/Berlin", "This selection, Event zone", true}));
}

// A source choice is offered only for a source and reading that every selected file has a
// candidate for. Its check state tells how many of the files prefer it.
TEST(MediaBarState, SourceChoicesAreTheTimeStampsEveryFileHas) {
  FileTimeFacts first = facts("GX010042.MP4", "QuicktimeCreationDate");
  // The duplicated QuickTime start still leaves three choices, since identical candidates are
  // merged.
  first.candidates.push_back(first.candidates.front());  // a twin is offered once
  FileTimeFacts second = facts("GX010043.MP4");
  second.candidates.pop_back();  // no file-name time
  const MediaBarState one = state_of({first});
  ASSERT_EQ(one.source_choices.size(), 3u);
  // The candidate components are shown as local time in the candidate's zone with that zone's
  // offset appended, not converted from UTC. The one fraction digit is shown as it is; an End
  // reading is moved back by the 60 s duration to 12:02:07.4; the zoneless file-name candidate
  // shows no offset.
  EXPECT_EQ(one.source_choices[0],
            (SourceChoice{"QuicktimeCreationDate", "Start", "QuickTime Creation Time = Start of Video",
                          "2024-06-01 12:03:07.4 +02:00", CheckState::All}));
  // An end reading moves back by the duration.
  EXPECT_EQ(one.source_choices[1].time_text, "2024-06-01 12:02:07.4 +02:00");
  // Without a zone of its own the time is read in the fallback zone and shows no offset.
  EXPECT_EQ(one.source_choices[2].time_text, "2024-06-01 12:03:07.4");

  // The second file has no file-name candidate, so only the two QuickTime choices remain. With
  // several files, the time text is prefixed by the first file's name. The start choice is Some
  // because only the first file prefers it, and the end choice is None because no file does.
  const MediaBarState two = state_of({first, second});
  ASSERT_EQ(two.source_choices.size(), 2u);
  EXPECT_EQ(two.source_choices[0].time_text, "GX010042.MP4: 2024-06-01 12:03:07.4 +02:00");
  EXPECT_EQ(two.source_choices[0].state, CheckState::Some);
  EXPECT_EQ(two.source_choices[1].state, CheckState::None);
}

// Assets with no zone are skipped, and each zone name is counted across all groups.
TEST(MediaBarState, ZonesInUseAreCountedByName) {
  datasource::MediaGroup a;
  a.assets.resize(3);
  a.assets[0].file_time_zone = "Europe/Oslo";
  a.assets[2].file_time_zone = "Asia/Tokyo";
  datasource::MediaGroup b;
  b.assets.resize(1);
  b.assets[0].file_time_zone = "Europe/Oslo";
  // Here Oslo is counted twice and Tokyo once, and the pairs come back ordered by zone name.
  EXPECT_EQ(zones_in_use({a, b}),
            (std::vector<std::pair<std::string, std::size_t>>{{"Asia/Tokyo", 1}, {"Europe/Oslo", 2}}));
}

}  // namespace
}  // namespace present
