#pragma once
// The rows of the media window's table: each media file's row, its file reference (the
// group's and the file's key and name as stored) and its time facts.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datasource/document/media_group.h"
#include "present/media_window/media_row.h"
#include "tavio/app/core/action.h"

namespace tavio {

struct MediaTableRow {
  present::MediaRow row;
  MediaFileReference file;
  present::FileTimeFacts facts;

  bool operator==(const MediaTableRow&) const = default;
};

// One row per asset of the group, in the group's order; `files` tells which paths exist.
std::vector<MediaTableRow> build_media_table_rows(
    const datasource::MediaGroup& group, const std::filesystem::path& document_folder,
    const datasource::RelinkMap& relinks, const std::optional<std::string>& event_zone,
    const datasource::FileSystem& files = datasource::local_file_system());

// The rows' MediaRows in the same order.
std::vector<present::MediaRow> collect_media_rows(const std::vector<MediaTableRow>& rows);

}  // namespace tavio
