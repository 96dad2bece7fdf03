#pragma once
// The trailer Insta360 cameras append to their files: a body of binary records and texts,
// then the trailer size, a further 32-bit value and a 32-character magic text. The reader takes
// the last bytes of a file and pulls out the model name and the lens calibrations written as
// numbers separated by underscores.
//
// Never fails with an error; every read is bounded by the bytes it is given.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/media/bytes.h"

namespace datasource {

inline constexpr std::string_view INSTA360_TRAILER_MAGIC = "8db42d694ccc418790edff439fe026bf";
// How much of the end of a file the readers of the trailer look at.
inline constexpr std::size_t kInstaTrailerTailBytes = 65'536;

struct InstaLensRecord {
  std::vector<std::vector<double>> per_lens;  // lens_type lists of values_per_lens values
  std::vector<double> extra;                  // the numbers after them in the same text
  std::uint32_t lens_type = 0;                // 2, 3 or 4
  std::uint32_t values_per_lens = 0;          // 27, 19, 16 or 6

  bool operator==(const InstaLensRecord&) const = default;
};

struct InstaTrailer {
  std::vector<InstaLensRecord> lens_records;  // in the order found, without duplicates
  std::optional<std::string> model_name;      // e.g. "Insta360 X3"
  std::uint32_t trailer_size = 0;             // S, little-endian before the magic; 0 when absent
  std::uint32_t before_magic = 0;             // the value just before the magic; 0 when absent
};

// Nothing when the bytes hold no magic (or fewer than 32 bytes are given).
std::optional<InstaTrailer> parse_insta360_trailer(ByteView tail);

}  // namespace datasource
