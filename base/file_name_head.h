#pragma once
// Names made from another file's name with parts of their own added, such as the temporary a
// file is written under before it takes its final name: the borrowed name gives way, so that
// any name the file system accepts still leaves room for the added parts.

#include <cstddef>
#include <string_view>

namespace base {

// The most bytes a file system takes for one file name.
inline constexpr std::size_t kFileNameMaxBytes = 255;

// As much of `name` as fits in one file name beside `added_bytes` bytes of other parts: all of
// it when it fits, else its head cut before the first character that does not fit whole (a
// byte that is no valid UTF-8 counts as a character of its own).
std::string_view file_name_head(std::string_view name, std::size_t added_bytes);

}  // namespace base
