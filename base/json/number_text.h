#pragma once
// Numbers as JSON text: the shortest digits that read back to the same float, laid out in
// decimal notation for moderate magnitudes ("3.0", "0.001", "1234.5") and in exponent notation
// otherwise ("1e16", "1.5e-7"). A whole float keeps a ".0" so it reads back as a float.

#include <cstdint>
#include <string>

namespace base::json {

// Finite values only; callers decide what a NaN or an infinity becomes.
void append_f64(std::string& out, double value);
void append_f32(std::string& out, float value);
void append_u64(std::string& out, uint64_t value);
void append_i64(std::string& out, int64_t value);

std::string format_f64(double value);

}  // namespace base::json
