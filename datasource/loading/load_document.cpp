#include "datasource/loading/loaded_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "base/json/parse.h"
#include "base/read_file.h"
#include "datasource/colstore/instance.h"
#include "datasource/save/save_leftovers.h"
#include "datasource/save/save_location.h"
#include "datasource/segments/extract.h"
#include "datasource/segments/race_info_budget.h"
#include "datasource/segments/segment_format.h"
#include "datasource/zip/buffered_file_writer.h"

namespace fs = std::filesystem;

namespace datasource {
namespace {

enum class Format { Tvd3, Tvd2, Unknown };

Format detect_format(std::span<const uint8_t> bytes) {
  if (bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
      ((bytes[2] == 3 && bytes[3] == 4) || (bytes[2] == 5 && bytes[3] == 6))) {
    return Format::Tvd3;
  }
  for (uint8_t c : bytes) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r') continue;
    if (c == '{') return Format::Tvd2;
    break;
  }
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) return Format::Tvd2;
  return Format::Unknown;
}

double elapsed_ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

uint64_t store_bytes(const ColumnStore& store) {
  uint64_t total = 0;
  for (const auto& [key, boat] : store.boats()) total += store.mapping(boat.mapping).size();
  return total;
}

void remove_store_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// Whether the open file begins like a zip archive ("PK" 3 4 or "PK" 5 6), read from its first
// four bytes; false when they cannot be read (reading it whole then reports why).
bool begins_like_zip(const base::RegularFileHandle& file) {
  uint8_t head[4] = {};
  ssize_t n;
  do {
    n = ::pread(file.fd(), head, sizeof head, 0);
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(sizeof head) && detect_format(head) == Format::Tvd3;
}

// The archive being loaded and, when it is mapped from the store's copy of the file, that copy.
struct SourceArchive {
  std::shared_ptr<ZipArchive> archive;
  std::optional<fs::path> copy;  // the store's copy, when it was written from one version of the file
  uint64_t copy_bytes = 0;
  double copy_ms = 0;
  std::string copy_error;  // why there is no copy, when the store wanted one
  // Whether the archive's bytes were read while the file kept the version stamped at open, so
  // that they are all of that one version.
  bool one_version = false;
};

// Copies the opened file, from its first byte to the length it had when it was opened, into the
// new file `to` (made as a save makes its temporary file: its owner's alone, never over a file
// or through a link). The system copies it file to file where it can; elsewhere it is read in
// pieces. The descriptor's position is left where it was.
base::Result<uint64_t> copy_to_new_file(const base::RegularFileHandle& from, const fs::path& to, const FileOps& ops) {
  int fd = -1;
  if (const int err = ops.create_new(to, fd); err != 0) return base::make_error(std::generic_category().message(err));
  BufferedFileWriter out(fd, ops);
  if (auto s = out.copy(FileRange{from.fd(), 0, from.size()}); !s.ok()) return std::move(s).take_error();
  if (auto s = out.close(); !s.ok()) return std::move(s).take_error();
  return from.size();
}

// The opened file read into memory from its first byte.
base::Result<std::shared_ptr<ZipArchive>> read_archive_into_memory(const base::RegularFileHandle& file,
                                                                   const fs::path& path) {
  if (::lseek(file.fd(), 0, SEEK_SET) != 0) {
    return base::make_error(fmt::format("read {}: {}", path.string(), std::generic_category().message(errno)));
  }
  auto bytes = base::read_open_file(file, path);
  if (!bytes.ok()) return std::move(bytes).take_error();
  auto archive = parse_zip_archive(std::move(*bytes));
  if (!archive.ok()) return std::move(archive).take_error();
  return std::make_shared<ZipArchive>(std::move(*archive));
}

// With a store folder, the file is first copied into it by the kernel ("source.tvd3", which a
// later save copies its members from) and the archive is read through a mapping of that copy:
// the copy belongs to this process alone, so it cannot shrink under the mapping the way the
// document file could, and the archive costs no memory of the process's own. Without a store
// folder, or when the copy cannot be written, the file is read into memory. Either is read from
// the file opened and stamped as `version`, and is of that one version only when the file still
// has it afterwards: a copy that is not is no copy for a save (the load itself reads it, every
// member it takes checked against its CRC).
base::Result<SourceArchive> open_source_archive(const base::RegularFileHandle& file, const fs::path& path,
                                                const std::optional<base::FileVersion>& version,
                                                const std::optional<fs::path>& store_folder, const FileOps& ops) {
  const auto still_stamped = [&] { return version && base::file_version_of(file.fd()) == version; };
  SourceArchive out;
  if (store_folder) {
    const fs::path copy = *store_folder / "source.tvd3";
    const auto start = std::chrono::steady_clock::now();
    auto copied = copy_to_new_file(file, copy, ops);
    if (copied.ok()) {
      out.copy_ms = elapsed_ms(start);
      auto mapped = map_zip_file(copy);
      if (!mapped.ok()) return std::move(mapped).take_error();
      out.archive = std::make_shared<ZipArchive>(std::move(*mapped));
      out.one_version = still_stamped();
      if (out.one_version) {
        out.copy = copy;
        out.copy_bytes = *copied;
        return out;
      }
      // Read on through the mapping, gone once the load lets go of it.
      out.copy_error = "the document file changed while it was copied";
    } else {
      out.copy_error = copied.error();
    }
    std::error_code ec;
    fs::remove(copy, ec);
    if (out.archive) return out;
  }
  auto archive = read_archive_into_memory(file, path);
  if (!archive.ok()) return std::move(archive).take_error();
  out.archive = std::move(*archive);
  out.one_version = still_stamped();
  return out;
}

// An archive that stays with the document holds its bytes in memory: the mapped copy goes with
// the store folder.
void hold_in_memory(ZipArchive& archive) {
  if (!archive.mapping) return;
  const auto contents = archive.contents();
  archive.bytes.assign(contents.begin(), contents.end());
  archive.mapping.reset();
}

base::Result<LoadedDocument> load_tvd3(const base::RegularFileHandle& file, const fs::path& path,
                                       const std::optional<base::FileVersion>& version, const fs::path& folder,
                                       const FileOps& ops) {
  std::optional<fs::path> store_folder = colstore_enabled(true) ? create_document_store_dir() : std::nullopt;
  auto fail = [&](base::Error error) -> base::Result<LoadedDocument> {
    if (store_folder) remove_store_folder(*store_folder);
    return error;
  };
  auto source = open_source_archive(file, path, version, store_folder, ops);
  if (!source.ok()) return fail(std::move(source).take_error());
  std::shared_ptr<ZipArchive> archive = source->archive;
  auto json_bytes = read_zip_entry(*archive, "document.json");
  if (!json_bytes.ok()) return fail(std::move(json_bytes).take_error());
  // Dense arrays stay packed: a small archive whose document.json inflates to many tiny values
  // holds about the size of that text, not a tree many times larger.
  auto body = base::json::parse_json_value(
      std::string_view(reinterpret_cast<const char*>(json_bytes->data()), json_bytes->size()),
      base::json::JsonPacking::DenseArrays);
  const uint64_t text_bytes = json_bytes->size();
  // The inflated text goes before the records are read: its texts now live in the tree, which
  // the records share.
  *json_bytes = std::vector<std::uint8_t>();
  if (!body.ok()) return fail(base::make_error("document.json: " + body.error()));
  auto document = document_from_body(*body, text_bytes);
  if (!document.ok()) return fail(base::make_error("document.json: " + document.error()));

  std::vector<std::string> names;
  for (const ZipEntry& e : archive->entries) names.push_back(e.name);
  std::vector<std::string> prefixes = segment_prefixes(names);
  std::sort(prefixes.begin(), prefixes.end());

  LoadedDocument doc;
  doc.document = std::move(*document);
  doc.body = std::move(*body);
  doc.folder = folder;
  doc.from_tvd3 = true;

  bool stored = false;
  if (store_folder) {
    auto start = std::chrono::steady_clock::now();
    auto extracted = extract_data_segments(*archive, doc.document.boats, prefixes, *store_folder);
    if (extracted.ok()) {
      colstore_breadcrumb(fmt::format("column store: {} bytes extracted in {:.0f} ms", store_bytes(*extracted->store),
                                      elapsed_ms(start)));
      doc.channels = Stored{extracted->store, std::move(extracted->race_info)};
      doc.race_info_values = std::move(extracted->race_info_values);
      if (source->copy) {
        colstore_breadcrumb(
            fmt::format("save materials: {} bytes written in {:.0f} ms", source->copy_bytes, source->copy_ms));
        doc.save_materials = SourceCopy{*source->copy, std::move(names)};
      } else {
        colstore_breadcrumb(fmt::format(
            "save materials: could not write the source archive to {}: {} (a save will copy its members from the "
            "document file instead)",
            (*store_folder / "source.tvd3").string(), source->copy_error));
        doc.save_materials = SourceCopy{{}, std::move(names)};
      }
      stored = true;
    } else {
      colstore_breadcrumb("column store: extraction failed, using the in-memory reader: " + extracted.error());
      hold_in_memory(*archive);
      remove_store_folder(*store_folder);
    }
  }
  if (!stored) {
    // Read now, within one budget for the whole document's race information as the extraction
    // reads it: past it the document is refused.
    auto race_info = read_segments_race_info(*archive, doc.document.boats, prefixes);
    if (!race_info.ok()) return fail(std::move(race_info).take_error());
    doc.channels = ResidentArchive{archive, std::move(prefixes), std::move(*race_info)};
    if (source->one_version) {
      doc.save_materials = Resident{};
    } else {
      // Bytes that may mix two versions are never copied into a saved file: a save takes the
      // members from the document file while that is the version stamped, or not at all.
      colstore_breadcrumb(fmt::format("save materials: {} changed while it was read (a save will copy its members "
                                      "from the document file instead)",
                                      path.string()));
      doc.save_materials = SourceCopy{{}, std::move(names)};
    }
  }
  doc.load_stamp = current_load_stamp();
  return doc;
}

}  // namespace

