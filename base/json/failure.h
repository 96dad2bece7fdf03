#pragma once
// The reading failure that travels inside the JSON readers, and the texts of the record
// messages. A Failure never leaves base::json: the entry points turn it into an error text.

#include <cstdint>
#include <string>
#include <string_view>

namespace base::json {

struct Failure {
  std::string message;
  // Set by the text route: the number of bytes taken when the reader stopped.
  bool positioned = false;
  size_t index = 0;
};

[[noreturn]] void fail(std::string message);

// {found} descriptions of the value met.
std::string found_uint(uint64_t v);
std::string found_int(int64_t v);
std::string found_float(double v);
std::string found_bool(bool v);
std::string found_string(std::string_view s);
inline std::string found_null() { return "null"; }
inline std::string found_sequence() { return "sequence"; }
inline std::string found_map() { return "map"; }

[[noreturn]] void fail_invalid_type(std::string_view found, std::string_view expectation);
[[noreturn]] void fail_invalid_value(std::string_view found, std::string_view expectation);
[[noreturn]] void fail_invalid_length(size_t n, std::string_view expectation);
[[noreturn]] void fail_missing_field(std::string_view member);
[[noreturn]] void fail_duplicate_field(std::string_view member);

// Expectations of the plain value types.
inline constexpr std::string_view kExpectString = "a string";
inline constexpr std::string_view kExpectSequence = "a sequence";
inline constexpr std::string_view kExpectMap = "a map";
inline constexpr std::string_view kExpectBool = "a boolean";
inline constexpr std::string_view kExpectF64 = "f64";

}  // namespace base::json
