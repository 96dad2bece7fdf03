/*
 * Assembles what one media-window pass shows. The column flags become the visible columns, and the
 * document's groups give the labels and the shown group. The window's rows cache supplies that
 * group's rows. The function writes the shown group's key and name back into the window target, so
 * a window whose group vanished follows the group now shown. It then builds the drop answer from
 * whether a document is open, the shown label and the import owner.
 */
#include "tavio/app/media_window/media_frame_snapshot.h"

#include "base/time/zones.h"
#include "tavio/app/core/app.h"

namespace tavio {

// The six flags go out as format, file time, offset, event time, duration, status, and
// media_columns_from_flags reads them back by index in that same order, so the two must change
// together.
present::OptionalColumnFlags column_flags(const MediaColumns& columns) {
  return {columns.format, columns.file_time, columns.offset, columns.event_time, columns.duration, columns.status};
}

MediaColumns media_columns_from_flags(const present::OptionalColumnFlags& flags) {
  return MediaColumns{flags[0], flags[1], flags[2], flags[3], flags[4], flags[5]};
}

const std::vector<MediaTableRow>& MediaFrameSnapshot::rows() const {
  // A function-local empty vector gives a reference that stays valid when no group is shown, so
  // callers can iterate without checking shown_rows.
  static const std::vector<MediaTableRow> kNone;
  return shown_rows ? shown_rows->rows : kNone;
}

const std::vector<MediaFileReference>& MediaFrameSnapshot::row_files() const {
  static const std::vector<MediaFileReference> kNone;
  return shown_rows ? shown_rows->files : kNone;
}

MediaFrameSnapshot build_media_frame_snapshot(const MediaSnapshotInputs& inputs,
                                              std::optional<MediaWindowTarget>& target, MediaRowsCache& rows) {
  MediaFrameSnapshot snapshot;
  snapshot.visible_columns = present::visible_media_columns(column_flags(inputs.columns));
  snapshot.import_owner = inputs.import_owner;
  snapshot.import = inputs.import;
  snapshot.document_open = inputs.document != nullptr;
  if (!inputs.document) {
    snapshot.title = "No document open";
  } else {
    const datasource::Document& document = inputs.document->document;
    const std::vector<datasource::MediaGroup>& groups = document.media_groups;
    // A zone name the zone database does not know is ignored, and the default "UTC" stays.
    if (document.event_timezone && base::is_known_time_zone(*document.event_timezone)) {
      snapshot.event_zone = *document.event_timezone;
    }
    snapshot.group_labels = media_group_labels(groups);
    snapshot.shown_group = shown_group_position(groups, target);
    if (!snapshot.shown_group) {
      snapshot.title = "No media groups";
    } else {
      const datasource::MediaGroup& group = groups[*snapshot.shown_group];
      snapshot.title = snapshot.group_labels[*snapshot.shown_group];
      snapshot.shown_reference = GroupReference{group.key, group.name};
      // The model serial and grants tell the cache which document state the rows belong to;
      // relinks stay empty when the inputs carry none.
      MediaRowsSource source{inputs.model_serial, inputs.document_grants, *snapshot.shown_group, {}};
      if (inputs.relinks) source.relinks = *inputs.relinks;
      snapshot.shown_rows = rows.rows(*inputs.document, source, inputs.sort, inputs.now);
      snapshot.span = snapshot.shown_rows->span;
    }
  }
  // A window whose group went away shows the first group from now on.
  target = snapshot.shown_reference;
  // Only a real group label reaches the drop answer; the "No document open" and "No media groups"
  // titles never do.
  const std::optional<std::string> label =
      snapshot.shown_group ? std::optional<std::string>(snapshot.title) : std::nullopt;
  snapshot.drop = present::media_drop_answer(snapshot.document_open, label, inputs.import_owner);
  return snapshot;
}

}  // namespace tavio
