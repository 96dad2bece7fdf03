#pragma once
// The protocol-buffers wire format, read field by field from untrusted bytes: every length is
// checked against the message before it is used, and a field that cannot be read ends the walk.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "datasource/media/bytes.h"

namespace datasource {

// A base-128 varint: the value and the bytes it used; nothing when the bytes run out or the
// varint is longer than 10 bytes.
std::optional<std::pair<std::uint64_t, std::size_t>> read_varint(ByteView bytes);

struct ProtoFixed64 {
  double value = 0;  // little-endian IEEE 754 double
};
struct ProtoFixed32 {
  double value = 0;  // little-endian IEEE 754 single, widened
};

struct ProtoField {
  std::uint64_t number = 0;
  std::variant<std::uint64_t, ProtoFixed64, ProtoFixed32, ByteView> value;
};

// The field at `pos`, moving `pos` past it; nothing at the end of the message, for a group or
// unknown wire type, or for a value that runs past the message.
std::optional<ProtoField> next_proto_field(ByteView message, std::size_t& pos);

// The fixed64 and fixed32 values of the message's fields in order, up to the first field that
// cannot be read.
std::vector<double> proto_fixed_values(ByteView message);

// Each group of 4 bytes as a little-endian float, widened.
std::vector<double> dji_floats_to_f64(ByteView bytes);

}  // namespace datasource
