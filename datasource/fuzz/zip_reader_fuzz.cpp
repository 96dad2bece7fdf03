// Parses arbitrary bytes as an archive and reads every member. Whatever parses must also copy
// member by member into a new archive that parses to the same stored bytes, and scanning the
// bytes with small reads must give what parsing and collecting the members give.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "datasource/tests/zip_test_support.h"
#include "datasource/zip/zip_reader.h"
#include "datasource/zip/zip_writer.h"

namespace {

base::Result<std::vector<datasource::ZipEntry>> scan(const std::uint8_t* data, std::size_t size) {
  return datasource::scan_zip(size, [&](std::uint64_t offset, std::span<std::uint8_t> out) -> base::Status {
    if (offset > size || size - offset < out.size()) std::abort();  // the scan reads only inside the file
    // An empty input may come without a buffer at all.
    if (!out.empty()) std::memcpy(out.data(), data + offset, out.size());
    return {};
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto scanned = scan(data, size);
  auto archive = datasource::parse_zip_archive(std::vector<std::uint8_t>(data, data + size));
  if (!archive) {
    if (scanned || scanned.error() != archive.error()) std::abort();
    return 0;
  }
  std::set<std::string> seen;
  for (const auto& entry : archive->entries) {
    auto raw = datasource::zip_entry_raw_bytes(*archive, entry);
    // A name reads the first entry that has it.
    if (!seen.insert(entry.name).second) continue;
    auto contents = datasource::read_zip_entry(*archive, entry.name);
    // What reads must have the declared size.
    if (contents && (contents->size() != entry.uncompressed_size || !raw)) std::abort();
  }
  auto members = datasource::collect_zip_entries(*archive);
  if (!members) {
    if (scanned || scanned.error() != members.error()) std::abort();
    return 0;
  }
  if (!scanned || scanned->size() != members->size()) std::abort();
  for (std::size_t i = 0; i < members->size(); ++i) {
    if ((*scanned)[i].name != (*members)[i].name) std::abort();
  }

  ziptest::MemorySink sink;
  datasource::ZipWriter writer(sink, 0.0);
  for (const auto& m : *members) {
    if (!writer.write_entry(m.name, m.method, m.crc32, m.uncompressed_size, m.raw)) std::abort();
  }
  if (!writer.finish()) std::abort();
  auto copy = datasource::parse_zip_archive(std::move(sink.data));
  if (!copy || copy->entries.size() != members->size()) std::abort();
  auto copied = datasource::collect_zip_entries(*copy);
  if (!copied) std::abort();
  for (std::size_t i = 0; i < members->size(); ++i) {
    const auto& a = (*members)[i];
    const auto& b = (*copied)[i];
    if (a.method != b.method || a.crc32 != b.crc32 || a.uncompressed_size != b.uncompressed_size ||
        !std::equal(a.raw.begin(), a.raw.end(), b.raw.begin(), b.raw.end())) {
      std::abort();
    }
  }
  return 0;
}
