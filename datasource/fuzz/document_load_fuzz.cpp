// Any bytes loaded as a document file, end to end: the archive, its document.json and its data
// segments, or a .tvd2 text. Every boat's channels are read once through the column store and
// once from the archive held in memory; the two must agree on the rows and the channels, and
// every column must have a value per row.
//
// The column store may take no more than a small multiple of what the file holds once inflated:
// rows a file says nothing about must not be written out.
//
// An input starting with "PK" or "{" is the file itself. Any other input is a list of archive
// members (fuzz_members.h): the target writes them into a valid archive, so that mutations reach
// the members' contents instead of dying on the archive's checksums.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/colstore/instance.h"
#include "base/fuzz/fuzz_members.h"
#include "datasource/tests/temp_folder.h"
#include "datasource/loading/body_queries.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/tests/zip_test_support.h"
#include "datasource/zip/zip_reader.h"
#include "datasource/zip/zip_writer.h"

namespace fs = std::filesystem;

namespace {

// A private folder for the document file and the column store, removed when the run ends.
struct Workspace {
  test_support::TempFolder folder;
  const fs::path& root = folder.path();
  Workspace() {
    auto instance = datasource::open_colstore_instance_at(root / "colstore");
    if (!instance) std::abort();
    datasource::set_colstore_instance_dir(instance->folder());
    datasource::park_colstore_instance(std::move(instance));
  }
  ~Workspace() {
    datasource::set_colstore_instance_dir(std::nullopt);
    datasource::release_colstore_instance();
  }
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

std::vector<uint8_t> archive_of_members(std::string_view text) {
  ziptest::MemorySink sink;
  datasource::ZipWriter zip(sink, 1.7e9);
  for (const auto& [name, body] : fuzzing::split_members(text)) {
    // A name the writer refuses is left out.
    (void)zip.add_file(name, std::span(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
  }
  (void)zip.finish();
  return std::move(sink.data);
}

struct BoatRead {
  bool ok = false;
  size_t rows = 0;
  std::vector<std::string> channels;
};

std::vector<BoatRead> read_all(const datasource::LoadedDocument& doc) {
  std::vector<BoatRead> out;
  datasource::BoatIndex boats(doc.document);
  for (const auto& boat : doc.document.boats) {
    (void)datasource::boat_race_info(doc, boats, boat.key);
    (void)datasource::boat_stored_channel_names(doc, boats, boat.key);
    BoatRead read;
    auto data = datasource::boat_channel_data(doc, boats, boat.key);
    if (data.ok()) {
      read.ok = true;
      read.rows = data->len();
      if (data->index().size() != data->len()) std::abort();
      for (const auto& [name, column] : data->columns) {
        if (column.size() != data->len() || column.slice().size() != data->len()) std::abort();
        double sum = 0;
        for (double v : column.slice()) sum += v;
        (void)sum;
        read.channels.push_back(name);
      }
      (void)data->time_span();
    }
    out.push_back(std::move(read));
  }
  (void)datasource::main_boat_channel_data(doc);
  for (size_t g = 0; g < datasource::media_group_count(doc); ++g) {
    (void)datasource::group_identity(doc, g);
    (void)datasource::group_asset_offsets(doc, g);
    (void)datasource::group_asset_time_sources(doc, g);
    const auto assets = datasource::group_asset_count(doc, g);
    for (size_t i = 0; assets && i < *assets; ++i) (void)datasource::asset_address_at(doc, g, i);
  }
  return out;
}

// Leaves the instance folder as it was made: the loaded documents' store folders go.
void clear_stores() {
  std::error_code ec;
  const auto instance = datasource::colstore_instance_dir();
  if (!instance) return;
  for (const auto& entry : fs::directory_iterator(*instance, ec)) {
    if (entry.path().filename() != "owner.lock") fs::remove_all(entry.path(), ec);
  }
}

// What the file holds once inflated: its members' sizes, or its own size.
uint64_t inflated_size(const std::vector<uint8_t>& bytes) {
  uint64_t total = bytes.size();
  if (auto archive = datasource::parse_zip_archive(bytes); archive.ok()) {
    for (const auto& entry : archive->entries) total += entry.uncompressed_size;
  }
  return total;
}

uint64_t folder_bytes(const fs::path& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    if (entry.is_regular_file(ec)) total += entry.file_size(ec);
  }
  return total;
}

std::optional<std::vector<BoatRead>> load_and_read(const fs::path& file, bool store, uint64_t store_limit) {
  if (store) {
    ::unsetenv("ORVAN_TAVIO_COLSTORE");
  } else {
    ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
  }
  std::optional<std::vector<BoatRead>> result;
  {
    auto doc = datasource::load_document(file, [](std::span<uint8_t> out) {
      for (auto& b : out) b = 0x5a;
    });
    if (doc.ok()) {
      if (const auto* stored = std::get_if<datasource::Stored>(&doc->channels)) {
        if (folder_bytes(stored->store->folder()) > store_limit) std::abort();
      }
      result = read_all(*doc);
    }
  }
  clear_stores();
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path file = workspace().root / "race.tvd3";
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> bytes;
  if (text.starts_with("PK") || text.starts_with("{")) {
    bytes.assign(data, data + size);
  } else {
    bytes = archive_of_members(text);
  }
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) std::abort();
  }
  // Values take 8 bytes where a .tvd2 cell may take 2, and pieces 16 bytes each.
  const uint64_t store_limit = 32 * inflated_size(bytes) + (64u << 10);
  const auto stored = load_and_read(file, true, store_limit);
  const auto resident = load_and_read(file, false, store_limit);
  if (stored.has_value() != resident.has_value()) std::abort();
  if (stored) {
    if (stored->size() != resident->size()) std::abort();
    for (size_t b = 0; b < stored->size(); ++b) {
      const auto& s = (*stored)[b];
      const auto& r = (*resident)[b];
      if (s.ok != r.ok || s.rows != r.rows || s.channels != r.channels) std::abort();
    }
  }
  return 0;
}
