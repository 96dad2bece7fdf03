#include "datasource/save/save_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include <fmt/format.h>

#include "datasource/loading/loaded_document.h"

namespace fs = std::filesystem;

namespace datasource {
namespace {

// Whether the system follows the link `link_status` describes, lying in `folder`, for this
// user: the rule it applies to every link it is asked to follow (fs.protected_symlinks), kept
// here too because reading a link by hand is not subject to it.
bool followed_by_system(const struct stat& link_status, const fs::path& folder) {
  if (link_status.st_uid == ::geteuid()) return true;
  struct stat holder {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &holder) != 0) return false;
  const bool shared = (holder.st_mode & S_ISVTX) != 0 && (holder.st_mode & S_IWOTH) != 0;
  return !shared || link_status.st_uid == holder.st_uid;
}

}  // namespace

base::Result<fs::path> file_behind_links(const fs::path& target) {
  // As many links as the system itself follows in one path before it gives up.
  constexpr int kMostLinks = 40;
  fs::path path = target;
  for (int followed = 0; followed <= kMostLinks; ++followed) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    if (!followed_by_system(status, document_folder(path))) {
      return base::make_error(fmt::format(
          "{} is a link made by another user in a folder that anyone can write to; it is not followed, so nothing "
          "was written",
          path.string()));
    }
    std::error_code ec;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec || to.empty()) return path;
    path = to.is_absolute() ? to : document_folder(path) / to;
  }
  return target;
}

}  // namespace datasource
