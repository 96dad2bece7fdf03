#pragma once
// JSON text from a tree: compact, or pretty with a two-space indent and ": " after names.
// Members in their order, integers as integers, floats in their shortest form ("3.0", "0.1",
// "1e16"); a float that is not finite is written as null. Pretty output has no final newline;
// empty containers are written as [] and {}.

#include <string>

#include "base/json/value.h"

namespace base::json {

std::string to_compact(const JsonValue& v);
std::string to_pretty(const JsonValue& v);

void write_compact(std::string& out, const JsonValue& v);
void write_pretty(std::string& out, const JsonValue& v);
// A JSON string literal.
void write_string(std::string& out, std::string_view s);

}  // namespace base::json
