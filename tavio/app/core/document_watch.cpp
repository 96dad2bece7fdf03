#include "tavio/app/core/document_watch.h"

#include <utility>

#include "datasource/save/save_location.h"

namespace tavio {

std::optional<DocumentWatch> start_document_watch(const std::filesystem::path& path) {
  // A document reached through a link changes, and is saved, beside the file the link leads to.
  // A link the save would refuse to follow is watched where it lies.
  const auto file = datasource::file_behind_links(path);
  auto folder = platform::watch_document_folder(file.ok() ? *file : path);
  if (!folder) return std::nullopt;
  DocumentWatch watch;
  watch.folder = std::move(folder);
  watch.path = path;
  // Read only now, so that a change between the stamp and the start of the watch is not missed.
  watch.recorded_stamp = file_stamp_of(path);
  return watch;
}

bool take_watch_events(DocumentWatch& watch, platform::Instant now) {
  for (;;) {
    platform::FolderChanged change;
    switch (watch.folder->events().try_recv(change)) {
      case base::RecvStatus::Received:
        if (!watch.first_event) watch.first_event = now;
        watch.last_event = now;
        break;
      case base::RecvStatus::Closed:
        return false;
      default:
        return true;
    }
  }
}

bool burst_settled(const DocumentWatch& watch, platform::Instant now) {
  if (!watch.first_event || !watch.last_event) return false;
  return now - *watch.last_event >= kWatchQuiet || now - *watch.first_event >= kWatchLongest;
}

std::optional<FileStamp> settle_burst(DocumentWatch& watch) {
  watch.first_event.reset();
  watch.last_event.reset();
  const std::optional<FileStamp> stamp = file_stamp_of(watch.path);
  if (!stamp) return std::nullopt;
  if (!watch.recorded_stamp) {
    watch.recorded_stamp = stamp;
    return std::nullopt;
  }
  if (!FileStamp::changed(watch.recorded_stamp, watch.seen_stamp, *stamp)) return std::nullopt;
  watch.seen_stamp = stamp;
  return stamp;
}

void carry_kept_version(DocumentWatch& fresh, const DocumentWatch& old, const FileStamp& kept, platform::Instant now) {
  const std::optional<FileStamp> current = fresh.recorded_stamp;
  fresh.recorded_stamp = old.recorded_stamp;
  fresh.seen_stamp = kept;
  fresh.kept_stamp = kept;
  if (FileStamp::differs(old.recorded_stamp, kept, current)) {
    fresh.first_event = now;
    fresh.last_event = now;
  }
}

void carry_stamps_over_reload(DocumentWatch& fresh, const DocumentWatch& old) {
  fresh.recorded_stamp = old.recorded_stamp;
  fresh.seen_stamp = old.seen_stamp;
  fresh.kept_stamp = old.kept_stamp;
  fresh.adopt_stamp = old.recorded_stamp.has_value();
}

void adopt_loader_stamp(DocumentWatch& watch, const std::optional<FileStamp>& stamp) {
  if (!watch.adopt_stamp) return;
  watch.recorded_stamp = stamp;
  watch.seen_stamp.reset();
  watch.kept_stamp.reset();
  watch.adopt_stamp = false;
}

}  // namespace tavio
