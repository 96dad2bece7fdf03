/*
 * Converts the relink map, with its moved folders, moved files and search roots, to and from JSON.
 * Writing returns base::Result because every path must be valid UTF-8. The first invalid path,
 * taken in the order dirs, files, then search_roots, stops the write and its error is returned
 * with no partial value. Reading uses read_record with all three lists optional, so an absent list
 * reads as empty.
 */
#include "tavio/state/relink_json.h"

#include <utility>

#include "tavio/state/record_form.h"

namespace base::json {

template <>
struct JsonReader<datasource::FileRemap> {
  static datasource::FileRemap read(TextSource& s) { return tavio::state::read_record<datasource::FileRemap>(s); }
};
template <>
struct JsonReader<datasource::DirRemap> {
  static datasource::DirRemap read(TextSource& s) { return tavio::state::read_record<datasource::DirRemap>(s); }
};

template <>
std::string record_expectation<datasource::FileRemap>() {
  return "struct FileRemap";
}
template <>
auto record_members<datasource::FileRemap>() {
  // Both from and to are required, so an answer missing either side fails to read.
  return std::make_tuple(required("from", &datasource::FileRemap::from), required("to", &datasource::FileRemap::to));
}

template <>
std::string record_expectation<datasource::DirRemap>() {
  return "struct DirRemap";
}
template <>
auto record_members<datasource::DirRemap>() {
  return std::make_tuple(required("from", &datasource::DirRemap::from), required("to", &datasource::DirRemap::to));
}

// The stored order: dirs, files, search_roots.
template <>
std::string record_expectation<datasource::RelinkMap>() {
  return "struct RelinkMap";
}
template <>
auto record_members<datasource::RelinkMap>() {
  using datasource::RelinkMap;
  // Each list is optional; for example, an object holding only "dirs" still reads, with files and
  // search_roots left empty.
  return std::make_tuple(with_default("dirs", &RelinkMap::dirs), with_default("files", &RelinkMap::files),
                         with_default("search_roots", &RelinkMap::search_roots));
}

}  // namespace base::json

namespace tavio::state {

base::Result<JsonValue> write_path_text(std::string_view path) {
  // An invalid path is rejected, not repaired, so its text is never stored altered.
  if (!is_valid_utf8(path)) return base::make_error("path contains invalid UTF-8 characters");
  return JsonValue(path);
}

template <class Remap>
base::Result<JsonValue> write_path_remap(const Remap& remap) {
  // from is checked before to; the first failure is the one returned.
  auto from = write_path_text(remap.from);
  if (!from.ok()) return std::move(from).take_error();
  auto to = write_path_text(remap.to);
  if (!to.ok()) return std::move(to).take_error();
  JsonObject o;
  put(o, "from", std::move(*from));
  put(o, "to", std::move(*to));
  return JsonValue(std::move(o));
}

template base::Result<JsonValue> write_path_remap(const datasource::FileRemap&);
template base::Result<JsonValue> write_path_remap(const datasource::DirRemap&);

base::Result<JsonValue> write_relink_map(const datasource::RelinkMap& map) {
  // Generic lambda that serves both the DirRemap and FileRemap lists, stopping at the first remap
  // that fails.
  auto remaps = [](const auto& list) -> base::Result<JsonValue> {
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
  // Search roots are bare path strings, not remap objects, so they go through write_path_text
  // directly.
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

namespace tavio::state {

datasource::RelinkMap read_relink_map(base::json::TextSource& s) { return read_record<datasource::RelinkMap>(s); }

}  // namespace tavio::state
