/*
 * Estimates the bytes a JSON tree takes from the allocator by summing rounded block sizes. Each
 * kind of value maps to the blocks it owns, and value_heap walks arrays and objects recursively,
 * adding the children's totals to their container's own blocks. A packed array stops the walk at
 * its text.
 */
#include "base/json/value_heap.h"

#include <algorithm>

#include "base/json/packed_array.h"

namespace base::json {

// For n = 40: 40 + 8 + 15 = 63, masked down to 48. For n = 10 the sum masks to 32, which the floor
// also gives.
uint64_t heap_block(uint64_t n) { return n == 0 ? 0 : std::max<uint64_t>(32, (n + 8 + 15) & ~uint64_t{15}); }

// A name of 20 characters costs heap_block(21) = 32 bytes, while one of 15 or fewer costs nothing
// beyond its holder.
uint64_t text_heap(size_t length) { return length > 15 ? heap_block(length + 1) : 0; }

uint64_t string_value_heap(size_t length) {
  return length == 0 ? 0 : heap_block(sizeof(SharedText::Block)) + text_heap(length);
}

uint64_t plain_array_heap(size_t count, uint64_t elements_heap) {
  return heap_block(sizeof(JsonArray)) + heap_block(count * sizeof(JsonValue)) + elements_heap;
}

uint64_t packed_array_heap(size_t text_length) { return heap_block(sizeof(PackedArray)) + text_heap(text_length); }

uint64_t value_heap(const JsonValue& v) {
  switch (v.kind()) {
    case JsonKind::String: return string_value_heap(v.as_string().size());
    case JsonKind::Array: {
      if (v.is_packed()) return packed_array_heap(v.packed_text().size());
      uint64_t elements = 0;
      for (const JsonValue& e : v.as_array()) elements += value_heap(e);
      return plain_array_heap(v.as_array().size(), elements);
    }
    case JsonKind::Object: {
      uint64_t members = heap_block(sizeof(JsonObject)) + heap_block(v.as_object().size() * sizeof(JsonMember));
      for (const JsonMember& m : v.as_object()) members += text_heap(m.name.size()) + value_heap(m.value);
      return members;
    }
    default: return 0;
  }
}

}  // namespace base::json