fs::path document_folder(const fs::path& path) {
  if (!path.has_parent_path() || path == path.root_path()) return path.has_filename() ? fs::path() : fs::path(".");
  return path.parent_path();
}

uint32_t current_load_stamp() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  if (seconds.count() < 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(seconds.count(), UINT32_MAX));
}

base::Result<LoadedDocument> load_document(const fs::path& path, const base::RandomBytes& random, const FileOps& ops) {
  fs::path folder = document_folder(path);
  base::Result<LoadedDocument> loaded = base::make_error("");
  // A FIFO, a device or a folder given as the document is refused before anything waits on it
  // or reads it without end.
  auto file = base::open_regular_file(path);
  if (!file) return base::make_error(fmt::format("read {}: {}", path.string(), file.error()));
  // Looked at before a byte is read: a change while the file is read makes this version differ
  // from the file's, and a save then refuses to take anything from it.
  const std::optional<base::FileVersion> version = base::file_version_of(file->fd());
  // An archive is never read whole into memory when the column store takes its channels.
  if (begins_like_zip(*file)) {
    loaded = load_tvd3(*file, path, version, folder, ops);
  } else {
    auto bytes = base::read_file_bytes(path);
    if (!bytes.ok()) return std::move(bytes).take_error();
    switch (detect_format(*bytes)) {
      case Format::Tvd3: loaded = load_tvd3(*file, path, version, folder, ops); break;
      case Format::Tvd2:
        loaded =
            load_tvd2_document(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), folder);
        break;
      case Format::Unknown:
        return base::make_error(
            fmt::format("unrecognized document format for {} (not a .tvd3 zip nor a .tvd2 JSON)", path.string()));
    }
  }
  if (!loaded.ok()) return loaded;
  // Saves write beside the file a link leads to, so their leftovers lie there.
  if (auto behind = file_behind_links(path); behind.ok()) remove_save_leftovers(*behind);
  loaded->path = path;
  loaded->file_version = version;
  std::error_code unknown;
  loaded->working_folder = fs::current_path(unknown);
  return assign_missing_keys(std::move(*loaded), random);
}

