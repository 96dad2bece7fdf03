/*
 * Reads a file range through one reused buffer and passes each filled piece to a callback. This
 * lets ByteSink::copy's default stream any length through no more than one piece of memory.
 */
#include "datasource/zip/byte_sink.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace datasource {

base::Status read_in_pieces(const FileRange& range, std::size_t piece_bytes,
                            const std::function<base::Status(std::span<const std::uint8_t>)>& take) {
  // The buffer is the smaller of the range and one piece; an empty range allocates nothing and
  // never calls take.
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<std::uint64_t>(range.length, piece_bytes)));
  for (std::uint64_t done = 0; done < range.length;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), range.length - done));
    std::size_t got = 0;
    // pread may return fewer bytes than asked, so the piece is filled completely first, retrying
    // on EINTR. Every piece but the last is therefore exactly piece.size() bytes.
    while (got < want) {
      const auto at = static_cast<off_t>(range.offset + done + got);
      const ssize_t n = ::pread(range.fd, piece.data() + got, want - got, at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        return base::make_error(fmt::format("read the copied file: {}", std::generic_category().message(errno)));
      }
      // The file became shorter than it was a moment ago.
      if (n == 0) return base::make_error("read the copied file: it ended early");
      got += static_cast<std::size_t>(n);
    }
    if (auto status = take({piece.data(), want}); !status) return status;
    done += want;
  }
  return {};
}

}  // namespace datasource
