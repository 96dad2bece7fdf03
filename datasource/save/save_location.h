#pragma once
// The file a save writes. A document reached through a symbolic link is saved into the file the
// link leads to, so that the link stays a link and shows the saved content.

#include <filesystem>

namespace datasource {

// `target` when it is no symbolic link (or cannot be looked at); else the path its links lead
// to, one link after the other, a relative link read from the folder that holds it (joined as
// written: ".." is left to the system, as a folder on the way may itself be a link). A link
// that leads to no file yet gives the path the file would be created at; a chain of links that
// does not end gives `target`.
std::filesystem::path file_behind_links(const std::filesystem::path& target);

}  // namespace datasource
