#pragma once
// A race document of one boat that also holds one stored member far larger than the rest, for
// the tests and benchmarks of saves whose memory must not grow with a member's size. The
// member's bytes are zeros but for each MiB's number in its first eight bytes; they are copied
// into the document from a sparse file, so that even a document of a GiB is made in moments.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/read_file.h"
#include "base/result.h"
#include "datasource/segments/segment_format.h"
#include "datasource/zip/buffered_file_writer.h"
#include "datasource/zip/zip_codec.h"
#include "datasource/zip/zip_format.h"
#include "datasource/zip/zip_writer.h"

namespace test_support {

inline constexpr std::string_view kLargeMemberName = "attachments/race.mp4";

// Writes the document at `path` with the large member `size` bytes long (whole MiB); gives the
// member's CRC-32.
inline base::Result<std::uint32_t> write_document_with_large_member(const std::filesystem::path& path,
                                                                    std::uint64_t size) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const auto system_error = [](std::string_view what) {
    return base::make_error(std::string(what) + ": " + std::generic_category().message(errno));
  };
  const std::filesystem::path payload = std::filesystem::path(path).replace_extension("payload");
  std::uint32_t crc = datasource::zip_crc32({});
  {
    const int fd = ::open(payload.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return system_error("create the payload");
    std::vector<std::uint8_t> block(kMiB);
    bool written = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (std::uint64_t i = 0; written && i < size / kMiB; ++i) {
      for (int k = 0; k < 8; ++k) block[k] = static_cast<std::uint8_t>(i >> (8 * k));
      written = ::pwrite(fd, block.data(), 8, static_cast<off_t>(i * kMiB)) == 8;
      crc = datasource::zip_crc32(block, crc);
    }
    ::close(fd);
    if (!written) return system_error("write the payload");
  }
  auto source = base::open_regular_file(payload);
  std::filesystem::remove(payload);
  if (!source) return base::make_error("open the payload: " + source.error());

  auto out = datasource::BufferedFileWriter::create_new(path);
  if (!out) return std::move(out).take_error();
  datasource::ZipWriter zip(*out, 1.7e9);
  const auto text = [](std::string_view s) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  const std::string prefix = "data/B/2024-05-01/0800Z/full/";
  const std::vector<double> index{1.7e12 + 1000, 1.7e12 + 2000};
  const std::vector<double> latitude{59.1, 59.2};
  base::Status status = zip.add_file(".orvantavio_version", text("3"));
  if (status) status = zip.add_file("document.json", text(R"({"version":"3","boats":[{"key":"B","name":"Bee"}]})"));
  const std::string metadata = datasource::segment_metadata_text(1, 2, {{"Lat", true}});
  if (status) status = zip.add_file(prefix + "_metadata.json", text(metadata));
  if (status) status = zip.add_file(prefix + "_index.dat", datasource::encode_dat_f64(1, index));
  if (status) status = zip.add_file(prefix + "Lat.dat", datasource::encode_dat_f64(1, latitude));
  if (status) status = zip.add_file("attachments/notes.txt", text("Crew: Ann, Bo.\n"));
  if (status) {
    status = zip.copy_entry(kLargeMemberName, datasource::zipfmt::kMethodStored, crc, size,
                            datasource::FileRange{source->fd(), 0, size});
  }
  if (status) status = zip.finish();
  if (auto closed = out->close(); status && !closed) status = std::move(closed);
  if (!status) return std::move(status).take_error();
  return crc;
}

}  // namespace test_support
