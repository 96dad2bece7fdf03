/*
 * Checks build_media_group_plans, which turns a Document's media groups, resolved against a
 * folder, into one MediaGroupPlan per group. Each plan holds playable spans sorted by start,
 * unresolved files and planned audio, alongside asset counts and audio groups. The same tests
 * cover group keys and labels, coverage bands, playable refs, unplaced keys and band edge
 * candidates. shift_plan_assets and shift_audio_files must nudge built plans to match a replanned
 * nudged document. The fixture owns a temporary folder; a file written there counts as present and
 * any other file counts as missing.
 */
#include "present/media/media_plans.h"
#include "present/media/shifted_plans.h"

#include <gtest/gtest.h>

#include "base/time/utc.h"
#include "datasource/tests/temp_folder.h"
#include "present/clamp.h"
#include "present/timeline/sequences.h"

namespace present {
namespace {

using datasource::Asset;
using datasource::Document;
using datasource::MediaGroup;

// The base instant; every start in these tests is an offset from it.
constexpr double T0 = 1717243200;  // 2024-06-01T12:00:00Z

// An asset placed at `start` (UTC) through its own file time; `path` relative to the folder.
Asset asset(const std::string& name, std::optional<std::string> kind, std::optional<double> start,
            std::optional<double> duration = std::nullopt) {
  Asset a;
  a.name = name;
  a.kind = std::move(kind);
  a.relative_path_components = {name};
  // Without a start, no file time or zone is set, so the asset has no place in time.
  if (start) {
    a.file_start_time_components = *base::utc_components_from_unix_time(*start);
    a.file_time_zone = "UTC";
  }
  a.duration_seconds = duration;
  return a;
}

// A missing name or key lets the label and key fallbacks take over.
MediaGroup group(std::optional<std::string> name, std::optional<std::string> key, std::vector<Asset> assets = {}) {
  MediaGroup g;
  g.name = std::move(name);
  g.key = std::move(key);
  g.assets = std::move(assets);
  return g;
}

class MediaPlansTest : public ::testing::Test {
 protected:
  test_support::TempFolder folder_;
  // The plans are always resolved against the fixture's folder, with an empty third argument.
  MediaPlans plan(const Document& d) { return build_media_group_plans(d, folder_.path(), {}); }
};

// A group's own key is kept; the others get grp:<n>:<name> with a counter per name, and "media"
// stands in for a missing name. The nameless group named Drone gets grp:1:Drone, and grp:0:Drone
// is the key the Bow group carries as its own.
TEST(MediaGroupKeys, OwnKeysThenCountersPerName) {
  std::vector<MediaGroup> groups{group("Cam", std::nullopt), group("Cam", std::nullopt),
                                 group(std::nullopt, std::nullopt), group("Bow", "grp:0:Drone"),
                                 group("Drone", std::nullopt)};
  EXPECT_EQ(media_group_keys(groups),
            (std::vector<std::string>{"grp:0:Cam", "grp:1:Cam", "grp:0:media", "grp:0:Drone", "grp:1:Drone"}));
}

// A present name wins even when it is empty; otherwise the key is used; otherwise the label is
// "Group" plus the index plus one.
TEST(MediaGroupKeys, Labels) {
  EXPECT_EQ(group_label(group("", "k"), 0), "");  // an empty name is still a name
  EXPECT_EQ(group_label(group(std::nullopt, "k"), 0), "k");
  EXPECT_EQ(group_label(group(std::nullopt, std::nullopt), 2), "Group 3");
}

// A group with no assets still gets a plan carrying its index and a count of 0. It yields no band,
// no playable ref and no audio group.
TEST_F(MediaPlansTest, EmptyGroupHasAPlanButNoBandRefOrAudio) {
  Document d;
  d.media_groups = {group("Empty", "E")};
  MediaPlans p = plan(d);
  ASSERT_EQ(p.plans.size(), 1u);
  EXPECT_EQ(p.plans[0].group_index, 0u);
  EXPECT_TRUE(p.plans[0].spans.empty() && p.plans[0].unresolved.empty() && p.plans[0].audio.empty());
  EXPECT_EQ(p.asset_counts, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(coverage_bands_of(p.plans).empty());
  EXPECT_TRUE(playable_media_refs(p.plans).empty());
  EXPECT_TRUE(p.audio_groups.empty());
}

// Six files exist in the folder; gone.mp4 and gone.wav do not.
TEST_F(MediaPlansTest, SpansStillsUnresolvedAndAudio) {
  folder_.write("b.mp4");
  folder_.write("a.mp4");
  folder_.write("photo.jpg");
  folder_.write("nostart.mp4");
  folder_.write("song.wav");
  folder_.write("song2.wav");
  Document d;
  d.media_groups = {group("Cam", "C",
                          {asset("b.mp4", "Video", T0 + 100, 60.0), asset("a.mp4", "Video", T0 + 100),
                           asset("photo.jpg", "Image", T0 + 50), asset("nostart.mp4", "Video", std::nullopt),
                           asset("gone.mp4", "Video", T0 + 10, 5.0), asset("gone.wav", "Audio", std::nullopt),
                           asset("song.wav", "Audio", T0 + 300, 20.0), asset("song2.wav", "audio", T0 + 30)})};
  // Marks a.mp4, asset 1, as a 360 video.
  d.media_groups[0].assets[1].is_360_video = true;
  MediaPlans p = plan(d);
  const MediaGroupPlan& g = p.plans.at(0);
  // The spans in start order are song2.wav (T0+30), photo.jpg (T0+50), then b.mp4 and a.mp4 (both
  // T0+100). nostart.mp4 exists but has no start, so it is neither a span nor unresolved. song.wav
  // goes to audio.
  ASSERT_EQ(g.spans.size(), 4u);
  EXPECT_EQ(g.spans[0].path, folder_.path() / "song2.wav");  // lower-case "audio" is not audio
  EXPECT_EQ(g.spans[1].path, folder_.path() / "photo.jpg");
  EXPECT_TRUE(g.spans[1].is_image);
  // A still has no end, and neither does a video without a duration.
  EXPECT_EQ(g.spans[1].duration, kUnknownEnd);
  // Equal starts keep document order.
  EXPECT_EQ(g.spans[2].asset_index, 0u);
  EXPECT_EQ(g.spans[3].asset_index, 1u);
  EXPECT_TRUE(g.spans[3].is_360);
  EXPECT_EQ(g.spans[3].duration, kUnknownEnd);
  ASSERT_EQ(g.unresolved.size(), 2u);
  // The display text joins the group name and the asset name with " / ".
  EXPECT_EQ(g.unresolved[0].display, "Cam / gone.mp4");
  EXPECT_EQ(g.unresolved[0].start, T0 + 10);
  EXPECT_FALSE(g.unresolved[0].is_audio);
  EXPECT_EQ(g.unresolved[1].start, kUnknownEnd);  // audio without a start time is still listed
  EXPECT_TRUE(g.unresolved[1].is_audio);
  EXPECT_EQ(g.unresolved[1].path, folder_.path() / "gone.wav");
  ASSERT_EQ(g.audio.size(), 1u);
  // The audio entry holds the asset index, the start and the duration.
  EXPECT_EQ(g.audio[0], (PlannedAudio{6, T0 + 300, 20}));
  EXPECT_EQ(p.unresolved, g.unresolved);
  // The count covers all eight assets, including those not planned.
  EXPECT_EQ(p.asset_counts, (std::vector<std::size_t>{8}));
  ASSERT_EQ(p.audio_groups.size(), 1u);
  EXPECT_EQ(p.audio_groups[0].files.size(), 1u);  // only kind "Audio" here: no track lists

  // Video ranges run from start to start plus duration, or to kUnknownEnd. Stills are single
  // instants. gone.wav has no start, so only gone.mp4 (T0+10 to T0+15) forms an unresolved range.
  auto band = coverage_band_of(g);
  ASSERT_TRUE(band);
  EXPECT_EQ(band->key, "C");
  EXPECT_EQ(band->stills, (std::vector<double>{T0 + 50}));
  EXPECT_EQ(band->video, (std::vector<TimeRange>{{T0 + 30, kUnknownEnd}, {T0 + 100, T0 + 160}, {T0 + 100, kUnknownEnd}}));
  EXPECT_EQ(band->unresolved, (std::vector<TimeRange>{{T0 + 10, T0 + 15}}));  // the unknown start has no pair
  EXPECT_EQ(band->audio, (std::vector<TimeRange>{{T0 + 300, T0 + 320}}));
  // The candidates are the range starts in the order video, unresolved, audio, followed by the
  // still times.
  EXPECT_EQ(band_edge_candidates({*band}),
            (std::vector<double>{T0 + 30, T0 + 100, T0 + 100, T0 + 10, T0 + 300, T0 + 50}));
}

// A group whose only asset is missing but has a start still yields a band, with just an unresolved
// range, and a playable ref. The empty Other group yields neither.
TEST_F(MediaPlansTest, MissingFileWithStartGivesAnUnresolvedBand) {
  Document d;
  d.media_groups = {group("Cam", "C", {asset("gone.mp4", "Video", T0, 5.0)}), group("Other", "O")};
  MediaPlans p = plan(d);
  auto bands = coverage_bands_of(p.plans);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_TRUE(bands[0].video.empty());
  EXPECT_EQ(bands[0].unresolved.size(), 1u);
  EXPECT_EQ(playable_media_refs(p.plans), (std::vector<MediaRef>{{"C", "Cam"}}));
  // unplaced_media_keys returns the refs' keys that are absent from the given list.
  EXPECT_TRUE(unplaced_media_keys(playable_media_refs(p.plans), {"C"}).empty());
  EXPECT_EQ(unplaced_media_keys(playable_media_refs(p.plans), {"X"}), (std::vector<std::string>{"C"}));
}


// A nudge applied to built plans gives the plans of the nudged document: the listed files
// move (spans, photos, missing files with a start, sound), the others stay, lists keep their
// start order with ties in document order.
TEST_F(MediaPlansTest, ShiftingPlannedAssetsMatchesTheNudgedDocument) {
  // gone.mp4, gone2.mp4 and nostart.wav stay missing.
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "photo.jpg", "song.wav"}) folder_.write(name);
  Document d;
  d.media_groups = {group("Cam", "C",
                          {asset("a.mp4", "Video", T0 + 100, 60.0), asset("b.mp4", "Video", T0 + 130, 10.0),
                           asset("photo.jpg", "Image", T0 + 50), asset("gone.mp4", "Video", T0 + 10, 5.0),
                           asset("gone2.mp4", "Video", T0 + 20, 5.0), asset("nostart.wav", "Audio", std::nullopt),
                           asset("song.wav", "Audio", T0 + 300, 20.0), asset("c.mp4", "Video", T0 + 200, 5.0)})};
  datasource::MediaTrack sound;
  sound.type = "Audio";
  // Gives the video a.mp4 an Audio track in its media info. This differs from the earlier test,
  // where no asset lists tracks.
  d.media_groups[0].assets[0].media_info = datasource::MediaInfo{{sound}};
  // The moved assets are a.mp4, photo.jpg, gone.mp4, nostart.wav and song.wav. That is a span, a
  // still, a missing file with a start, an asset with no start and a sound; b.mp4, gone2.mp4 and
  // c.mp4 stay.
  const std::vector<std::size_t> moved{0, 2, 3, 5, 6};
  const MediaPlans before = plan(d);

