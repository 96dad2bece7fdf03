#pragma once
// Writing the relink answers and the paths of the state file.

#include <string_view>

#include "base/json/record.h"
#include "base/result.h"
#include "tavio/state/json_text.h"
#include "datasource/relink/relink_map.h"

namespace tavio::state {

// A path as a JSON string; a path that is not valid UTF-8 fails with
// "path contains invalid UTF-8 characters".
base::Result<JsonValue> write_path_text(std::string_view path);
// A file or folder answer: "from", then "to".
template <class Remap>
base::Result<JsonValue> write_path_remap(const Remap& remap);
base::Result<JsonValue> write_relink_map(const datasource::RelinkMap& map);

datasource::RelinkMap read_relink_map(base::json::TextSource& s);

}  // namespace tavio::state

namespace base::json {

template <>
struct JsonReader<datasource::RelinkMap> {
  static datasource::RelinkMap read(TextSource& s) { return tavio::state::read_relink_map(s); }
};

}  // namespace base::json
