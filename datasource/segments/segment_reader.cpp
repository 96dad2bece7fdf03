/*
 * Reads one segment from an in-memory archive and checks each part against its metadata before
 * returning it. read_segment_head reads and parses the metadata, then reads and decodes the index,
 * requiring its version prefix to match and its length to equal the metadata length.
 * read_segment_in_memory builds on that head, then reads the chosen columns, requiring each to be
 * as long as the index. Any failure ends the read, with the prefix or member name in the error
 * where the code adds one.
 */
#include "datasource/segments/segment_reader.h"

#include <algorithm>

#include <fmt/format.h>

#include "datasource/document/channel_index.h"
#include "datasource/segments/segment_format.h"

namespace datasource {

base::Result<SegmentHead> read_segment_head(const ZipArchive& archive, const std::string& prefix) {
  auto meta_bytes = read_zip_entry(archive, prefix + std::string(kMetadataSuffix));
  if (!meta_bytes.ok()) return std::move(meta_bytes).take_error();
  auto metadata = parse_segment_metadata(
      std::string_view(reinterpret_cast<const char*>(meta_bytes->data()), meta_bytes->size()));
  // The metadata parse error is prefixed with the member's full name, such as "p/_metadata.json:
  // …".
  if (!metadata.ok()) return base::make_error(fmt::format("{}{}: {}", prefix, kMetadataSuffix, metadata.error()));
  auto index_bytes = read_zip_entry(archive, index_member(prefix, *metadata));
  if (!index_bytes.ok()) return std::move(index_bytes).take_error();
  auto index = decode_dat_payload(*index_bytes, index_is_f64(*metadata), metadata->version);
  if (!index.ok()) return std::move(index).take_error();
  // Columns are later compared with this index, so every returned channel also has the metadata
  // length.
  if (index->size() != metadata->length) {
    return base::make_error(
        fmt::format("{}: index length {} != metadata length {}", prefix, index->size(), metadata->length));
  }
  // Conversion to seconds comes after the length check and applies only to the index, never to the
  // channels.
  index_to_seconds(*index);
  return SegmentHead{std::move(*metadata), std::move(*index)};
}

base::Result<SegmentData> read_segment_in_memory(const ZipArchive& archive, const std::string& prefix,
                                                 const std::optional<std::vector<std::string>>& wanted) {
  auto head = read_segment_head(archive, prefix);
  if (!head.ok()) return std::move(head).take_error();
  const Metadata& metadata = head->metadata;
  SegmentData out;
  out.index = std::move(head->index);
  for (const auto& [name, column] : metadata.columns) {
    // Each name is looked up in the wanted list in turn; wanted names that are not in the metadata
    // simply do not appear in the result.
    if (wanted && std::find(wanted->begin(), wanted->end(), name) == wanted->end()) continue;
    std::string member = column_member(prefix, name, column);
    auto bytes = read_zip_entry(archive, member);
    // A single unreadable or malformed column fails the whole segment; no partial result is
    // returned.
    if (!bytes.ok()) return std::move(bytes).take_error();
    auto values = decode_dat_payload(*bytes, column_is_f64(column), metadata.version);
    if (!values.ok()) return base::make_error(fmt::format("{}: {}", member, values.error()));
    if (values->size() != out.index.size()) return base::make_error(fmt::format("{}: length mismatch", member));
    out.channels.emplace(name, std::move(*values));
  }
  return out;
}

}  // namespace datasource
