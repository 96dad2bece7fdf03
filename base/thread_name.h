#pragma once
// Thread names as the system's tools show them. Linux keeps at most 15 bytes of a thread's
// name; a longer name is cut before the first character that would not fit whole, so a
// multi-byte UTF-8 character is never split.

#include <string>
#include <string_view>

namespace base {

inline constexpr std::size_t kThreadNameBytes = 15;

// The longest prefix of `name` that fits in kThreadNameBytes and ends on a character boundary.
std::string cut_thread_name(std::string_view name);

// Names the calling thread (cut as above); failures are ignored, a name is only a label.
void name_current_thread(std::string_view name);

}  // namespace base
