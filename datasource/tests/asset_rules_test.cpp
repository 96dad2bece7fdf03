/*
 * Tests Asset's rules through its JSON form. These cover how the start time comes from file-time
 * components, time zones, end anchoring and the preferred timestamp source; which timestamps count
 * as known; when an asset has audio; and how a media file is found, from the stored path, relative
 * components, the asset name and relink maps. Each asset is read through the shared helper
 * `read_both`. The file tests build real files, folders and symbolic links in a temporary folder.
 */
#include <gtest/gtest.h>

#include "both_routes.h"
#include "datasource/document/asset.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using datasource::Asset;
using datasource::RelinkMap;
using datasource::TimeComponents;
using datasource::Timestamp;
using datasource::TimestampComponents;

Asset asset_from(const std::string& json) { return test_support::read_both<Asset>(json); }

std::string with_file_time(const std::string& components, const std::string& more = "") {
  // For example, with_file_time("[1]", "\"a\": 2") gives {"fileStartTimeComponents": [1], "a": 2}.
  return R"({"fileStartTimeComponents": )" + components + (more.empty() ? "" : ", " + more) + "}";
}

TEST(AssetStartTime, Table) {
  // Months count from 0, as the labels show: [2024, 0, 32] is "January 32" and month 12 fails. The
  // Oslo results are 7200 s earlier than UTC. An end anchor gives the components' time plus the
  // offset less the duration. Only the first timestamp whose source equals the preferred one, with
  // letter case, decides: null components give no start, absent components give the file time.
  const struct {
    std::string json;
    std::optional<std::string> fallback_zone;
    std::optional<double> expected;
    const char* what;
  } cases[] = {
      {with_file_time("[2024, 6, 1, 12, 0, 0]", R"("fileTimeZone": "Europe/Oslo")"), std::nullopt,
       1719828000.0, "Oslo summer time"},
      {with_file_time("[2024, 6, 1, 12, 0, 0]", R"("fileTimeZone": "Nowhere/Zone")"),
       "Europe/Oslo", 1719835200.0, "an unknown zone reads as UTC, never the fallback"},
      {with_file_time("[2024, 6, 1, 12, 0, 0]"), "Europe/Oslo", 1719828000.0, "the fallback zone"},
      {with_file_time("[2024, 6, 1, 12, 0, 0]"), std::nullopt, 1719835200.0, "no zone: UTC"},
      {with_file_time("[1900, 1, 29, 0, 0, 0]"), std::nullopt, std::nullopt, "1900 is no leap year"},
      {with_file_time("[2000, 1, 29, 0, 0, 0]"), std::nullopt, 951782400.0, "2000 is a leap year"},
      {with_file_time("[2024, 12, 1, 0, 0, 0]"), std::nullopt, std::nullopt, "month 12"},
      {with_file_time("[2024, 0, 0, 0, 0, 0]"), std::nullopt, std::nullopt, "day 0"},
      {with_file_time("[2024, 0, 32, 0, 0, 0]"), std::nullopt, std::nullopt, "January 32"},
      {with_file_time("[2024, 0, 1, 24, 0, 0]"), std::nullopt, std::nullopt, "hour 24"},
      {with_file_time("[2024, 0, 1, 24, 0, 0]", R"("fileTimeZone": "Europe/Berlin")"), std::nullopt,
       std::nullopt, "hour 24 after the zone failed"},
      {with_file_time("[40000, 0, 1, 0, 0, 0]", R"("fileTimeZone": "Europe/Berlin")"), std::nullopt,
       1200110860800.0, "beyond the zone library's years: UTC"},
      {with_file_time("[100001, 0, 1, 0, 0, 0]"), std::nullopt, std::nullopt, "year 100001"},
      {with_file_time("[2024, 6, 1, 12, 0, 0]",
                      R"("startOrEnd": "End", "durationSeconds": 60, "timeOffsetSeconds": 5)"),
       std::nullopt, 1719835200.0 + 5 - 60, "an end time less the duration"},
      {with_file_time("[2024, 6, 1, 12, 0, 0]", R"("startOrEnd": "End", "timeOffsetSeconds": 5)"),
       std::nullopt, 1719835205.0, "an end time without duration"},
      {with_file_time("[2024, 6, 1, 12, 0, 0]",
                      R"("startOrEnd": "end", "durationSeconds": 60, "timeOffsetSeconds": 5)"),
       std::nullopt, 1719835205.0, "\"end\" in lower case is a start"},
      {R"({"preferredSourceType": "EXIF", "fileStartTimeComponents": [2024, 0, 1, 0, 0, 0],
          "timestamps": [{"source": "EXIF", "timeComponents": null},
                         {"source": "EXIF", "timeComponents": [2024, 6, 1, 12, 0, 0]}]})",
       std::nullopt, std::nullopt, "the first match decides: null gives no start"},
      {R"({"preferredSourceType": "EXIF", "fileStartTimeComponents": [2024, 0, 1, 0, 0, 0],
          "timestamps": [{"source": "EXIF"}, {"source": "EXIF", "timeComponents": [2024, 6, 1, 12, 0, 0]}]})",
       std::nullopt, 1704067200.0, "absent components fall back to the file time"},
      {R"({"preferredSourceType": "EXIF", "fileStartTimeComponents": [2024, 0, 1, 0, 0, 0],
          "timestamps": [{"timeComponents": [2020, 0, 1, 0, 0, 0]},
                         {"source": "EXIF", "timeComponents": [2024, 6, 1, 12, 0, 0], "timeZone": "Asia/Tokyo"}]})",
       std::nullopt, 1719835200.0, "the chosen timestamp's own zone is not used"},
      {R"({"preferredSourceType": "exif", "fileStartTimeComponents": [2024, 0, 1, 0, 0, 0],
          "timestamps": [{"source": "EXIF", "timeComponents": [2024, 6, 1, 12, 0, 0]}]})",
       std::nullopt, 1704067200.0, "sources compare with letter case"},
      {R"({"timestamps": [{"source": "EXIF", "timeComponents": [2024, 6, 1, 12, 0, 0]}]})",
       std::nullopt, std::nullopt, "no preferred source and no file time"},
  };
  for (const auto& c : cases) {
    const auto got = asset_from(c.json).start_time(c.fallback_zone);
    // Presence has to agree before the values are compared, so an unexpected value or a missing
    // one each fails with the case's label.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
    if (got) {
      EXPECT_DOUBLE_EQ(*got, *c.expected) << c.what;
    }
  }
}

