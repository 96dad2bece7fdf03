#pragma once
// Watching one folder for changes: a thread ("orvan-docwatch") waits on an inotify descriptor
// and reports every change in the folder as one empty event. What changed, and in which file,
// is never looked at; the receiver decides by looking at the file it cares about. The folder is
// not watched recursively.

#include <filesystem>
#include <memory>
#include <thread>

#include "base/channel.h"

namespace tavio::platform {

// One report of the watch thread: something in the folder changed.
struct FolderChanged {};

// The folder that holds `file`: its parent, or "." when the path has no folder part.
std::filesystem::path folder_of(const std::filesystem::path& file);

class FolderWatch;

// Starts the thread on the folder that holds `document` and returns once the folder is
// watched; none when the folder cannot be watched (missing, no permission, out of inotify
// instances or watches) or the thread cannot be started.
std::unique_ptr<FolderWatch> watch_document_folder(const std::filesystem::path& document);

class FolderWatch {
 public:
  // Stops the thread at once and waits for it to end.
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  // One message per batch of changes; closed once the thread has ended on its own.
  base::Receiver<FolderChanged>& events() { return events_; }

 private:
  friend std::unique_ptr<FolderWatch> watch_document_folder(const std::filesystem::path& document);
  FolderWatch(int changes_fd, int stop_fd, std::thread thread, base::Receiver<FolderChanged> events);

  int changes_fd_;
  int stop_fd_;
  std::thread thread_;
  base::Receiver<FolderChanged> events_;
};

enum class PendingChanges { None, Some, Failed };

// Reads everything a non-blocking inotify descriptor holds now, however many reads that takes,
// queue overflows included: Some when anything was read, None when nothing was waiting, Failed
// when reading failed.
PendingChanges take_pending_changes(int changes_fd);

}  // namespace tavio::platform
