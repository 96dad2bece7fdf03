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
    if (i > begin && path.substr(begin, i - begin) != ".") spans.push_back({begin, i});
  }
  return spans;
}

}  // namespace

std::vector<std::string> stored_path_components(std::string_view path) {
  std::vector<std::string> out;
  size_t leading = 0;
  while (leading < path.size() && is_separator(path[leading])) ++leading;
  if (leading == 1) out.emplace_back("/");
  if (leading >= 2) out.emplace_back("//");
  for (const Span& s : component_spans(path)) out.emplace_back(path.substr(s.begin, s.end - s.begin));
  return out;
}

bool stored_paths_equal(std::string_view a, std::string_view b) {
  return stored_path_components(a) == stored_path_components(b);
}

std::optional<std::string> stored_file_name(std::string_view path) {
  const auto spans = component_spans(path);
  if (spans.empty()) return std::nullopt;
  const std::string_view last = path.substr(spans.back().begin, spans.back().end - spans.back().begin);
  if (last == "..") return std::nullopt;
  return std::string(last);
}

std::optional<std::string> stored_parent(std::string_view path) {
  const auto spans = component_spans(path);
  if (spans.empty()) return std::nullopt;
  // With one component the parent is whatever root stands before it ("/", or "").
  if (spans.size() == 1) return std::string(path.substr(0, spans[0].begin));
  return std::string(path.substr(0, spans[spans.size() - 2].end));
}

bool path_exists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !ec;
}

}  // namespace datasource
