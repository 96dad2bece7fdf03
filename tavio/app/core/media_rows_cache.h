#pragma once
// The shown group's rows as a media window keeps them between passes. Building the rows of a
// large group reads every file's times and asks the disk about every file, far more than a
// frame allows; yet the rows depend only on the document, the group, the relink answers and
// which files exist. So they are built again exactly when one of those changed (the disk's
// answers as the existence cache keeps them) and sorted again when only the order changed:
// every pass shows what building them afresh would show, with the disk as the cache last saw
// it (a few seconds at most; a document loaded anew looks at the disk afresh).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "datasource/loading/loaded_document.h"
#include "datasource/relink/relink_map.h"
#include "present/media_window/file_existence_cache.h"
#include "present/media_window/media_row.h"
#include "present/media_window/media_table_model.h"
#include "tavio/app/core/media_table_rows.h"

namespace tavio {

// The shown group's rows in display order, their file references and the group's time span.
struct MediaShownRows {
  std::vector<MediaTableRow> rows;
  std::vector<MediaFileReference> files;
  std::optional<present::MediaTimeSpan> span;
};

// What a group's rows are built from, besides the disk: one state of one document (its
// model's serial, and the count of edit grants, which moves with every edit of a document),
// the group's position and the relink answers.
struct MediaRowsSource {
  std::uint64_t model_serial = 0;
  std::uint64_t document_grants = 0;
  std::size_t group = 0;
  datasource::RelinkMap relinks;

  bool operator==(const MediaRowsSource&) const = default;
};

class MediaRowsCache {
 public:
  explicit MediaRowsCache(const datasource::FileSystem& disk = datasource::local_file_system()) : files_(disk) {}

  // The rows of `source.group` of `document` in `sort`'s order, as of `now`.
  std::shared_ptr<const MediaShownRows> rows(const datasource::LoadedDocument& document,
                                             const MediaRowsSource& source, const present::MediaSort& sort,
                                             std::chrono::steady_clock::time_point now);

 private:
  present::FileExistenceCache files_;
  std::optional<MediaRowsSource> source_;
  std::vector<MediaTableRow> built_;  // in the group's order
  std::vector<present::MediaRow> plain_;
  std::optional<present::MediaSort> sorted_by_;
  std::shared_ptr<const MediaShownRows> shown_;
};

}  // namespace tavio
