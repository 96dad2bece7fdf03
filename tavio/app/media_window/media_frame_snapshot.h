#pragma once
// What one pass of a media window shows, built from the document at the start of the pass:
// the groups, the shown group with its rows in display order, the visible columns, the
// import's progress and the answer to dropped files. Nothing of it outlives the pass but the
// rows, which the window keeps while they stay what the document and the disk give.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datasource/loading/loaded_document.h"
#include "present/media_window/media_row.h"
#include "present/media_window/media_table_model.h"
#include "present/media_window/media_window_texts.h"
#include "tavio/app/commands/edit_gate.h"
#include "tavio/app/core/media_rows_cache.h"
#include "tavio/app/core/media_table_rows.h"
#include "tavio/app/core/media_targets.h"
#include "tavio/state/app_state.h"

namespace tavio {

class App;

struct MediaFrameSnapshot {
  bool document_open = false;
  // The document's event zone when the zone database knows it, else "UTC".
  std::string event_zone = "UTC";
  std::vector<std::string> group_labels;
  std::optional<std::size_t> shown_group;
  std::optional<GroupReference> shown_reference;
  // The shown group's label; "No document open" or "No media groups" without one.
  std::string title;
  // The shown group's rows in display order; none without a shown group.
  std::shared_ptr<const MediaShownRows> shown_rows;
  std::optional<present::MediaTimeSpan> span;
  std::vector<std::uint8_t> visible_columns;
  present::ImportOwner import_owner = present::ImportOwner::None;
  present::ImportProgressView import;
  present::DropAnswer drop;

  const std::vector<MediaTableRow>& rows() const;
  // The rows' references, in display order.
  const std::vector<MediaFileReference>& row_files() const;
};

// The optional columns' flags in their fixed order.
present::OptionalColumnFlags column_flags(const MediaColumns& columns);
MediaColumns media_columns_from_flags(const present::OptionalColumnFlags& flags);

// Builds the snapshot for a window with that target, sorted as asked, and the target the
// window keeps afterwards (the shown group's key and name; none when it shows none).
struct MediaSnapshotInputs {
  const datasource::LoadedDocument* document = nullptr;
  // Which state of that document it is: its model's serial and `present::document_edit_grants`.
  std::uint64_t model_serial = 0;
  std::uint64_t document_grants = 0;
  const datasource::RelinkMap* relinks = nullptr;
  MediaColumns columns;
  present::MediaSort sort;
  present::ImportOwner import_owner = present::ImportOwner::None;
  present::ImportProgressView import;
  std::chrono::steady_clock::time_point now;
};
// The rows come from the window's cache of them.
MediaFrameSnapshot build_media_frame_snapshot(const MediaSnapshotInputs& inputs,
                                              std::optional<MediaWindowTarget>& target, MediaRowsCache& rows);

}  // namespace tavio
