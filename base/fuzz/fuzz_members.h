#pragma once
// Splits a fuzz input into named parts, each "\n@@ name\n" followed by its bytes (what comes
// before the first is ignored), so that one input can carry several files or archive members
// and mutations reach their contents.

#include <string_view>
#include <utility>
#include <vector>

namespace fuzzing {

inline std::vector<std::pair<std::string_view, std::string_view>> split_members(std::string_view text) {
  constexpr std::string_view kMark = "\n@@ ";
  std::vector<std::pair<std::string_view, std::string_view>> out;
  size_t at = text.find(kMark);
  while (at != std::string_view::npos) {
    const size_t name_start = at + kMark.size();
    const size_t name_end = text.find('\n', name_start);
    if (name_end == std::string_view::npos) break;
    const size_t next = text.find(kMark, name_end);
    const size_t body_size = next == std::string_view::npos ? std::string_view::npos : next - name_end - 1;
    out.emplace_back(text.substr(name_start, name_end - name_start), text.substr(name_end + 1, body_size));
    at = next;
  }
  return out;
}

}  // namespace fuzzing
