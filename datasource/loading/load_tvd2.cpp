#include <chrono>
#include <new>

#include <fmt/format.h>

#include "base/json/parse.h"
#include "datasource/colstore/instance.h"
#include "datasource/document/log_file_body.h"
#include "datasource/document/tvd2_conversion.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/segments/inline_import.h"

namespace fs = std::filesystem;

namespace datasource {
namespace {

constexpr std::string_view kNotExtracted =
    "this document's channel data could not be extracted, so it cannot be written as a .tvd3";

// The index a store-independent check needs: the keys the store holds.
StoreIndex keys_of(const ColumnStore& store) {
  StoreIndex index;
  for (const auto& [key, _] : store.boats()) index.boats.push_back(BoatEntry{key, {}, 0, 0, 0, {}});
  return index;
}

std::vector<std::string> unsaveable_boats(const std::map<std::string, base::json::JsonValue>& race_info,
                                          const StoreIndex* store) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : race_info) {
    if (race_info_lacks_channel_data(key, value, store)) keys.push_back(key);
  }
  return keys;
}

// A member of a record kept in the tree, written as an object or as an array in member order.
const base::json::JsonValue* record_member(const base::json::JsonValue& item, std::string_view name,
                                           size_t position) {
  if (item.is_array()) return position < item.as_array().size() ? &item.as_array()[position] : nullptr;
  return item.find(name);
}

// A text the text route read takes the tree's buffer when the tree holds the same words there.
void share_with_body(std::optional<base::SharedText>& text, const base::json::JsonValue* held) {
  if (text && held && held->is_string() && held->as_string() == text->view()) text = held->as_shared_text();
}

// The text route read the boats' names and the comments apart from the tree kept for saving:
// each takes the tree's buffer instead, so that a long text is held once.
void share_texts_with_body(LoadedDocument& doc) {
  const base::json::JsonValue* boats = doc.body.find("boats");
  if (!boats || !boats->is_array()) return;
  const base::json::JsonArray& items = boats->as_array();
  for (size_t b = 0; b < doc.document.boats.size() && b < items.size(); ++b) {
    Boat& boat = doc.document.boats[b];
    share_with_body(boat.name, record_member(items[b], "name", 1));
    const base::json::JsonValue* annotations = record_member(items[b], "annotations", 8);
    if (!annotations || !annotations->is_array()) continue;
    const base::json::JsonArray& held = annotations->as_array();
    for (size_t a = 0; a < boat.annotations.size() && a < held.size(); ++a) {
      share_with_body(boat.annotations[a].comment, record_member(held[a], "comment", 4));
    }
  }
}

// Only the body's conversion needs memory, and it changes the body only once it has it all.
void convert_to_tvd3_shape(LoadedDocument& doc) {
  convert_tvd2_log_files(doc.body, doc.document, doc.load_stamp);
  for (Boat& boat : doc.document.boats) {
    boat.bin_cols_metadata_version = doc.load_stamp;
    for (LogFile& log : boat.log_files) {
      log.index = {};
      log.values = {};
    }
  }
  doc.save_materials = Reemit{};
}

// Whether the document keeps samples in its inline log files: the column store did not take them.
bool holds_inline_samples(const LoadedDocument& doc) {
  if (!std::holds_alternative<InlineLogs>(doc.channels)) return false;
  for (const Boat& boat : doc.document.boats) {
    for (const LogFile& log : boat.log_files) {
      if (!log.index.empty()) return true;
    }
  }
  return false;
}

std::map<std::string, RaceInfo> typed_race_info(const Document& document) {
  std::map<std::string, RaceInfo> out;
  for (const Boat& boat : document.boats) {
    RaceInfo merged;
    for (const LogFile& log : boat.log_files) {
      if (log.race_info) merged.append_new(*log.race_info);
    }
    out.insert_or_assign(boat.key, std::move(merged));
  }
  return out;
}

// The boats' inline samples written into the fresh `store_folder` and opened; on failure the
// folder is removed again.
base::Result<std::shared_ptr<const ColumnStore>> import_into_store(const std::vector<Boat>& boats,
                                                                  const fs::path& store_folder) {
  auto start = std::chrono::steady_clock::now();
  auto imported = import_inline_log_data(boats, store_folder);
  if (imported.ok()) {
    uint64_t total = 0;
    for (const auto& [key, boat] : (*imported)->boats()) total += (*imported)->mapping(boat.mapping).size();
    colstore_breadcrumb(fmt::format(
        "column store: {} bytes extracted in {:.0f} ms", total,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()));
  } else {
    // Gone first: the note about it may find no memory.
    remove_document_store_dir(store_folder);
    colstore_breadcrumb("column store: extraction failed, using the in-memory reader: " + imported.error());
  }
  return imported;
}

