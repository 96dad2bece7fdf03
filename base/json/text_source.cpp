/*
 * Reads JSON straight from a byte range, keeping an index i_ into p_ of length n_. Each reader
 * looks past white space, consumes one token, and throws a Failure that carries the index; message
 * later turns that index into a line and column. The scalar reads return numbers, strings and
 * bools to the record readers. parse_value builds a JsonValue tree on shared value and member
 * stacks, adding up each subtree's heap bytes in held_ so that a dense array can be kept as its
 * text instead. skip_value checks a value's syntax without building it.
 */
#include "base/json/text_source.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "base/json/number_text.h"
#include "base/json/value_heap.h"

namespace base::json {

std::string ParsedNumber::describe() const {
  switch (kind) {
    case JsonKind::UInt: return found_uint(u);
    case JsonKind::NegInt: return found_int(i);
    default: return found_float(d);
  }
}

Failure TextSource::make_failure(const char* message, size_t index) const {
  return Failure{message, true, index};
}

// fail_peek points one byte past the current position, clamped to the end, so the reported column
// counts the offending byte. fail_here points just after the bytes consumed so far.
void TextSource::fail_peek(const char* message) const { throw make_failure(message, std::min(i_ + 1, n_)); }
void TextSource::fail_here(const char* message) const { throw make_failure(message, i_); }

std::string TextSource::message(const Failure& f) const {
  if (!f.positioned) return f.message;
  size_t line = 1, column = 0;
  size_t end = std::min(f.index, n_);
  for (size_t k = 0; k < end; ++k) {
    if (p_[k] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return fmt::format("{} at line {} column {}", f.message, line, column);
}

void TextSource::finish() {
  // Only white space may follow the top value; any other byte fails here.
  if (parse_whitespace()) fail_peek("trailing characters");
}

void TextSource::parse_ident(const char* rest) {
  // Matches the rest of a keyword byte by byte after its first letter was eaten, for example "ull"
  // after 'n'. A text that ends early fails with EOF, and a different byte fails with expected
  // ident.
  for (const char* r = rest; *r; ++r) {
    if (i_ >= n_) fail_here("EOF while parsing a value");
    uint8_t c = p_[i_++];
    if (c != static_cast<uint8_t>(*r)) fail_here("expected ident");
  }
}

// Consumes a null and returns true only if a null is next. Any other value is left unread for the
// caller.
bool TextSource::consume_null() {
  auto c = parse_whitespace();
  if (c != 'n') return false;
  eat();
  parse_ident("ull");
  return true;
}

namespace {

bool is_digit(uint8_t c) { return c >= '0' && c <= '9'; }

// Whether a decimal text that did not fit a double is too large (rather than too small).
bool decimal_overflows(const uint8_t* p, size_t n) {
  size_t k = 0;
  if (k < n && p[k] == '-') ++k;
  long long point = 0;  // decimal exponent of the first non-zero digit, +1
  bool seen_nonzero = false, after_dot = false;
  long long leading_fraction_zeros = 0;
  for (; k < n && p[k] != 'e' && p[k] != 'E'; ++k) {
    if (p[k] == '.') {
      after_dot = true;
      continue;
    }
    if (!seen_nonzero) {
      if (p[k] == '0') {
        if (after_dot) ++leading_fraction_zeros;
        continue;
      }
      seen_nonzero = true;
    }
    if (!after_dot) ++point;
  }
  // A number whose digits are all zero cannot overflow.
  if (!seen_nonzero) return false;
  if (point == 0) point = -leading_fraction_zeros;
  long long exponent = 0;
  if (k < n) {
    ++k;
    bool negative = false;
    if (k < n && (p[k] == '+' || p[k] == '-')) negative = p[k++] == '-';
    for (; k < n; ++k) {
      // Exponent digits stop accumulating past a billion. That is far beyond any double's range
      // and keeps the long long sum from overflowing.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (p[k] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return point + exponent > 0;
}

}  // namespace

ParsedNumber TextSource::parse_number(bool positive) {
  // For a negative number the caller has already eaten the minus sign, so start steps back over it
  // and from_chars below sees the sign.
  size_t start = positive ? i_ : i_ - 1;
  if (i_ >= n_) fail_here("EOF while parsing a value");
  uint8_t first = p_[i_++];
  uint64_t significand = 0;
  bool overflow = false;
  // A leading zero may not be followed by more digits, so "01" fails.
  if (first == '0') {
    if (is_digit(peek_or_null())) fail_peek("invalid number");
  } else if (first >= '1' && first <= '9') {
    significand = first - '0';
    while (i_ < n_ && is_digit(p_[i_])) {
      uint64_t digit = p_[i_++] - '0';
      if (!overflow) {
        // The integer part accumulates in 64 bits. Once it would overflow, the remaining digits
        // are only consumed, and the number is read as a float from its text; 18446744073709551616
        // takes this path.
        if (significand > (UINT64_MAX - digit) / 10) {
          overflow = true;
        } else {
          significand = significand * 10 + digit;
        }
      }
    }
  } else {
    fail_here("invalid number");
  }
  bool is_float = overflow;
  if (peek_or_null() == '.') {
    eat();
    size_t digits = 0;
    while (i_ < n_ && is_digit(p_[i_])) {
      ++i_;
      ++digits;
    }
    // A dot needs at least one digit after it. "1." fails, and fails with EOF if the text ends
    // there.
    if (digits == 0) {
      if (i_ < n_) fail_peek("invalid number");
      fail_peek("EOF while parsing a value");
    }
    is_float = true;
  }
  uint8_t e = peek_or_null();
  if (e == 'e' || e == 'E') {
    eat();
    uint8_t sign = peek_or_null();
    if (sign == '+' || sign == '-') eat();
    if (i_ >= n_) fail_here("EOF while parsing a value");
    if (!is_digit(p_[i_++])) fail_here("invalid number");
    while (i_ < n_ && is_digit(p_[i_])) ++i_;
    is_float = true;
  }

  ParsedNumber out;
  // A number with no fraction or exponent is an integer. A positive one is UInt. A negative one is
  // NegInt down to -2^63: 0 - 2^63 in unsigned arithmetic converts to INT64_MIN.
  if (!is_float) {
    if (positive) {
      out.kind = JsonKind::UInt;
      out.u = significand;
      return out;
    }
    if (significand != 0 && significand <= (uint64_t{1} << 63)) {
      out.kind = JsonKind::NegInt;
      out.i = static_cast<int64_t>(0 - significand);
      return out;
    }
    // "-0" becomes a float so its sign is kept. A negative integer below -2^63 falls through to
    // the float read.
    if (significand == 0) {
      out.kind = JsonKind::Float;
      out.d = -0.0;
      return out;
    }
  }
  out.kind = JsonKind::Float;
  const char* b = reinterpret_cast<const char*>(p_ + start);
  const char* end = reinterpret_cast<const char*>(p_ + i_);
  auto r = std::from_chars(b, end, out.d);
  // from_chars reports out of range for both huge and tiny magnitudes, and decimal_overflows tells
  // them apart. So "1e400" fails, while "1e-400" reads as a zero with the number's sign.
  if (r.ec == std::errc::result_out_of_range) {
    if (decimal_overflows(p_ + start, i_ - start)) fail_here("number out of range");
    out.d = positive ? 0.0 : -0.0;
  } else if (r.ec != std::errc() || !std::isfinite(out.d)) {
    fail_here("number out of range");
  }
  return out;
}

namespace {

int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes a code point as 1 to 4 UTF-8 bytes, chosen by range. Callers pass at most 0x10FFFF: a
// single escape gives at most 0xFFFF, and a surrogate pair gives at most 0x10FFFF.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Checks raw UTF-8. The lead byte sets the sequence length, and each continuation byte must have
// the form 10xxxxxx. Truncated sequences, overlong forms, surrogate code points and values above
// 0x10FFFF are refused.
bool valid_utf8(const uint8_t* s, size_t n) {
  size_t k = 0;
  while (k < n) {
    uint8_t c = s[k];
    if (c < 0x80) {
      ++k;
      continue;
    }
    size_t len;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    if (k + len > n) return false;
    for (size_t j = 1; j < len; ++j) {
      if ((s[k + j] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[k + j] & 0x3F);
    }
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    k += len;
  }
  return true;
}

}  // namespace

// Reads exactly four hex digits, most significant first, into a 16-bit value.
uint16_t TextSource::parse_hex4() {
  uint16_t v = 0;
  for (int k = 0; k < 4; ++k) {
    if (i_ >= n_) fail_here("EOF while parsing a string");
    int h = hex_value(p_[i_++]);
    if (h < 0) fail_here("unexpected end of hex escape");
    v = static_cast<uint16_t>((v << 4) | h);
  }
  return v;
}

void TextSource::parse_escape(std::string& out) {
  if (i_ >= n_) fail_here("EOF while parsing a string");
  uint8_t c = p_[i_++];
  switch (c) {
    case '"': out += '"'; return;
    case '\\': out += '\\'; return;
    case '/': out += '/'; return;
    case 'b': out += '\b'; return;
    case 'f': out += '\f'; return;
    case 'n': out += '\n'; return;
    case 'r': out += '\r'; return;
    case 't': out += '\t'; return;
    case 'u': break;
    default: fail_here("invalid escape");
  }
  uint32_t n1 = parse_hex4();
  // A trailing surrogate cannot stand first.
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) fail_here("invalid unicode code point");
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    append_utf8(out, n1);
    return;
  }
  // A leading surrogate must be followed by the escape of a trailing one.
  for (char expected : {'\\', 'u'}) {
    if (i_ >= n_) fail_here("EOF while parsing a string");
    if (p_[i_++] != static_cast<uint8_t>(expected)) fail_here("lone leading surrogate in hex escape");
  }
  uint32_t n2 = parse_hex4();
  if (n2 < 0xDC00 || n2 > 0xDFFF) fail_here("lone leading surrogate in hex escape");
  append_utf8(out, (((n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
}

// Reads a string after its opening quote.
void TextSource::parse_string(std::string& out) {
  out.clear();
  // start marks the run of plain bytes not yet copied. Each run is appended in one piece at an
  // escape or at the closing quote.
  size_t start = i_;
  bool ascii = true;
  for (;;) {
    // Fast scan of plain bytes.
    while (i_ < n_) {
      uint8_t c = p_[i_];
      if (c == '"' || c == '\\' || c < 0x20) break;
      if (c >= 0x80) ascii = false;
      ++i_;
    }
    if (i_ >= n_) fail_here("EOF while parsing a string");
    uint8_t c = p_[i_];
    if (c == '"') {
      out.append(reinterpret_cast<const char*>(p_ + start), i_ - start);
      ++i_;
      // UTF-8 is validated only when some byte of 0x80 or more was seen, and the check runs over
      // the whole decoded text.
      if (!ascii && !valid_utf8(reinterpret_cast<const uint8_t*>(out.data()), out.size())) {
        fail_here("invalid unicode code point");
      }
      return;
    }
    if (c == '\\') {
      out.append(reinterpret_cast<const char*>(p_ + start), i_ - start);
      ++i_;
      parse_escape(out);
      // An escape that produced non-ASCII text also turns on the final validation.
      if (out.size() && static_cast<uint8_t>(out.back()) >= 0x80) ascii = false;
      start = i_;
      continue;
    }
    // A raw byte below 0x20 inside a string is refused. The index first moves past it so the
    // column counts that byte.
    ++i_;
    fail_here("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

// Skipped strings are still fully checked, but they are decoded into scratch_ and not kept.
void TextSource::skip_string() { parse_string(scratch_); }

std::string TextSource::read_string() {
  return positioned([&] {
    auto c = parse_whitespace();
    if (!c) fail_peek("EOF while parsing a value");
    // A value of another type is read through so the invalid type message can describe it.
    if (*c != '"') invalid_type_here(kExpectString);
    eat();
    std::string s;
    parse_string(s);
    return s;
  });
}

ParsedNumber TextSource::read_number(std::string_view expectation) {
  return positioned([&] {
    auto c = parse_whitespace();
    if (!c) fail_peek("EOF while parsing a value");
    if (*c == '-') {
      eat();
      return parse_number(false);
    }
    if (is_digit(*c)) return parse_number(true);
    invalid_type_here(expectation);
  });
}

bool TextSource::read_bool() {
  return positioned([&] {
    auto c = parse_whitespace();
    if (!c) fail_peek("EOF while parsing a value");
    if (*c == 't') {
      eat();
      parse_ident("rue");
      return true;
    }
    if (*c == 'f') {
      eat();
      parse_ident("alse");
      return false;
    }
    invalid_type_here(kExpectBool);
  });
}

// Reads the scalar that stands where another type was expected, so the message can quote it. For
// example, expecting a string at 42 gives "invalid type: integer `42`, expected a string". Arrays
// and objects are named without being read.
void TextSource::invalid_type_here(std::string_view expectation) {
  uint8_t c = peek_or_null();
  std::string found;
  switch (c) {
    case 'n': eat(); parse_ident("ull"); found = found_null(); break;
    case 't': eat(); parse_ident("rue"); found = found_bool(true); break;
    case 'f': eat(); parse_ident("alse"); found = found_bool(false); break;
    case '-': eat(); found = parse_number(false).describe(); break;
    case '"': {
      eat();
      std::string s;
      parse_string(s);
      found = found_string(s);
      break;
    }
    case '[': found = found_sequence(); break;
    case '{': found = found_map(); break;
    default:
      if (is_digit(c)) {
        found = parse_number(true).describe();
        break;
      }
      fail_peek("expected value");
  }
  fail_invalid_type(found, expectation);
}

// Returns the failure for what follows a sequence that should have ended, without throwing it. A
// comma followed by ] is a trailing comma, the end of text is EOF, and anything else is trailing
// characters.
std::optional<Failure> TextSource::end_seq() {
  auto c = parse_whitespace();
  if (c == ']') {
    eat();
    return std::nullopt;
  }
  if (c == ',') {
    eat();
    auto d = parse_whitespace();
    return make_failure(d == ']' ? "trailing comma" : "trailing characters", std::min(i_ + 1, n_));
  }
  return make_failure(c ? "trailing characters" : "EOF while parsing a list", std::min(i_ + 1, n_));
}

std::optional<Failure> TextSource::end_map() {
  auto c = parse_whitespace();
  if (c == '}') {
    eat();
    return std::nullopt;
  }
  const char* message = !c ? "EOF while parsing an object" : (c == ',' ? "trailing comma" : "trailing characters");
  return make_failure(message, std::min(i_ + 1, n_));
}

// Moves to the next list element; first tells whether a comma must come before it. Returns false
// when ] is next, and the caller eats that bracket. "[1,]" fails with trailing comma, and "[1 2]"
// fails with expected `,` or `]`.
bool TextSource::next_element(bool& first) {
  auto c = parse_whitespace();
  if (c == ']') return false;
  if (c == ',' && !first) {
    eat();
    c = parse_whitespace();
  } else if (c) {
    if (!first) fail_peek("expected `,` or `]`");
    first = false;
  } else {
    fail_peek("EOF while parsing a list");
  }
  if (c == ']') fail_peek("trailing comma");
  if (!c) fail_peek("EOF while parsing a value");
  return true;
}

// Works like next_element for object keys, and also requires the key to be a string, which it
// reads into key.
bool TextSource::next_key(bool& first, std::string& key) {
  auto c = parse_whitespace();
  if (c == '}') return false;
  if (c == ',' && !first) {
    eat();
    c = parse_whitespace();
  } else if (c) {
    if (!first) fail_peek("expected `,` or `}`");
    first = false;
  } else {
    fail_peek("EOF while parsing an object");
  }
  if (c == '"') {
    eat();
    parse_string(key);
    return true;
  }
  if (c == '}') fail_peek("trailing comma");
  if (c) fail_peek("key must be a string");
  fail_peek("EOF while parsing a value");
}

void TextSource::parse_object_colon() {
  auto c = parse_whitespace();
  if (c == ':') {
    eat();
    return;
  }
  fail_peek(c ? "expected `:`" : "EOF while parsing an object");
}

JsonValue TextSource::read_any() { return parse_value(); }

namespace {

// An array is packed once its plain form passes this many times its text and this slack: small
// arrays stay plain whatever they hold.
constexpr uint64_t kPackingRatio = 3;
constexpr uint64_t kPackingSlack = uint64_t{1} << 20;

}  // namespace

JsonValue TextSource::parse_value() {
  // held_ is reset so a scalar reports no heap. Strings, arrays and objects set it to the heap
  // their value takes, and the enclosing array or object adds these amounts up.
  held_ = 0;
  auto c = parse_whitespace();
  if (!c) fail_peek("EOF while parsing a value");
  switch (*c) {
    case 'n': eat(); parse_ident("ull"); return JsonValue();
    case 't': eat(); parse_ident("rue"); return JsonValue(true);
    case 'f': eat(); parse_ident("alse"); return JsonValue(false);
    case '"': {
      eat();
      std::string s;
      parse_string(s);
      held_ = string_value_heap(s.size());
      return JsonValue(std::move(s));
    }
    case '[': return parse_array();
    case '{': return parse_object();
    case '-': {
      eat();
      ParsedNumber n = parse_number(false);
      // A negative number keeps integer form only as NegInt; -0 and magnitudes beyond -2^63 become
      // doubles.
      return n.kind == JsonKind::NegInt ? JsonValue(static_cast<long long>(n.i)) : JsonValue(n.d);
    }
    default:
      if (is_digit(*c)) {
        ParsedNumber n = parse_number(true);
        return n.kind == JsonKind::UInt ? JsonValue(static_cast<unsigned long long>(n.u)) : JsonValue(n.d);
      }
      fail_peek("expected value");
  }
}

JsonValue TextSource::parse_array() {
  // start is at the opening bracket, so a packed array keeps its whole text, brackets included.
  const size_t start = i_;
  // keep_next_array_plain_ applies to this one array only. It is cleared before the elements are
  // read, so nested arrays may still pack.
  const bool may_pack = packing_ != JsonPacking::None && !keep_next_array_plain_;
  // With DenseArrays, the slack means only arrays larger than their text by over a megabyte can
  // pack. Any other non-None packing compares by the ratio alone.
  const uint64_t slack = packing_ == JsonPacking::DenseArrays ? kPackingSlack : 0;
  keep_next_array_plain_ = false;
  enter();
  eat();
  size_t base = value_stack_.size();
  uint64_t elements_heap = 0;
  bool first = true;
  while (next_element(first)) {
    // Elements go onto value_stack_, which nested arrays share. base marks where this array's
    // elements begin, and each nested call cuts the stack back to its own base before returning.
    value_stack_.push_back(parse_value());
    elements_heap += held_;
    // This test runs after every element, comparing the plain form so far with the text so far.
    // With DenseArrays, 5 MiB of plain form from 1 MiB of text gives 5 MiB > 3 MiB + 1 MiB, so the
    // array packs.
    if (may_pack && plain_array_heap(value_stack_.size() - base, elements_heap) >
                        kPackingRatio * (i_ - start) + slack) {
      // Too dense to hold plain: the rest is only checked, and the array keeps its text.
      value_stack_.resize(base);
      while (next_element(first)) skip_value();
      // Eats the closing bracket that next_element saw.
      eat();
      leave();
      JsonValue packed =
          JsonValue::packed_array(std::string(reinterpret_cast<const char*>(p_ + start), i_ - start), packing_);
      // A packed array counts only what its text buffer takes.
      held_ = packed_array_heap(i_ - start);
      return packed;
    }
  }
  eat();  // the closing bracket, seen by next_element
  leave();
  JsonArray items;
  items.reserve(value_stack_.size() - base);
  // Elements are moved out of the shared stack, and the stack is then cut back to base.
  for (size_t k = base; k < value_stack_.size(); ++k) items.push_back(std::move(value_stack_[k]));
  value_stack_.resize(base);
  held_ = plain_array_heap(items.size(), elements_heap);
  return JsonValue(std::move(items));
}

JsonValue TextSource::parse_object() {
  enter();
  eat();
  size_t base = member_stack_.size();
  bool first = true;
  std::string key;
  // A repeated name keeps its first place and takes its last value. Small objects are searched
  // directly; large ones through an index built on demand.
  std::unordered_map<std::string, size_t> index;
  // While at most 16 members are held, lookups scan them directly. Once 17 are held, the index is
  // built from all of them on the next lookup and kept up to date from then on.
  constexpr size_t kLinearLimit = 16;
  // The members' heap bytes: a repeated name's replaced value stays counted, which only packs
  // the enclosing array sooner.
  uint64_t members_heap = 0;
  while (next_key(first, key)) {
    parse_object_colon();
    JsonValue value = parse_value();
    size_t count = member_stack_.size() - base;
    size_t found = SIZE_MAX;
    if (count <= kLinearLimit) {
      for (size_t k = base; k < member_stack_.size(); ++k) {
        if (member_stack_[k].name == key) {
          found = k;
          break;
        }
      }
    } else {
      if (index.empty()) {
        for (size_t k = base; k < member_stack_.size(); ++k) index.emplace(member_stack_[k].name, k);
      }
      auto it = index.find(key);
      if (it != index.end()) found = it->second;
    }
    if (found != SIZE_MAX) {
      // A repeated name replaces the value in place, so {"a":1,"b":2,"a":3} gives a:3 first, then
      // b:2.
      member_stack_[found].value = std::move(value);
    } else {
      if (!index.empty()) index.emplace(key, member_stack_.size());
      member_stack_.push_back(JsonMember{key, std::move(value)});
      // Only a new name adds its key's heap. Every value's held_ is added after this.
      members_heap += text_heap(key.size());
    }
    members_heap += held_;
  }
  eat();  // the closing brace
  leave();
  JsonObject object;
  object.reserve(member_stack_.size() - base);
  // The object's own heap is its block, its member array, and what its members hold.
  held_ = heap_block(sizeof(JsonObject)) + heap_block((member_stack_.size() - base) * sizeof(JsonMember)) +
          members_heap;
  for (size_t k = base; k < member_stack_.size(); ++k) {
    // Names are already unique at this point, so members are appended without a check.
    object.append_unchecked(std::move(member_stack_[k].name), std::move(member_stack_[k].value));
  }
  member_stack_.resize(base);
  return JsonValue(std::move(object));
}

// Turns a packed array's text back into plain elements by reading it with a fresh source that has
// no budget. keep_next_array_plain_ stops that outer array from packing again, while its nested
// arrays may still pack under packing.
JsonArray TextSource::unpack_array(std::string_view text, JsonPacking packing) {
  TextSource source(text, nullptr, packing);
  source.keep_next_array_plain_ = true;
  JsonValue plain = source.parse_value();
  return std::move(plain.as_array());
}

// Checks a value's syntax and nesting without building anything. parse_array uses it for the rest
// of a packed array.
void TextSource::skip_value() {
  auto c = parse_whitespace();
  if (!c) fail_peek("EOF while parsing a value");
  switch (*c) {
    case 'n': eat(); parse_ident("ull"); return;
    case 't': eat(); parse_ident("rue"); return;
    case 'f': eat(); parse_ident("alse"); return;
    case '"': eat(); skip_string(); return;
    case '-': eat(); parse_number(false); return;
    case '[': {
      enter();
      eat();
      bool first = true;
      while (next_element(first)) skip_value();
      eat();
      leave();
      return;
    }
    case '{': {
      enter();
      eat();
      bool first = true;
      std::string key;
      while (next_key(first, key)) {
        parse_object_colon();
        skip_value();
      }
      eat();
      leave();
      return;
    }
    default:
      if (is_digit(*c)) {
        parse_number(true);
        return;
      }
      fail_peek("expected value");
  }
}

}  // namespace base::json
