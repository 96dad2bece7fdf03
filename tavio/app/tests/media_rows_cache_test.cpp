#include "tavio/app/core/media_rows_cache.h"

#include <gtest/gtest.h>

#include "present/tests/support/counting_file_system.h"

namespace tavio {
namespace {

using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;
using present::MediaSort;
using present::MediaSortKey;

const Instant kStart = Instant{} + 100s;

datasource::Asset clip(const std::string& name, std::uint32_t minute, double duration) {
  datasource::Asset asset;
  asset.key = "k_" + name;
  asset.name = name;
  asset.kind = "Video";
  asset.path = "/media/" + name;
  asset.file_start_time_components = base::TimeComponents{2024, 5, 1, 10, minute, 0, 0};
  asset.duration_seconds = duration;
  return asset;
}

datasource::LoadedDocument race() {
  datasource::LoadedDocument loaded;
  loaded.folder = "/races";
  loaded.document.event_timezone = "Europe/Berlin";
  datasource::MediaGroup group;
  group.key = "cam";
  group.name = "Camera";
  // b and c start together: their order is the document's for every key that ties them.
  group.assets = {clip("c.mp4", 5, 60), clip("a.mp4", 9, 30), clip("b.mp4", 5, 60)};
  loaded.document.media_groups = {group};
  return loaded;
}

class MediaRowsCacheTest : public ::testing::Test {
 protected:
  // The rows built afresh from the document and the disk, in display order.
  std::vector<MediaTableRow> fresh(const MediaSort& sort) const {
    const datasource::Document& content = document_.document;
    const std::vector<MediaTableRow> built = build_media_table_rows(
        content.media_groups[source_.group], document_.folder, source_.relinks, content.event_timezone, disk_);
    std::vector<MediaTableRow> shown;
    for (const std::size_t i : present::sorted_row_order(collect_media_rows(built), sort)) shown.push_back(built[i]);
    return shown;
  }

  // The cache's rows, which must be the fresh ones, and how often that asked the disk.
  std::shared_ptr<const MediaShownRows> rows(const MediaSort& sort, Instant now) {
    const std::size_t asked_before = disk_.asked;
    std::shared_ptr<const MediaShownRows> shown = cache_.rows(document_, source_, sort, now);
    asked_ = disk_.asked - asked_before;
    const std::vector<MediaTableRow> expected = fresh(sort);
    EXPECT_EQ(shown->rows, expected);
    std::vector<MediaFileReference> files;
    for (const MediaTableRow& row : expected) files.push_back(row.file);
    EXPECT_EQ(shown->files, files);
    EXPECT_EQ(shown->span, present::media_rows_time_span(collect_media_rows(expected)));
    return shown;
  }

  bool missing(const MediaShownRows& shown, const std::string& name) const {
    for (const MediaTableRow& row : shown.rows) {
      if (row.row.name == name) return row.row.missing.has_value();
    }
    ADD_FAILURE() << name;
    return false;
  }

  present::testing::CountingFileSystem disk_;
  MediaRowsCache cache_{disk_};
  datasource::LoadedDocument document_ = race();
  MediaRowsSource source_{1, 1, 0, {}};
  std::size_t asked_ = 0;
};

TEST_F(MediaRowsCacheTest, RowsAreBuiltAgainExactlyWhenWhatTheyComeFromChanged) {
  disk_.files = {"/media/a.mp4", "/media/b.mp4"};
  const MediaSort by_time{MediaSortKey::FileTime, true};
  const auto first = rows(by_time, kStart);
  EXPECT_EQ(asked_, 3u);
  EXPECT_TRUE(missing(*first, "c.mp4"));

  // Nothing changed: the same rows, without asking the disk.
  EXPECT_EQ(rows(by_time, kStart + 16ms), first);
  EXPECT_EQ(asked_, 0u);

  // Another order: the kept rows sorted again, ties still in document order.
  const MediaSort by_duration{MediaSortKey::Duration, true};
  EXPECT_NE(rows(by_duration, kStart + 32ms), first);
  EXPECT_EQ(asked_, 0u);
  EXPECT_EQ(rows(by_time, kStart + 48ms)->rows, first->rows);

  // An edit of the document (edit access granted once more).
  document_.document.media_groups[0].assets[1].time_offset_seconds = 600;
  document_.document.media_groups[0].assets.pop_back();
  ++source_.document_grants;
  EXPECT_EQ(rows(by_time, kStart + 64ms)->rows.size(), 2u);
  EXPECT_EQ(asked_, 0u);

  // A relink answer puts the missing c.mp4 where a file is.
  disk_.files.insert("/found/c.mp4");
  source_.relinks.files.push_back({"/media/c.mp4", "/found/c.mp4"});
  EXPECT_FALSE(missing(*rows(by_time, kStart + 80ms), "c.mp4"));

  // Another group.
  document_.document.media_groups.push_back(document_.document.media_groups[0]);
  document_.document.media_groups[1].key = "other";
  ++source_.document_grants;
  source_.group = 1;
  EXPECT_EQ(rows(by_time, kStart + 96ms)->files.front().group.key, "other");
}

TEST_F(MediaRowsCacheTest, FilesThatAppearOrGoShowOnceTheDiskIsAskedAgain) {
  disk_.files = {"/media/a.mp4"};
  const MediaSort by_name{MediaSortKey::SourceFile, true};
  const auto first = rows(by_name, kStart);
  EXPECT_TRUE(missing(*first, "b.mp4"));

  disk_.files.insert("/media/b.mp4");
  const std::size_t asked_before = disk_.asked;
  EXPECT_EQ(cache_.rows(document_, source_, by_name, kStart + 500ms), first);
  EXPECT_EQ(disk_.asked, asked_before);
  EXPECT_FALSE(missing(*rows(by_name, kStart + 1s), "b.mp4"));
  EXPECT_EQ(asked_, 3u);

  // The document loaded anew looks at the disk at once.
  disk_.files.erase("/media/a.mp4");
  source_ = MediaRowsSource{2, 1, 0, {}};
  EXPECT_TRUE(missing(*rows(by_name, kStart + 1100ms), "a.mp4"));
  EXPECT_EQ(asked_, 3u);
}

}  // namespace
}  // namespace tavio