// The channels read from the store from now on; the document takes the .tvd3 shape unless a
// boat's race information would have no segment to go into. `doc.race_info_values` holds the
// logs' merged race information. Running out of memory leaves the document as it was: all that
// needs memory is made before it changes.
void take_store(LoadedDocument& doc, std::shared_ptr<const ColumnStore> store) {
  const StoreIndex held = keys_of(*store);
  Stored stored{std::move(store), typed_race_info(doc.document)};
  auto blocked = unsaveable_boats(doc.race_info_values, &held);
  if (blocked.empty()) {
    convert_to_tvd3_shape(doc);
  } else {
    doc.save_materials = Refused{describe_unsaveable_race_info(blocked)};
  }
  doc.channels = std::move(stored);
}

}  // namespace

std::string describe_unsaveable_race_info(const std::vector<std::string>& keys) {
  std::string joined;
  for (size_t k = 0; k < keys.size(); ++k) joined += (k ? ", " : "") + keys[k];
  bool one = keys.size() == 1;
  return fmt::format(
      "no channel data was found for {}, so a .tvd3 has nowhere to keep the race information {} \u2014 races, legs "
      "and events are stored inside a data segment, and a boat with no data has no segment to hold one. Saving "
      "would discard {} silently. Keep the .tvd2 instead.",
      joined, one ? "it carries" : "they carry", one ? "it" : "them");
}

base::Result<LoadedDocument> load_tvd2_document(std::string_view bytes, const fs::path& folder) {
  auto document = parse_document_json(bytes);
  if (!document.ok()) return base::make_error("tvd2 JSON: " + document.error());
  auto body = base::json::parse_json_value(bytes, base::json::JsonPacking::DenseArrays);
  if (!body.ok()) return base::make_error("tvd2 JSON: " + body.error());
  LoadedDocument doc;
  doc.document = std::move(*document);
  doc.body = std::move(*body);
  share_texts_with_body(doc);
  doc.folder = folder;
  doc.from_tvd3 = false;
  doc.load_stamp = current_load_stamp();
  doc.channels = InlineLogs{};
  // The logs' race information, merged per boat, takes no more than the text's records may.
  base::json::RecordBudget race_info_budget(document_record_limit(bytes.size()));
  auto race_info = collect_body_race_info(doc.body, race_info_budget);
  if (!race_info.ok()) return base::make_error("tvd2 JSON: race information: " + race_info.error());

  std::shared_ptr<const ColumnStore> store;
  if (colstore_enabled(true)) {
    if (auto store_folder = create_document_store_dir()) {
      if (auto imported = import_into_store(doc.document.boats, *store_folder); imported.ok()) store = *imported;
    }
  }

  if (store) {
    doc.race_info_values = std::move(*race_info);
    take_store(doc, std::move(store));
    return doc;
  }

  if (holds_inline_samples(doc)) {
    // Kept for a save, which tries the extraction again.
    doc.race_info_values = std::move(*race_info);
    doc.save_materials = Refused{std::string(kNotExtracted)};
    return doc;
  }
  auto blocked = unsaveable_boats(*race_info, nullptr);
  if (blocked.empty()) {
    convert_to_tvd3_shape(doc);
  } else {
    doc.save_materials = Refused{describe_unsaveable_race_info(blocked)};
  }
  return doc;
}

base::Status extract_channels_for_save(LoadedDocument& doc) {
  if (!holds_inline_samples(doc) || !colstore_enabled(true)) return {};
  const std::optional<fs::path> instance = colstore_instance_dir();
  if (!instance) return {};
  const auto not_extracted = [&](const std::string& cause) {
    return base::make_error(fmt::format(
        "this document's channel data could not be extracted into the temporary folder {}, so it cannot be written "
        "as a .tvd3: {}",
        instance->string(), cause));
  };
  auto store_folder = make_document_store_dir();
  if (!store_folder.ok()) return not_extracted(store_folder.error());
  try {
    auto store = import_into_store(doc.document.boats, *store_folder);
    if (!store.ok()) return not_extracted(store.error());
    take_store(doc, std::move(*store));
  } catch (const std::bad_alloc&) {
    // The document is as it was opened, and a later save extracts it again into a folder of its
    // own: this one's files would only fill the temporary folder.
    remove_document_store_dir(*store_folder);
    throw;
  }
  return {};
}

}  // namespace datasource