TEST(AssetTimeComponents, ForSource) {
  const std::vector<Timestamp> list{
      Timestamp{"SRT", std::nullopt, TimestampComponents::absent(), std::nullopt},
      Timestamp{"EXIF", std::nullopt, TimestampComponents::null(), std::nullopt},
      Timestamp{"GPMF", std::nullopt, TimestampComponents::present({2024, 1, 2, 3, 4, 5, 6}), std::nullopt},
  };
  const TimeComponents file{2020, 0, 1, 0, 0, 0, 0};
  using datasource::Asset;
  // Absent components on a matching timestamp give the file components.
  EXPECT_EQ(Asset::time_components_for_source("SRT", list, file), file);
  // Null components give nothing, not the file time.
  EXPECT_EQ(Asset::time_components_for_source("EXIF", list, file), std::nullopt);
  EXPECT_EQ(Asset::time_components_for_source("GPMF", list, file), (TimeComponents{2024, 1, 2, 3, 4, 5, 6}));
  // A source no timestamp has gives the file components, as does an empty list.
  EXPECT_EQ(Asset::time_components_for_source("IPTC", list, file), file);
  // Without both a source and file components, the result is nothing.
  EXPECT_EQ(Asset::time_components_for_source(std::nullopt, list, std::nullopt), std::nullopt);
  EXPECT_EQ(Asset::time_components_for_source("GPMF", {}, file), file);
}

TEST(AssetKnownTimestamps, OnlyKnownKindsWithComponents) {
  // Only entries whose source spells a known SourceType exactly ("Sundial" and "srt" do not) and
  // whose components are present (not absent, not null) survive, in order, with their zone and
  // details.
  const Asset a = asset_from(R"({"timestamps": [
      {"source": "SRT", "timeComponents": [2024, 0, 1, 0, 0, 0], "timeZone": "UTC", "sourceDetails": "a.srt"},
      {"source": "Sundial", "timeComponents": [2024, 0, 1, 0, 0, 0]},
      {"source": "srt", "timeComponents": [2024, 0, 1, 0, 0, 0]},
      {"timeComponents": [2024, 0, 1, 0, 0, 0]},
      {"source": "EXIF"},
      {"source": "EXIF", "timeComponents": null},
      {"source": "GPMF", "timeComponents": [2024, 0, 2, 0, 0, 0]}]})");
  const auto known = a.known_timestamps();
  ASSERT_EQ(known.size(), 2u);
  EXPECT_EQ(known[0].source, datasource::SourceType::SRT);
  EXPECT_EQ(known[0].time_zone, "UTC");
  EXPECT_EQ(known[0].source_details, "a.srt");
  EXPECT_EQ(known[1].source, datasource::SourceType::GPMF);
  EXPECT_EQ(known[1].time_components.date, 2u);
}

