#include "datasource/loading/loaded_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "base/json/parse.h"
#include "base/read_file.h"
#include "datasource/colstore/instance.h"
#include "datasource/segments/extract.h"
#include "datasource/segments/segment_format.h"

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

base::Status write_source_copy(const fs::path& path, std::span<const uint8_t> bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return base::make_error(std::strerror(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      int e = errno;
      ::close(fd);
      return base::make_error(std::strerror(e));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return base::make_error(std::strerror(errno));
  return {};
}

void remove_store_folder(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

base::Result<LoadedDocument> load_tvd3(std::vector<uint8_t> bytes, const fs::path& folder) {
  auto archive_result = parse_zip_archive(std::move(bytes));
  if (!archive_result.ok()) return std::move(archive_result).take_error();
  auto archive = std::make_shared<ZipArchive>(std::move(*archive_result));
  auto json_bytes = read_zip_entry(*archive, "document.json");
  if (!json_bytes.ok()) return std::move(json_bytes).take_error();
  auto body = base::json::parse_json_value(
      std::string_view(reinterpret_cast<const char*>(json_bytes->data()), json_bytes->size()));
  if (!body.ok()) return base::make_error("document.json: " + body.error());
  auto document = Document::from_json_value(*body);
  if (!document.ok()) return base::make_error("document.json: " + document.error());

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
  if (colstore_enabled(true)) {
    if (auto store_folder = create_document_store_dir()) {
      auto start = std::chrono::steady_clock::now();
      auto extracted = extract_data_segments(*archive, doc.document.boats, prefixes, *store_folder);
      if (extracted.ok()) {
        colstore_breadcrumb(fmt::format("column store: {} bytes extracted in {:.0f} ms", store_bytes(*extracted->store),
                                        elapsed_ms(start)));
        doc.channels = Stored{extracted->store, std::move(extracted->race_info)};
        doc.race_info_values = std::move(extracted->race_info_values);
        doc.save_materials = Reemit{};
        fs::path copy = *store_folder / "source.tvd3";
        auto copy_start = std::chrono::steady_clock::now();
        // The archive holds the file's bytes unchanged: they become the copy a later save takes
        // its segments from, and are then released with the archive.
        if (auto written = write_source_copy(copy, archive->bytes); written.ok()) {
          colstore_breadcrumb(fmt::format("save materials: {} bytes written in {:.0f} ms", archive->bytes.size(),
                                          elapsed_ms(copy_start)));
          doc.save_materials = SourceCopy{copy};
        } else {
          colstore_breadcrumb(fmt::format(
              "save materials: could not write the source archive to {}: {} (a save will re-emit its segments instead)",
              copy.string(), written.error()));
        }
        stored = true;
      } else {
        colstore_breadcrumb("column store: extraction failed, using the in-memory reader: " + extracted.error());
        remove_store_folder(*store_folder);
      }
    }
  }
  if (!stored) {
    doc.channels = ResidentArchive{archive, std::move(prefixes)};
    doc.save_materials = Resident{};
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

base::Result<LoadedDocument> load_document(const fs::path& path, const base::RandomBytes& random) {
  auto bytes = base::read_file_bytes(path);
  if (!bytes.ok()) return std::move(bytes).take_error();
  fs::path folder = document_folder(path);
  base::Result<LoadedDocument> loaded = base::make_error("");
  switch (detect_format(*bytes)) {
    case Format::Tvd3: loaded = load_tvd3(std::move(*bytes), folder); break;
    case Format::Tvd2:
      loaded = load_tvd2_document(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), folder);
      break;
    case Format::Unknown:
      return base::make_error(
          fmt::format("unrecognized document format for {} (not a .tvd3 zip nor a .tvd2 JSON)", path.string()));
  }
  if (!loaded.ok()) return loaded;
  loaded->path = path;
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
