#pragma once
// Replacing a file so that it is always either whole old content or whole new content: the
// bytes go to a temporary file in the same folder, are flushed to disk, and the temporary
// file is renamed over the target; the folder is flushed after the rename. A temporary file
// left by a failure is removed.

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
