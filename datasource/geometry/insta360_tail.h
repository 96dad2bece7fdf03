#pragma once
// The little the gravity reader needs of an Insta360 trailer: where the trailer starts and the
// camera's model name. The trailer ends with a 32-character magic text; before the magic lie its
// size (u32 little-endian, counted from the trailer start to the end of the file) and one more
// u32, and before those the trailer body of binary records and texts.

#include <cstdint>
#include <optional>
#include <string>

#include "datasource/media/bytes.h"

namespace datasource {

inline constexpr std::string_view kInsta360TrailerMagic = "8db42d694ccc418790edff439fe026bf";

struct Insta360Tail {
  std::optional<std::string> model_name;  // "Insta360 X3" and the like
  std::uint32_t trailer_size = 0;         // 0 when fewer than 8 bytes precede the magic
};

// Reads the last bytes of a file: the magic nearest the end, the size before it and the model
// name from the printable texts of at least 9 characters before it. Nothing without the magic.
std::optional<Insta360Tail> read_insta360_tail(ByteView tail);

}  // namespace datasource
