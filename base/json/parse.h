#pragma once
// Reading a JSON text into the tree.

#include <string_view>

#include "base/json/value.h"
#include "base/result.h"

namespace base::json {

// Reads exactly one JSON value from the bytes; only white space may follow it. Nesting deeper
// than 127 arrays and objects fails with "recursion limit exceeded". With DenseArrays, dense
// arrays are held packed (see JsonPacking); the tree reads, writes and compares the same.
Result<JsonValue> parse_json_value(std::string_view bytes, JsonPacking packing = JsonPacking::None);

}  // namespace base::json
