#pragma once
// Replacing a file so that it is always either whole old content or whole new content: the
// bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the target; the folder is flushed after the rename. A temporary file
// left by a failure is removed. The temporary file is created afresh, never through a link,
// and only its owner may read it (0600), so the target ends the same.

#include <filesystem>
#include <optional>
#include <string_view>

namespace tavio::state {

struct ReplaceFailure {
  enum class Step { Write, Rename } step;
  int error;  // errno
};

std::optional<ReplaceFailure> replace_file(const std::filesystem::path& file, const std::filesystem::path& temp,
                                           std::string_view bytes);

}  // namespace tavio::state
