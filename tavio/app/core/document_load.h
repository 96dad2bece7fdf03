#pragma once
// A document load in flight as the App holds it: what the loader thread is asked, the one
// reply it sends, and the receiving end the turn polls. A load generation makes sure that
// only the reply of the latest load is ever used.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "base/channel.h"
#include "base/result.h"
#include "datasource/relink/relink_map.h"
#include "present/presentation_model.h"
#include "tavio/app/core/file_stamp.h"

namespace tavio {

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

}  // namespace tavio
