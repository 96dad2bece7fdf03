#include "tavio/state/relink_json.h"

#include <utility>

namespace tavio::state {

base::Result<JsonValue> write_path_text(std::string_view path) {
  if (!is_valid_utf8(path)) return base::make_error("path contains invalid UTF-8 characters");
  return JsonValue(path);
}

base::Result<JsonValue> write_path_remap(const PathRemap& remap) {
  auto from = write_path_text(remap.from);
  if (!from.ok()) return std::move(from).take_error();
  auto to = write_path_text(remap.to);
  if (!to.ok()) return std::move(to).take_error();
  JsonObject o;
  put(o, "from", std::move(*from));
  put(o, "to", std::move(*to));
  return JsonValue(std::move(o));
}

base::Result<JsonValue> write_relink_map(const RelinkMap& map) {
  auto remaps = [](const std::vector<PathRemap>& list) -> base::Result<JsonValue> {
    JsonArray out;
    for (const auto& r : list) {
      auto v = write_path_remap(r);
      if (!v.ok()) return std::move(v).take_error();
      out.push_back(std::move(*v));
    }
    return JsonValue(std::move(out));
  };
  auto dirs = remaps(map.dirs);
  if (!dirs.ok()) return std::move(dirs).take_error();
  auto files = remaps(map.files);
  if (!files.ok()) return std::move(files).take_error();
  JsonArray roots;
  for (const auto& root : map.search_roots) {
    auto v = write_path_text(root);
    if (!v.ok()) return std::move(v).take_error();
    roots.push_back(std::move(*v));
  }
  JsonObject o;
  put(o, "dirs", std::move(*dirs));
  put(o, "files", std::move(*files));
  put(o, "search_roots", std::move(roots));
  return JsonValue(std::move(o));
}

}  // namespace tavio::state
