/*
 * Checks the media bar's editing helpers and the group entries listed in the media window.
 * first_media_time_change reports one change out of several filled slots, using a fixed priority:
 * a source choice outranks a custom time, which outranks the file time, the zone and the offset in
 * that order. The settle functions parse text typed into a field. When the text parses, they
 * return the value and clear the text. When it does not parse, they keep the text and report
 * nothing. Blank text is cleared without reporting a change.
 */
#include "tavio/app/core/media_bar_edit.h"

#include <gtest/gtest.h>

#include "tavio/app/media_window/media_group_entries.h"

namespace tavio {
namespace {

TEST(MediaBarEdit, TheFirstFilledSlotIsTheChange) {
  MediaBarSlots slots;
  // With no slot filled, there is no change.
  EXPECT_EQ(first_media_time_change(slots), std::nullopt);
  slots.offset = 2.5;
  EXPECT_EQ(first_media_time_change(slots), action::MediaTimeChange(action::OffsetChange{2.5}));
  // Each slot filled from here on outranks every slot filled before it, so the checks below trace
  // the whole order.
  slots.zone = "Europe/Berlin";
  EXPECT_EQ(first_media_time_change(slots), action::MediaTimeChange(action::TimeZoneChange{"Europe/Berlin"}));
  slots.file_time = base::TimeComponents{2024, 5, 1, 14, 3, 0, 0};
  EXPECT_EQ(first_media_time_change(slots), action::MediaTimeChange(action::FileTimeChange{*slots.file_time}));
  slots.custom_time = true;
  EXPECT_EQ(first_media_time_change(slots), action::MediaTimeChange(action::CustomTimeChange{}));
  // Choosing a source while leaving an edited offset field pushes only the source.
  slots.source = action::TimeSourceChange{"QuicktimeCreationDate", "End"};
  EXPECT_EQ(first_media_time_change(slots), action::MediaTimeChange(*slots.source));
}

TEST(MediaBarEdit, TypedTextIsAppliedOnceItParses) {
  std::optional<std::string> typed = "1:30";
  // Minutes and seconds: 1:30 is 1 × 60 + 30 = 90 seconds.
  EXPECT_EQ(settle_offset_input(typed), 90);
  EXPECT_FALSE(typed);  // the field shows the files' value again

  typed = "1:60";
  // A seconds part of 60 is refused, so nothing parses.
  EXPECT_EQ(settle_offset_input(typed), std::nullopt);
  EXPECT_EQ(typed, "1:60");  // stays as typed, not reported

  typed = "  ";
  EXPECT_EQ(settle_offset_input(typed), std::nullopt);
  EXPECT_FALSE(typed);  // emptied: the current value comes back, nothing changes

  typed.reset();
  // With no typed text the field was not edited, so there is nothing to settle.
  EXPECT_EQ(settle_offset_input(typed), std::nullopt);

  typed = "2024-06-01 14:03";
  // The month in TimeComponents counts from zero: "06" becomes 5.
  EXPECT_EQ(settle_file_time_input(typed), (base::TimeComponents{2024, 5, 1, 14, 3, 0, 0}));
  EXPECT_FALSE(typed);
  typed = "2024-06-01 24:00";
  // Hour 24 is refused, so the typed text stays as it was.
  EXPECT_EQ(settle_file_time_input(typed), std::nullopt);
  EXPECT_EQ(typed, "2024-06-01 24:00");
}

// Unlike the helper in the other test, this one takes the name before the key; the files value
// sets how many default assets the group holds.
datasource::MediaGroup group(std::optional<std::string> name, std::optional<std::string> key, std::size_t files) {
  datasource::MediaGroup g;
  g.name = std::move(name);
  g.key = std::move(key);
  g.assets.resize(files);
  return g;
}

TEST(MediaGroupEntries, LabelsSourcesAndCounts) {
  const std::vector<datasource::MediaGroup> groups = {group("A", "KA", 2), group(std::nullopt, "K1", 1),
                                                      group(std::nullopt, std::nullopt, 0)};
  present::MediaGroupPlan playable;
  playable.group_index = 0;
  playable.key = "KA";
  playable.spans.resize(1);
  present::MediaGroupPlan silent;  // nothing of the group can play
  silent.group_index = 1;
  silent.key = "K1";
  // A plan names its group by index and key; the playable plan has one span and the silent plan
  // has none. Only "KA" of the two planned keys is in the last list.
  const auto entries = media_group_entries(groups, {playable, silent}, {"KA"});
  ASSERT_EQ(entries.size(), 3u);
  // Labelled by its name, carries "KA" in its third field, playable through its span, with 2
  // files.
  EXPECT_EQ(entries[0], (MediaGroupEntry{"A", {"KA", "A"}, "KA", true, 2}));
  // Without a name, the key "K1" is the label; its plan has no spans, so it is not playable.
  EXPECT_EQ(entries[1], (MediaGroupEntry{"K1", {"K1", std::nullopt}, std::nullopt, false, 1}));
  // With neither name nor key, it is labelled by its 1-based position, "Group 3"; it has no plan,
  // so it is not playable.
  EXPECT_EQ(entries[2], (MediaGroupEntry{"Group 3", {std::nullopt, std::nullopt}, std::nullopt, false, 0}));
}

}  // namespace
}  // namespace tavio
