#pragma once
// Where a ZipWriter's bytes go.

#include <cstdint>
#include <functional>
#include <span>

#include "base/result.h"

namespace datasource {

// Bytes that lie in an open file: `length` of them from `offset`. A sink that writes to a file
// can let the system copy them from there instead of passing them through this process.
struct FileRange {
  int fd = -1;
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
};

// Reads the range with pread() a piece at a time, no piece longer than `piece_bytes`, and hands
// each piece to `take`: the bytes pass through memory no larger than one piece. A file that ends
// before the range does fails it.
base::Status read_in_pieces(const FileRange& range, std::size_t piece_bytes,
                            const std::function<base::Status(std::span<const std::uint8_t>)>& take);

class ByteSink {
 public:
  // How much of a copied range is read into memory at a time where it is not copied file to file.
  static constexpr std::size_t kReadPiece = std::size_t{1} << 20;

  virtual ~ByteSink() = default;
  // Takes every byte, or fails with the system's error text.
  virtual base::Status write(std::span<const std::uint8_t> bytes) = 0;
  // Takes the bytes of `source`; by default read a piece at a time and written. A sink may put
  // off the copy until flush(), so the range must stay as it is until then.
  virtual base::Status copy(const FileRange& source) {
    return read_in_pieces(source, kReadPiece, [this](std::span<const std::uint8_t> piece) { return write(piece); });
  }
  // Hands on whatever the sink still holds, so that its errors are known now.
  virtual base::Status flush() { return {}; }
};

}  // namespace datasource
