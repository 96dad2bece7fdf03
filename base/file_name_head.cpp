#include "base/file_name_head.h"

#include "base/utf8.h"

namespace base {

std::string_view file_name_head(std::string_view name, std::size_t added_bytes) {
  const std::size_t room = added_bytes < kFileNameMaxBytes ? kFileNameMaxBytes - added_bytes : 0;
  if (name.size() <= room) return name;
  // A character the cut would split starts at most three bytes before it.
  std::size_t cut = room;
  for (std::size_t back = 1; back <= 3 && back <= room; ++back) {
    const std::size_t at = room - back;
    const std::size_t length = utf8_valid_length(name, at);
    if (length > back) cut = at;
    if (length != 0) break;
  }
  return name.substr(0, cut);
}

}  // namespace base
