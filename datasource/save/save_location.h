#pragma once
// The file a save writes. A document reached through a symbolic link is saved into the file the
// link leads to, so that the link stays a link and shows the saved content.

#include <filesystem>

#include "base/result.h"

namespace datasource {

// The path `target` names with every symbolic link on it replaced by what it leads to, folders
// and the file alike, one name after the other as the system walks a path: a relative link is
// read from the folder that holds it, and ".." goes up from the folder a link led to. A path
// without links keeps its names ("." left out; a relative path stays relative). Where a name
// does not exist yet (a file not made yet), the rest is kept as written; links that do not end
// within the system's 40 give `target`.
//
// A link is followed only where the system itself would follow it for this user: a link in a
// sticky folder anyone may write to (such as /tmp), owned neither by this user nor by the
// folder's owner, may have been planted by another user to make a save replace a file of their
// choosing, whether it stands for the file or for a folder on its way. Such a link is an error
// naming it.
base::Result<std::filesystem::path> file_behind_links(const std::filesystem::path& target);

}  // namespace datasource
