#pragma once
// The buffer behind a packed array: its text, shared by the values that copy it, and its elements
// once something has looked into it.

#include <atomic>
#include <cstddef>
#include <string>

#include "base/json/value.h"

namespace base::json {

struct PackedArray {
  std::atomic<std::size_t> references{1};
  const std::string text;
  const JsonPacking packing;  // the rule its elements are read by
  // Made on the first look, by whichever reader comes first; kept until the buffer goes.
  mutable std::atomic<JsonArray*> elements{nullptr};

  PackedArray(std::string t, JsonPacking p) : text(std::move(t)), packing(p) {}
  ~PackedArray() { delete elements.load(std::memory_order_acquire); }
};

// The plain array of a value that was packed and was made plain while its copies shared the
// elements it had looked into: a copy of them, and the packed buffer (this holder's reference),
// kept until the value goes.
struct LookedArray : JsonArray {
  LookedArray(const JsonArray& elements, PackedArray* buffer) : JsonArray(elements), looked(buffer) {}
  ~LookedArray();
  PackedArray* looked;
};

}  // namespace base::json