TEST(AssetHasAudio, KindOrTrack) {
  // Audio is either the asset kind "Audio" or any media track whose "@type" is "Audio". Both
  // compare with letter case, and an asset with neither has no audio.
  EXPECT_TRUE(asset_from(R"({"kind": "Audio"})").has_audio());
  EXPECT_TRUE(asset_from(R"({"kind": "Video", "mediaInfo": {"tracks": [{"@type": "Video"}, {"@type": "Audio"}]}})").has_audio());
  EXPECT_FALSE(asset_from(R"({"kind": "audio"})").has_audio());
  EXPECT_FALSE(asset_from(R"({"kind": "Video", "mediaInfo": {"tracks": [{"@type": "audio"}]}})").has_audio());
  EXPECT_FALSE(asset_from("{}").has_audio());
}

TEST(AssetFiles, ExistingCandidateAndLocated) {
  test_support::TempFolder tmp;
  const fs::path doc = tmp.path() / "doc";
  const auto in_folder = tmp.write("doc/media/GX010001.MP4");
  const auto elsewhere = tmp.write("moved/GX010001.MP4");
  const std::string missing = (tmp.path() / "gone" / "GX010001.MP4").string();
  // An empty relink map, so locating relies on the files alone.
  const RelinkMap none;

  // A missing stored path falls back to the relative components.
  Asset a;
  a.path = missing;
  a.relative_path_components = {"media", "GX010001.MP4"};
  // The stored path is missing, so the document folder joined with the relative components is
  // used, because that file exists.
  EXPECT_EQ(a.existing_file_path(doc), in_folder);
  // The candidate is the stored path even though it does not exist.
  EXPECT_EQ(a.candidate_file_path(doc), fs::path(missing));
  EXPECT_EQ(a.locate_file(doc, none), in_folder);

  // Neither exists: only a remap of the candidate finds it, and only when its target exists.
  a.relative_path_components = {"media", "OTHER.MP4"};
  EXPECT_FALSE(a.existing_file_path(doc));
  EXPECT_FALSE(a.locate_file(doc, none));
  RelinkMap remap;
  remap.add_file_remap(missing, elsewhere.string());
  // Only the candidate path is looked up in the remap, and its target exists.
  EXPECT_EQ(a.locate_file(doc, remap), elsewhere);

  // An empty path counts as no path; the name is tried only for the candidate.
  Asset named;
  named.path = "";
  named.name = "clip.mov";
  // An empty stored path is treated as none, so the candidate falls to the document folder joined
  // with the name.
  EXPECT_EQ(named.candidate_file_path(doc), doc / "clip.mov");
  tmp.write("doc/clip.mov");
  EXPECT_FALSE(named.existing_file_path(doc));
  // A file at the candidate path is still not found, because neither existing_file_path nor
  // locate_file tries the name.
  EXPECT_FALSE(named.locate_file(doc, none));  // the candidate alone is never returned
  // No path, components or name: there is no candidate.
  EXPECT_FALSE(Asset{}.candidate_file_path(doc));

  // A stored path that exists is returned as stored; a link to a file counts, a dangling one
  // does not.
  Asset linked;
  fs::create_symlink(elsewhere, tmp.path() / "link.MP4");
  linked.path = (tmp.path() / "link.MP4").string();
  // The link is returned as stored, not resolved to its target.
  EXPECT_EQ(linked.existing_file_path(doc), tmp.path() / "link.MP4");
  fs::create_symlink(tmp.path() / "nothing", tmp.path() / "dangling.MP4");
  linked.path = (tmp.path() / "dangling.MP4").string();
  // A link whose target is missing does not count as existing.
  EXPECT_FALSE(linked.existing_file_path(doc));

  // A folder exists too.
  Asset folder;
  folder.relative_path_components = {"media"};
  // Existence is all that is checked, so a folder matches too.
  EXPECT_EQ(folder.existing_file_path(doc), doc / "media");
}

TEST(AssetFiles, WindowsPathsFoundThroughFolderRemaps) {
  test_support::TempFolder tmp;
  const auto found = tmp.write("Races/GX010001.MP4");
  Asset a = asset_from(R"({"path": "C:\\Races\\GX010001.MP4", "name": "GX010001.MP4"})");
  RelinkMap map;
  // A folder remap replaces a matching leading part of a Windows path, and the rest of the path is
  // joined under the new folder.
  map.dirs.push_back({"C:\\Races", (tmp.path() / "Races").string()});
  EXPECT_EQ(a.locate_file(tmp.path(), map), found);
  RelinkMap by_file;
  // The file remap key uses forward slashes, yet it matches the stored backslash path.
  by_file.add_file_remap("C:/Races/GX010001.MP4", found.string());
  EXPECT_EQ(a.locate_file(tmp.path(), by_file), found);
  Asset unc = asset_from(R"({"path": "\\\\nas\\share\\day1\\GX010001.MP4"})");
  RelinkMap share;
  // A network share prefix with a double leading backslash remaps the same way.
  share.dirs.push_back({"\\\\nas\\share\\day1", (tmp.path() / "Races").string()});
  EXPECT_EQ(unc.locate_file(tmp.path(), share), found);
}

}  // namespace
