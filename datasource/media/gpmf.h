#pragma once
// The GPMF telemetry format of GoPro cameras: a nested stream of key-length-value elements,
// each an 8-byte header (four-byte key, type character, structure size, repeat count, all
// big-endian) followed by size × repeat payload bytes padded to a multiple of 4. A type of 0
// marks a payload that is itself a sequence of elements.
//
// The walk never raises an error: an element that does not fit in its parent ends the walk
// of that parent quietly, and nesting deeper than `kMaxGpmfDepth` levels is not entered, so
// hostile input can neither read outside its buffer nor exhaust the stack.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "datasource/media/bytes.h"

namespace datasource {

// Levels of nesting walked: elements at depth 0 to kMaxGpmfDepth - 1.
inline constexpr int kMaxGpmfDepth = 32;

struct GpmfElement {
  FourCC key;
  std::uint8_t type = 0;
  std::uint8_t structure_size = 0;
  std::uint16_t repeat = 0;
  ByteView payload;  // size × repeat bytes, without padding
  int depth = 0;
};

// Called for every element in stream order, before its nested payload (if any) is walked.
using GpmfVisitor = std::function<void(const GpmfElement&)>;

// Walks `bytes` from `depth`, entering every type-0 payload whatever its key.
void walk_gpmf(ByteView bytes, const GpmfVisitor& visit, int depth = 0);

// The values of a payload, each converted to a double, for the types b B s S l L f; nothing
// for any other type. Trailing bytes short of one value are ignored.
std::optional<std::vector<double>> decode_gpmf_values(std::uint8_t type, ByteView payload);

}  // namespace datasource
