#pragma once
// Recording what the user picked for one missing media file: picked folders become search
// roots, the first picked file answers for the missing file's folder (and for the file itself
// when its name changed), and the folders of further picked files become search roots.

#include <filesystem>
#include <string>
#include <vector>

#include "datasource/import/file_system.h"
#include "datasource/relink/relink_map.h"

namespace datasource {

void record_picked_paths(RelinkMap& relinks, const std::string& missing,
                         const std::vector<std::filesystem::path>& picked, const FileSystem& files = local_file_system());

}  // namespace datasource