LoadedDocument assign_missing_keys(LoadedDocument doc, const base::RandomBytes& random) {
  struct Planned {
    std::string key;
    size_t group;
    std::optional<size_t> asset;
  };
  std::vector<Planned> planned;
  for (size_t g = 0; g < doc.document.media_groups.size(); ++g) {
    const MediaGroup& group = doc.document.media_groups[g];
    if (!group.key) planned.push_back({"MediaGroup_" + base::uuid_v4(random), g, std::nullopt});
    for (size_t a = 0; a < group.assets.size(); ++a) {
      if (!group.assets[a].key) planned.push_back({"Asset_" + base::uuid_v4(random), g, a});
    }
  }
  for (const Planned& p : planned) {
    base::json::JsonValue* groups = doc.body.find("mediaGroups");
    if (!groups || !groups->is_array() || p.group >= groups->as_array().size()) continue;
    base::json::JsonValue* target = &groups->as_array()[p.group];
    if (p.asset) {
      base::json::JsonValue* assets = target->find("assets");
      if (!assets || !assets->is_array() || *p.asset >= assets->as_array().size()) continue;
      target = &assets->as_array()[*p.asset];
    }
    if (!target->is_object()) continue;
    target->as_object().set("key", p.key);
    MediaGroup& group = doc.document.media_groups[p.group];
    if (p.asset) {
      group.assets[*p.asset].key = p.key;
    } else {
      group.key = p.key;
    }
  }
  return doc;
}

}  // namespace datasource
