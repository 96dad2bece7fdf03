#pragma once
// Opening a document, or reading the open one again: the load runs on a thread of its own and
// answers once on a channel made for it; a later event-loop turn installs the result. A load
// generation makes sure that only the reply of the latest load is ever used.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "base/channel.h"
#include "base/result.h"
#include "datasource/relink/relink_map.h"
#include "present/presentation_model.h"
#include "tavio/app/core/file_stamp.h"

namespace tavio {

class App;

struct LoadReply {
  // The file's stamp taken right before it was read; none when it could not be opened.
  std::optional<FileStamp> stamp;
  base::Result<std::unique_ptr<present::PresentationModel>> result = base::make_error("no reply");
  // The loader's relink answers, only when its search found moved media files.
  std::optional<datasource::RelinkMap> relinks;
  std::uint64_t generation = 0;
};

struct LoadRequest {
  base::Sender<LoadReply> reply;
  datasource::RelinkMap relinks;  // a copy; the loader may extend it
  std::filesystem::path path;
  std::uint64_t generation = 0;
};

// The load in flight; starting another replaces it (the older reply then reaches nobody).
struct PendingLoad {
  base::Receiver<LoadReply> reply;
  std::filesystem::path path;
  bool reload = false;
};

// Starts loading `path`, in place of the open document (reload false: the document is closed
// at once) or as a fresh copy of it (reload true: the open one stays until the new one is
// installed). Does nothing without a document window.
void open_document(App& app, std::filesystem::path path, bool reload);

// The loader thread's body: stamps the file, builds its model, searches the relink roots for
// missing media (rebuilding once when it found any) and sends the one reply.
void document_loader_thread(LoadRequest request);

// Whether the caller may go on with something that would lose the open document's edits.
bool confirm_unsaved_changes(App& app, std::string_view question);

}  // namespace tavio
