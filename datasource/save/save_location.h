#pragma once
// The file a save writes. A document reached through a symbolic link is saved into the file the
// link leads to, so that the link stays a link and shows the saved content.

#include <filesystem>

#include "base/result.h"

namespace datasource {

// `target` when it is no symbolic link (or cannot be looked at); else the path its links lead
// to, one link after the other, a relative link read from the folder that holds it (joined as
// written: ".." is left to the system, as a folder on the way may itself be a link). A link
// that leads to no file yet gives the path the file would be created at; a chain of links that
// does not end gives `target`.
//
// A link is followed only where the system itself would follow it for this user: a link in a
// sticky folder anyone may write to (such as /tmp), owned neither by this user nor by the
// folder's owner, may have been planted by another user to make a save replace a file of their
// choosing. Such a link is an error naming it.
base::Result<std::filesystem::path> file_behind_links(const std::filesystem::path& target);

}  // namespace datasource