  // +30 makes a.mp4's start equal b.mp4's: the document's order decides.
  for (const double seconds : {60.0, -95.0, 30.0}) {
    SCOPED_TRACE(seconds);
    Document nudged = d;
    // The reference is the document with each listed asset's time offset nudged, then planned
    // again from scratch.
    for (std::size_t a : moved) nudged.media_groups[0].assets[a].time_offset_seconds += seconds;
    const MediaPlans expected = plan(nudged);

    MediaGroupPlan shifted = before.plans.at(0);
    // Shifts in place. The result must equal the replanned plan exactly, including the order of
    // spans.
    shift_plan_assets(shifted, moved, seconds);
    EXPECT_EQ(shifted, expected.plans.at(0));
    ASSERT_EQ(before.audio_groups.size(), 1u);
    AudioGroupPlan audible = before.audio_groups[0];
    shift_audio_files(audible, moved, seconds);
    EXPECT_EQ(audible, expected.audio_groups.at(0));
    // The coverage bands derived from the two plans must agree as well.
    EXPECT_EQ(coverage_band_of(shifted), coverage_band_of(expected.plans.at(0)));
  }
  // Nothing listed, nothing moves.
  MediaGroupPlan untouched = before.plans.at(0);
  // An empty index list leaves the plan equal to the original.
  shift_plan_assets(untouched, {}, 60);
  EXPECT_EQ(untouched, before.plans.at(0));
}

}  // namespace
}  // namespace present
