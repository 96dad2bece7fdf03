/*
 * Turns one media group into the media window's table rows, and reads the plain rows back out of
 * them. build_media_table_rows walks the group's assets once and asks the present layer for each
 * asset's shown row. It then takes that row's time facts and tags the row with the group's and the
 * asset's key and name. collect_media_rows drops everything but the shown rows, keeping their
 * order.
 */
#include "tavio/app/core/media_table_rows.h"

namespace tavio {

std::vector<MediaTableRow> build_media_table_rows(const datasource::MediaGroup& group,
                                                  const std::filesystem::path& document_folder,
                                                  const datasource::RelinkMap& relinks,
                                                  const std::optional<std::string>& event_zone,
                                                  const datasource::FileSystem& files) {
  std::vector<MediaTableRow> rows;
  rows.reserve(group.assets.size());
  for (const datasource::Asset& asset : group.assets) {
    MediaTableRow row;
    row.row = present::media_row_from_asset(asset, document_folder, relinks, event_zone, files);
    // file_time_facts reads the row built just above, so this step must come after
    // media_row_from_asset.
    row.facts = present::file_time_facts(asset, row.row);
    row.file = MediaFileReference{{group.key, group.name}, asset.key, asset.name};
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<present::MediaRow> collect_media_rows(const std::vector<MediaTableRow>& rows) {
  std::vector<present::MediaRow> out;
  out.reserve(rows.size());
  for (const MediaTableRow& row : rows) out.push_back(row.row);
  return out;
}

}  // namespace tavio
