/*
 * ZipWriter writes each member as a local header followed by its data straight to a ByteSink, and
 * appends a matching central-directory record to an in-memory buffer. `offset_` counts the bytes
 * written so far, so it gives each new member's header offset, and `count_` counts the members.
 * add_file compresses bytes itself, write_entry takes data already in its final form, and
 * copy_entry has the sink copy a range of another file; all three go through put_entry. finish
 * must come last: it writes the buffered central directory and the end record, then flushes the
 * sink.
 */
#include "datasource/zip/zip_writer.h"

#include <fmt/format.h>

#include "datasource/zip/zip_codec.h"
#include "datasource/zip/zip_format.h"

namespace datasource {

using namespace zipfmt;

namespace {

constexpr std::uint16_t kVersionMadeBy = 20;
constexpr std::uint16_t kVersionNeeded = 20;
// Bit 11 of the general-purpose flags marks names as UTF-8; every member gets it.
constexpr std::uint16_t kFlagUtf8Names = 0x0800;

// The fields that a member's local header and its central-directory record share, from "version
// needed to extract" to the extra field length (no extra fields are written): 26 bytes.
struct MemberFields {
  std::uint16_t method = kMethodStored;
  std::uint16_t dos_time = 0;
  std::uint16_t dos_date = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint16_t name_length = 0;
};

// 10 bytes of 16-bit fields, 12 of 32-bit fields and 4 more give 26; with a 4-byte signature that
// is the 30-byte local header.
void append_member_fields(std::vector<std::uint8_t>& out, const MemberFields& f) {
  append_u16(out, kVersionNeeded);
  append_u16(out, kFlagUtf8Names);
  append_u16(out, f.method);
  append_u16(out, f.dos_time);
  append_u16(out, f.dos_date);
  append_u32(out, f.crc32);
  append_u32(out, f.compressed_size);
  append_u32(out, f.uncompressed_size);
  append_u16(out, f.name_length);
  append_u16(out, 0);  // extra field length
}

base::Status write_failed(base::Status status) {
  return base::make_error(fmt::format("write: {}", status.error()));
}

std::span<const std::uint8_t> name_bytes(std::string_view name) {
  return {reinterpret_cast<const std::uint8_t*>(name.data()), name.size()};
}

}  // namespace

// The time is converted once, so every member carries the same DOS date and time.
ZipWriter::ZipWriter(ByteSink& output, double moment) : output_(output), dos_(dos_date_time(moment)) {}

base::Status ZipWriter::check_entry(std::string_view name, std::uint64_t uncompressed_size,
                                    std::uint64_t data_size) const {
  if (count_ >= kMaxEntries) {
    return base::make_error(fmt::format("too many entries for a zip without zip64 ({} maximum)", kMaxEntries));
  }
  // The offset is checked because the next local header starts at `offset_`, and its position is
  // stored in 32 bits.
  if (uncompressed_size >= kFourGiB || data_size >= kFourGiB || offset_ >= kFourGiB) {
    return base::make_error(fmt::format("{}: entry or archive is past the 4 GiB limit of a zip without zip64", name));
  }
  // The name length is stored in a 16-bit field.
  if (name.size() > kMaxNameBytes) {
    return base::make_error(fmt::format("{}: entry name longer than {} bytes", name, kMaxNameBytes));
  }
  return {};
}

base::Status ZipWriter::add_file(std::string_view name, std::span<const std::uint8_t> bytes) {
  // Refuse what write_entry would refuse before spending the time to compress it; the
  // compressed form is never longer than the bytes, so their length stands in for it.
  if (auto status = check_entry(name, bytes.size(), bytes.size()); !status) return status;
  // The compressed span points into the deflater's buffer and holds only until its next call; it
  // is written before then.
  auto deflated = deflater_.deflate(bytes);
  if (!deflated) return std::move(deflated).take_error();
  if (!deflated->compressed.empty()) {
    return write_entry(name, kMethodDeflate, deflated->crc32, bytes.size(), deflated->compressed);
  }
  // Stored: the original bytes are written, with the CRC-32 the deflater computed over them.
  return write_entry(name, kMethodStored, deflated->crc32, bytes.size(), bytes);
}

base::Status ZipWriter::write_entry(std::string_view name, std::uint16_t method, std::uint32_t crc32,
                                    std::uint64_t uncompressed_size, std::span<const std::uint8_t> data) {
  return put_entry(name, method, crc32, uncompressed_size, data, nullptr);
}

base::Status ZipWriter::copy_entry(std::string_view name, std::uint16_t method, std::uint32_t crc32,
                                   std::uint64_t uncompressed_size, const FileRange& source) {
  return put_entry(name, method, crc32, uncompressed_size, {}, &source);
}

base::Status ZipWriter::put_entry(std::string_view name, std::uint16_t method, std::uint32_t crc32,
                                  std::uint64_t uncompressed_size, std::span<const std::uint8_t> data,
                                  const FileRange* source) {
  // A copied member's size is the length of its source range.
  const std::uint64_t data_size = source ? source->length : data.size();
  if (auto status = check_entry(name, uncompressed_size, data_size); !status) return status;
  MemberFields fields;
  fields.method = method;
  fields.dos_time = dos_.time;
  fields.dos_date = dos_.date;
  fields.crc32 = crc32;
  // check_entry has already kept both sizes below 4 GiB, so these casts lose nothing.
  fields.compressed_size = static_cast<std::uint32_t>(data_size);
  fields.uncompressed_size = static_cast<std::uint32_t>(uncompressed_size);
  fields.name_length = static_cast<std::uint16_t>(name.size());
  const auto name_span = name_bytes(name);

  // header_ is reused for every member, so only its first use allocates.
  header_.clear();
  append_u32(header_, kLocalHeaderSignature);
  append_member_fields(header_, fields);
  header_.insert(header_.end(), name_span.begin(), name_span.end());
  if (auto status = output_.write(header_); !status) return write_failed(std::move(status));
  auto written = source ? output_.copy(*source) : output_.write(data);
  if (!written) return write_failed(std::move(written));

  // `offset_` and the central directory change only after both writes succeed; after a failed
  // write the sink may already hold part of the member.
  const std::uint64_t start = offset_;
  // A 5-byte name with 100 bytes of data advances the offset by 30 + 5 + 100 = 135.
  offset_ += kLocalHeaderSize + name.size() + data_size;

  std::vector<std::uint8_t>& cd = central_directory_;
  append_u32(cd, kCentralHeaderSignature);
  append_u16(cd, kVersionMadeBy);
  append_member_fields(cd, fields);
  append_u16(cd, 0);  // file comment length
  append_u16(cd, 0);  // disk number start
  append_u16(cd, 0);  // internal attributes
  append_u32(cd, 0);  // external attributes
  // The member's local header position, read back by readers as `local_header_offset`.
  append_u32(cd, static_cast<std::uint32_t>(start));
  cd.insert(cd.end(), name_span.begin(), name_span.end());
  ++count_;
  return {};
}

base::Status ZipWriter::finish() {
  // A directory offset of 0xFFFFFFFF is how zip64 archives mark theirs, so readers (this
  // system's own among them) would refuse it: it counts as past the limit too.
  if (offset_ >= 0xFFFFFFFF || central_directory_.size() >= 0xFFFFFFFF) {
    return base::make_error("archive is past the 4 GiB limit of a zip without zip64");
  }
  std::vector<std::uint8_t> end;
  end.reserve(kEndRecordSize);
  append_u32(end, kEndRecordSignature);
  append_u16(end, 0);  // this disk
  append_u16(end, 0);  // disk where the central directory starts
  // Entries on this disk and entries in all; with one disk they are equal.
  append_u16(end, static_cast<std::uint16_t>(count_));
  append_u16(end, static_cast<std::uint16_t>(count_));
  append_u32(end, static_cast<std::uint32_t>(central_directory_.size()));
  // After the last member, `offset_` is where the central directory starts, since it is written
  // next.
  append_u32(end, static_cast<std::uint32_t>(offset_));
  append_u16(end, 0);  // comment length
  // The directory goes first and the end record after it; the flush happens only once both are
  // written.
  if (auto status = output_.write(central_directory_); !status) return write_failed(std::move(status));
  if (auto status = output_.write(end); !status) return write_failed(std::move(status));
  if (auto status = output_.flush(); !status) return write_failed(std::move(status));
  return {};
}

}  // namespace datasource
