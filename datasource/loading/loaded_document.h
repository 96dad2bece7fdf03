#pragma once
// One loaded document: the typed model beside the JSON body it was read from, where its boats'
// channel data lives, and what a later .tvd3 save can take its data segments from.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/file_version.h"
#include "base/json/value.h"
#include "base/result.h"
#include "base/uuid.h"
#include "datasource/colstore/column_store.h"
#include "datasource/document/document.h"
#include "datasource/document/race_info.h"
#include "datasource/zip/file_ops.h"
#include "datasource/zip/zip_reader.h"

namespace datasource {

// The samples stay in the typed model's inline log files.
struct InlineLogs {};
// The whole .tvd3 archive stays in memory; segments are read on demand, their race information
// once when the document is opened.
struct ResidentArchive {
  std::shared_ptr<const ZipArchive> archive;
  std::vector<std::string> segment_prefixes;  // sorted by bytes
  std::map<std::string, RaceInfo> race_info;
};
// The channels were moved into the column store.
struct Stored {
  std::shared_ptr<const ColumnStore> store;
  std::map<std::string, RaceInfo> race_info;
};
using ChannelSource = std::variant<InlineLogs, ResidentArchive, Stored>;

// What a later save takes its data segments from, or why it refuses.
struct Resident {};
// The members of the opened archive are copied unchanged: from the column store's copy of it
// when that can still be read, else from the document file itself while it is still the
// version this document was read from or last saved as.
struct SourceCopy {
  std::filesystem::path path;  // the store's copy; empty when it could not be written
  std::vector<std::string> members;  // the names of every member of the opened archive
};
struct Reemit {};
struct Refused {
  std::string reason;
};
using SaveMaterials = std::variant<Resident, SourceCopy, Reemit, Refused>;

struct LoadedDocument {
  Document document;
  base::json::JsonValue body;
  std::filesystem::path path;    // the document file as given to the loader
  std::filesystem::path folder;  // its parent, "." when it has none
  // The working directory the document was loaded in: what a relative `path` and `folder` were
  // read against. Empty when it could not be told.
  std::filesystem::path working_folder;
  ChannelSource channels;
  SaveMaterials save_materials;
  std::map<std::string, base::json::JsonValue> race_info_values;
  // The version of the document file this document was read from, or last saved as.
  std::optional<base::FileVersion> file_version;
  uint32_t load_stamp = 0;
  bool from_tvd3 = false;
};

// `ops` makes the column store's copy of an opened archive.
base::Result<LoadedDocument> load_document(const std::filesystem::path& path,
                                           const base::RandomBytes& random = base::system_random_bytes,
                                           const FileOps& ops = system_file_ops());

// Gives key-less media groups and assets fresh keys, in body and model alike.
LoadedDocument assign_missing_keys(LoadedDocument doc, const base::RandomBytes& random = base::system_random_bytes);

// The .tvd2 branch of the load: the bytes as read and the document's folder.
base::Result<LoadedDocument> load_tvd2_document(std::string_view bytes, const std::filesystem::path& folder);

std::string describe_unsaveable_race_info(const std::vector<std::string>& keys);

// A .tvd2 document whose channel data could not be extracted when it was opened (its temporary
// folder had no room, say) is extracted now, as the open would have done it, and takes the shape
// the open would have given it. When it still cannot be, the error names the temporary folder
// and the cause. Any other document is left as it is.
base::Status extract_channels_for_save(LoadedDocument& doc);

// The folder a document's relative paths resolve against.
std::filesystem::path document_folder(const std::filesystem::path& path);

// Whole seconds since 1970 now (0 before 1970).
uint32_t current_load_stamp();

}  // namespace datasource
