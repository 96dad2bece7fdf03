#include "datasource/save/save_location.h"

#include <sys/stat.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include <fmt/format.h>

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

// The names of a path after its root, in order; "." and empty names left out.
void push_names(const fs::path& path, std::vector<fs::path>& names) {
  std::vector<fs::path> in_order;
  for (const fs::path& name : path.relative_path()) {
    if (!name.empty() && name != ".") in_order.push_back(name);
  }
  // `names` is taken from its back: the path's first name goes last.
  names.insert(names.end(), in_order.rbegin(), in_order.rend());
}

}  // namespace

base::Result<fs::path> file_behind_links(const fs::path& target) {
  // As many links as the system itself follows in one path before it gives up.
  constexpr int kMostLinks = 40;
  if (target.empty()) return target;
  // `resolved` holds no link: each name is added once it was found not to be one, or once the
  // link it is was replaced by what it leads to. The names still to walk are on `left`.
  fs::path resolved = target.root_path();
  std::vector<fs::path> left;
  push_names(target, left);
  int followed = 0;
  while (!left.empty()) {
    const fs::path name = std::move(left.back());
    left.pop_back();
    if (name == "..") {
      // The folder above one that is no link is the one its path names.
      if (resolved.has_filename() && resolved.filename() != "..") {
        resolved = resolved.parent_path();
      } else if (!resolved.has_root_directory()) {
        resolved /= name;  // above the working folder: left to the system
      }
      continue;
    }
    const fs::path path = resolved / name;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      // Nothing more to follow (a file not made yet): the rest as written.
      resolved = path;
      while (!left.empty()) {
        resolved /= left.back();
        left.pop_back();
      }
      break;
    }
    if (!S_ISLNK(status.st_mode)) {
      resolved = path;
      continue;
    }
    if (!followed_by_system(status, resolved)) {
      return base::make_error(fmt::format(
          "{} is a link made by another user in a folder that anyone can write to; it is not followed, so nothing "
          "was written",
          path.string()));
    }
    if (++followed > kMostLinks) return target;
    std::error_code ec;
    const fs::path to = fs::read_symlink(path, ec);
    if (ec || to.empty()) return target;
    // A relative link is read from the folder that holds it, which `resolved` still names.
    if (to.is_absolute()) resolved = to.root_path();
    push_names(to, left);
  }
  return resolved.empty() ? fs::path(".") : resolved;
}

}  // namespace datasource
