#pragma once
// The watch of the open document's file. A thread reports every change in the document's
// folder; the event-loop turn notes when the changes came and, once the folder has been quiet
// for a while, compares the file's stamp with the version the document was read from and the
// version the user last chose to keep. Only a version that is neither leads to a question.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "tavio/app/core/file_stamp.h"
#include "tavio/platform/event_loop.h"
#include "tavio/platform/folder_watch.h"

namespace tavio {

// A burst of changes is looked at once the folder has been quiet this long...
inline constexpr std::chrono::milliseconds kWatchQuiet{750};
// ...or this long after its first change, for a folder that never goes quiet.
inline constexpr std::chrono::seconds kWatchLongest{5};

struct DocumentWatch {
  // The watch thread of the document's folder; dropping it stops the thread.
  std::unique_ptr<platform::FolderWatch> folder;
  std::filesystem::path path;
  // The version the document in memory was read from (or last saved as).
  std::optional<FileStamp> recorded_stamp;
  // The newer version the user was last asked about (whatever the answer): not asked about again.
  std::optional<FileStamp> seen_stamp;
  // The version the user chose to keep with the question's Keep: a save may replace it unasked.
  // A question closed without an answer, or never shown, keeps nothing.
  std::optional<FileStamp> kept_stamp;
  // The first and the latest change not looked at yet.
  std::optional<platform::Instant> first_event;
  std::optional<platform::Instant> last_event;
  // Set when a reload carried the stamps over because it could not stamp the file: the
  // loader's stamp becomes the recorded one when its document is installed.
  bool adopt_stamp = false;
};

// A watch of the folder of `path` (of the file it leads to, when it is a symbolic link), its
// recorded stamp read once the folder is watched; none when the folder cannot be watched.
std::optional<DocumentWatch> start_document_watch(const std::filesystem::path& path);

// Notes the changes reported since the last call as having come at `now`. False when the watch
// thread has ended (the watch no longer sees anything and is to be dropped).
bool take_watch_events(DocumentWatch& watch, platform::Instant now);

// Whether the burst of changes is ready to be looked at.
bool burst_settled(const DocumentWatch& watch, platform::Instant now);

// Looks at the file after a settled burst, which is forgotten: the stamp of a version the user
// is to be asked about (it becomes the seen stamp), or none when there is nothing to ask (the
// file cannot be read now, it is a version already known, or the watch had no recorded stamp
// and takes this one).
std::optional<FileStamp> settle_burst(DocumentWatch& watch);

// The watch that replaces `old` after the user kept the version `kept`: it goes on comparing
// with the version in memory, no longer asks about `kept` and lets a save replace it; when the
// file changed yet again while the question was open, a burst starts at `now` so that the
// newest version is looked at after the quiet time.
void carry_kept_version(DocumentWatch& fresh, const DocumentWatch& old, const FileStamp& kept, platform::Instant now);

// What a reload's watch takes over from the watch before it when it could not stamp the file:
// its stamps, waiting for the loader's stamp when there was a recorded one.
void carry_stamps_over_reload(DocumentWatch& fresh, const DocumentWatch& old);

// The document's stamp read by its loader becomes the recorded one of a watch waiting for it.
void adopt_loader_stamp(DocumentWatch& watch, const std::optional<FileStamp>& stamp);

}  // namespace tavio
