/*
 * Splits stored paths on both separator kinds and builds an identity string from the components,
 * which the equality, ordering and prefix tests compare. component_spans drops empty and "."
 * components but keeps "..". stored_path_components adds a root marker counted from the leading
 * separators. The file name and the parent are cut from spans over the original text.
 */
#include "datasource/document/stored_path.h"

#include <system_error>

namespace datasource {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Byte offsets [begin, end) of every component that counts, in order.
struct Span {
  size_t begin, end;
};

std::vector<Span> component_spans(std::string_view path) {
  std::vector<Span> spans;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    const size_t begin = i;
    while (i < path.size() && !is_separator(path[i])) ++i;
    // For "a//./b" this keeps spans for "a" and "b" only.
    if (i > begin && path.substr(begin, i - begin) != ".") spans.push_back({begin, i});
  }
  return spans;
}

}  // namespace

std::vector<std::string> stored_path_components(std::string_view path) {
  std::vector<std::string> out;
  size_t leading = 0;
  while (leading < path.size() && is_separator(path[leading])) ++leading;
  // "\\server\share" leads with two separators and gets "//", and three or more also give "//".
  if (leading == 1) out.emplace_back("/");
  if (leading >= 2) out.emplace_back("//");
  for (const Span& s : component_spans(path)) out.emplace_back(path.substr(s.begin, s.end - s.begin));
  return out;
}

std::string stored_path_identity(std::string_view path) {
  std::vector<std::string> components = stored_path_components(path);
  std::string identity;
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string& c = components[i];
    const bool drive = i == 0 && c.size() == 2 && c[1] == ':' &&
                       ((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z'));
    // Only the first component can be a drive, and only an upper-case letter is changed: "C:\x"
    // and "c:/x" both give "c:". In "/C:" the root marker comes first, so the drive keeps its
    // case.
    if (drive && c[0] <= 'Z') c[0] = static_cast<char>(c[0] - 'A' + 'a');
    // NUL sorts below every other byte, so "a/b" (a\0b) sorts before "a-b" and a path sorts before
    // the paths inside it.
    if (i > 0) identity += '\0';
    identity += c;
  }
  return identity;
}

bool stored_paths_equal(std::string_view a, std::string_view b) {
  return stored_path_identity(a) == stored_path_identity(b);
}

bool stored_path_less(std::string_view a, std::string_view b) {
  return stored_path_identity(a) < stored_path_identity(b);
}

bool stored_path_starts_with(std::string_view path, std::string_view prefix) {
  const std::string lead = stored_path_identity(prefix);
  // A prefix without any component or root marker matches every path. "/" is not empty here,
  // because its identity holds the root marker.
  if (lead.empty()) return true;  // no component to match
  const std::string whole = stored_path_identity(path);
  // The byte after the prefix must be the end or a NUL, so "/a/bc" does not start with "/a/b".
  return whole.size() >= lead.size() && whole.compare(0, lead.size(), lead) == 0 &&
         (whole.size() == lead.size() || whole[lead.size()] == '\0');
}

std::optional<std::string> stored_file_name(std::string_view path) {
  const auto spans = component_spans(path);
  if (spans.empty()) return std::nullopt;
  const std::string_view last = path.substr(spans.back().begin, spans.back().end - spans.back().begin);
  // A path ending in ".." yields none, and "." never appears because component_spans drops it.
  if (last == "..") return std::nullopt;
  return std::string(last);
}

std::optional<std::string> stored_parent(std::string_view path) {
  const auto spans = component_spans(path);
  if (spans.empty()) return std::nullopt;
  // With one component the parent is whatever root stands before it ("/", or "").
  if (spans.size() == 1) return std::string(path.substr(0, spans[0].begin));
  // Cutting at the end of the second-last component drops everything after it: "a/b/" gives "a",
  // and so does "a/./b".
  return std::string(path.substr(0, spans[spans.size() - 2].end));
}

bool path_exists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  // The non-throwing overload is used, so a failed query yields false and does not throw.
  return std::filesystem::exists(path, ec) && !ec;
}

}  // namespace datasource
