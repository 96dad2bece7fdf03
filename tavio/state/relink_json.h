#pragma once
// Writing the relink answers and the paths of the state file.

#include <string_view>

#include "base/result.h"
#include "tavio/state/json_text.h"
#include "tavio/state/relink_map.h"

namespace tavio::state {

// A path as a JSON string; a path that is not valid UTF-8 fails with
// "path contains invalid UTF-8 characters".
base::Result<JsonValue> write_path_text(std::string_view path);
base::Result<JsonValue> write_path_remap(const PathRemap& remap);
base::Result<JsonValue> write_relink_map(const RelinkMap& map);

}  // namespace tavio::state
