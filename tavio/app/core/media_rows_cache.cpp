/*
 * `rows()` runs three guarded stages in order. It forgets the disk answers when the model serial
 * changes, rebuilds the rows when the disk or the source changed, and re-sorts when the sort
 * differs. It then returns the shared snapshot, so a pass where nothing changed costs only the
 * existence refresh.
 */
#include "tavio/app/core/media_rows_cache.h"

namespace tavio {

std::shared_ptr<const MediaShownRows> MediaRowsCache::rows(const datasource::LoadedDocument& document,
                                                           const MediaRowsSource& source,
                                                           const present::MediaSort& sort,
                                                           std::chrono::steady_clock::time_point now) {
  // A document loaded anew (a reload after a relink answer, say) looks at the disk afresh.
  if (source_ && source_->model_serial != source.model_serial) files_.forget_all();
  const bool disk_changed = files_.refresh(now);
  if (disk_changed || source_ != source) {
    const datasource::Document& content = document.document;
    // `.at` throws std::out_of_range when `source.group` is past the document's groups.
    built_ = build_media_table_rows(content.media_groups.at(source.group), document.folder, source.relinks,
                                    content.event_timezone, files_);
    files_.forget_unasked();
    plain_ = collect_media_rows(built_);
    source_ = source;
    // Resetting sorted_by_ forces the re-sort below, since shown_ still holds rows from the
    // previous build.
    sorted_by_.reset();
  }
  if (sorted_by_ != sort) {
    // A new snapshot is made instead of editing the old one, so a pointer handed out earlier keeps
    // its rows unchanged.
    auto shown = std::make_shared<MediaShownRows>();
    shown->span = present::media_rows_time_span(plain_);
    for (const std::size_t i : present::sorted_row_order(plain_, sort)) {
      shown->rows.push_back(built_[i]);
      shown->files.push_back(built_[i].file);
    }
    shown_ = std::move(shown);
    sorted_by_ = sort;
  }
  return shown_;
}

}  // namespace tavio
