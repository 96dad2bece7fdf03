/*
 * Serializes a JSON tree into one output string. write_value recurses through the tree, handing
 * numbers to write_number and texts and member names to write_string. Pretty output differs only
 * in the newline and indent before each element, the one before a non-empty container's closing
 * bracket, and the space after a colon. Arrays are read through ArrayElements, so packed and plain
 * arrays take one path.
 */
#include "base/json/writer.h"

#include <cmath>

#include "base/json/array_elements.h"
#include "base/json/number_text.h"

namespace base::json {
namespace {

void write_number(std::string& out, const JsonValue& v) {
  switch (v.kind()) {
    case JsonKind::UInt: append_u64(out, v.as_uint()); return;
    case JsonKind::NegInt: append_i64(out, v.as_negint()); return;
    default: break;
  }
  double d = v.as_float();
  // JSON has no text for NaN or the infinities, so they become null. A finite value marked f32 is
  // narrowed and printed through append_f32.
  if (!std::isfinite(d)) {
    out += "null";
  } else if (v.is_f32()) {
    append_f32(out, static_cast<float>(d));
  } else {
    append_f64(out, d);
  }
}

void write_value(std::string& out, const JsonValue& v, int indent, bool pretty);

void newline(std::string& out, int indent) {
  out += '\n';
  // Depth 3 gives six spaces. indent starts at 0 and only grows, so the cast never sees a negative
  // value.
  out.append(static_cast<size_t>(indent) * 2, ' ');
}

void write_value(std::string& out, const JsonValue& v, int indent, bool pretty) {
  switch (v.kind()) {
    case JsonKind::Null: out += "null"; return;
    case JsonKind::Bool: out += v.as_bool() ? "true" : "false"; return;
    case JsonKind::UInt:
    case JsonKind::NegInt:
    case JsonKind::Float: write_number(out, v); return;
    case JsonKind::String: write_string(out, v.as_string()); return;
    case JsonKind::Array: {
      // A packed array is written element by element from its text, as its plain form would be.
      ArrayElements elements(v);
      out += '[';
      while (const JsonValue* e = elements.next()) {
        // taken() counts the elements handed out so far, so a comma goes before every element
        // after the first.
        if (elements.taken() > 1) out += ',';
        if (pretty) newline(out, indent + 1);
        write_value(out, *e, indent + 1, pretty);
      }
      if (pretty && elements.taken() > 0) newline(out, indent);
      out += ']';
      return;
    }
    case JsonKind::Object: {
      const JsonObject& o = v.as_object();
      out += '{';
      size_t k = 0;
      for (const JsonMember& m : o) {
        // The post-increment puts a comma before every member except the first.
        if (k++) out += ',';
        if (pretty) newline(out, indent + 1);
        write_string(out, m.name);
        out += pretty ? ": " : ":";
        write_value(out, m.value, indent + 1, pretty);
      }
      if (pretty && !o.empty()) newline(out, indent);
      out += '}';
      return;
    }
  }
}

}  // namespace

void write_string(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  // start marks the first byte not yet copied. Plain bytes are copied in runs and flushed only
  // when an escape or the end of the text is reached.
  size_t start = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    unsigned char c = static_cast<unsigned char>(s[k]);
    const char* escape = nullptr;
    char buf[7];
    switch (c) {
      case '"': escape = "\\\""; break;
      case '\\': escape = "\\\\"; break;
      case '\b': escape = "\\b"; break;
      case '\f': escape = "\\f"; break;
      case '\n': escape = "\\n"; break;
      case '\r': escape = "\\r"; break;
      case '\t': escape = "\\t"; break;
      default:
        if (c < 0x20) {
          buf[0] = '\\';
          buf[1] = 'u';
          buf[2] = '0';
          buf[3] = '0';
          buf[4] = hex[c >> 4];
          buf[5] = hex[c & 15];
          buf[6] = 0;
          escape = buf;
        }
    }
    if (escape) {
      out.append(s.data() + start, k - start);
      out += escape;
      start = k + 1;
    }
  }
  out.append(s.data() + start, s.size() - start);
  out += '"';
}

// Both append to out rather than replacing what it holds.
void write_compact(std::string& out, const JsonValue& v) { write_value(out, v, 0, false); }
void write_pretty(std::string& out, const JsonValue& v) { write_value(out, v, 0, true); }

std::string to_compact(const JsonValue& v) {
  std::string out;
  write_compact(out, v);
  return out;
}

std::string to_pretty(const JsonValue& v) {
  std::string out;
  write_pretty(out, v);
  return out;
}

}  // namespace base::json
