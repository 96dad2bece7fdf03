#pragma once
// The folder for temporary files.

#include <filesystem>

namespace base {

// $TMPDIR when it is set and not empty (an empty one counts as unset), else /tmp. Never
// throws and checks nothing: a folder that is missing or not a folder fails where it is used,
// with that use's own error.
std::filesystem::path temp_folder();

}  // namespace base
