#pragma once
// Building the state file's JSON: members in the order they are put, numbers that always read
// back, texts that are always valid UTF-8.

#include <string>
#include <string_view>

#include "base/json/value.h"

namespace tavio::state {

using base::json::JsonArray;
using base::json::JsonObject;
using base::json::JsonValue;

inline void put(JsonObject& o, std::string_view name, JsonValue value) {
  o.append_unchecked(std::string(name), std::move(value));
}

// A float as written: the value itself when finite, else `fallback`, so the file never holds
// a null where a number is read.
JsonValue f32_or(float value, float fallback);
JsonValue f64_or(double value, double fallback);

bool is_valid_utf8(std::string_view text);
// The text as a JSON string; a byte that is no part of valid UTF-8 becomes U+FFFD, so that
// the file can always be read back.
JsonValue text_value(std::string_view text);

}  // namespace tavio::state
