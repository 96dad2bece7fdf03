#pragma once
// What a tree takes from the allocator: the parser weighs an array by it to decide whether to
// keep it packed, and a caller that copies values out of a tree counts it against a budget.

#include <cstddef>
#include <cstdint>

#include "base/json/value.h"

namespace base::json {

// What the allocator takes for a block of n bytes (glibc: a header of 8 bytes, 16-byte steps,
// 32 bytes at least); nothing for none.
uint64_t heap_block(uint64_t n);
// A text longer than the standard library's short-text buffer has a block of its own.
uint64_t text_heap(size_t length);
uint64_t string_value_heap(size_t length);
uint64_t plain_array_heap(size_t count, uint64_t elements_heap);
uint64_t packed_array_heap(size_t text_length);

// The heap a value holds, everything below it included (a packed array counts its text, not the
// elements it stands for; texts and packed buffers it shares count as its own).
uint64_t value_heap(const JsonValue& v);

}  // namespace base::json
