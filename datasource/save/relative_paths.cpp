/*
 * Splits path text into a drive or share prefix, a rooted flag and folded names, and compares two
 * such splits to list the names leading from a folder to a file. Both "/" and "\" separate on
 * every system. anchored_path and relative_path_between apply this to filesystem paths.
 */
#include "datasource/save/relative_paths.h"

#include "base/ascii_text.h"

namespace datasource {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "\\server\share" at the start of the text: its length, or 0.
size_t share_prefix_length(std::string_view path) {
  // Needs two backslashes and then a non-separator. For example "\\srv\pub\a" gives 9, the length
  // of "\\srv\pub", while "\\srv" and "\\srv\\x" give 0.
  if (path.size() < 3 || path[0] != '\\' || path[1] != '\\' || is_separator(path[2])) return 0;
  size_t end = 2;
  while (end < path.size() && !is_separator(path[end])) ++end;  // server
  if (end >= path.size() || end + 1 >= path.size() || is_separator(path[end + 1])) return 0;
  ++end;
  while (end < path.size() && !is_separator(path[end])) ++end;  // share
  return end;
}

}  // namespace

PathComponents path_components(std::string_view path) {
  PathComponents out;
  if (size_t share = share_prefix_length(path); share != 0) {
    out.prefix = std::string(path.substr(0, share));
    path.remove_prefix(share);
    out.rooted = true;
  } else if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
    out.prefix = std::string(path.substr(0, 2));
    path.remove_prefix(2);
  }
  if (!path.empty() && is_separator(path[0])) out.rooted = true;
  size_t climbed = 0;  // leading ".." kept at the start of a relative path
  size_t k = 0;
  while (k < path.size()) {
    while (k < path.size() && is_separator(path[k])) ++k;
    size_t end = k;
    while (end < path.size() && !is_separator(path[end])) ++end;
    std::string_view name = path.substr(k, end - k);
    k = end;
    if (name.empty() || name == ".") continue;
    // "../a/../b" gives ["..", "b"]: the first ".." is kept and counted in climbed, so the second
    // pops only "a" and never a kept "..".
    if (name == "..") {
      if (out.names.size() > climbed) {
        out.names.pop_back();
      } else if (!out.rooted) {
        out.names.emplace_back("..");
        ++climbed;
      }
      continue;
    }
    out.names.emplace_back(name);
  }
  return out;
}

bool same_path_text(std::string_view a, std::string_view b, bool ignore_case) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (ignore_case ? base::ascii_lower(a[k]) != base::ascii_lower(b[k]) : a[k] != b[k]) return false;
  }
  return true;
}

std::vector<std::string> relative_components(const PathComponents& from, const PathComponents& to,
                                             bool ignore_case) {
  const bool same_prefix = (!from.prefix && !to.prefix) ||
                           (from.prefix && to.prefix && same_path_text(*from.prefix, *to.prefix, ignore_case));
  std::vector<std::string> out;
  // From ["races","day1"] to ["races","clips","c.mp4"] one name is shared, which gives
  // ["..","clips","c.mp4"].
  if (same_prefix && from.rooted == to.rooted) {
    size_t shared = 0;
    while (shared < from.names.size() && shared < to.names.size() &&
           same_path_text(from.names[shared], to.names[shared], ignore_case)) {
      ++shared;
    }
    out.assign(from.names.size() - shared, "..");
    out.insert(out.end(), to.names.begin() + static_cast<std::ptrdiff_t>(shared), to.names.end());
    if (out.empty()) out.emplace_back();
    return out;
  }
  // With no shared base the file is given in full: its prefix, or an empty first name for its
  // root, then all its names.
  if (to.prefix) {
    out.push_back(*to.prefix);
  } else if (to.rooted) {
    out.emplace_back();
  }
  out.insert(out.end(), to.names.begin(), to.names.end());
  return out;
}

std::filesystem::path anchored_path(const std::filesystem::path& path, const std::filesystem::path& base) {
  const PathComponents components = path_components(path.native());
  // A path with a drive, share or root comes back unchanged, and so does any path when the base is
  // empty.
  if (components.prefix || components.rooted || base.empty()) return path;
  return base / path;
}

std::vector<std::string> relative_path_between(const std::filesystem::path& folder, const std::filesystem::path& file) {
  // Passing false compares names by their exact bytes, so folders that differ only in letter case
  // count as different.
  return relative_components(path_components(folder.native()), path_components(file.native()), false);
}

}  // namespace datasource
