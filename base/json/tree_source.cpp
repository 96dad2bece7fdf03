/*
 * Builds the found-value text that invalid-type failures quote, choosing the found_* helper by the
 * value's kind; arrays and objects report only that they are a sequence or map, never their
 * content.
 */
#include "base/json/tree_source.h"

namespace base::json {

std::string describe(const JsonValue& v) {
  switch (v.kind()) {
    case JsonKind::Null: return found_null();
    case JsonKind::Bool: return found_bool(v.as_bool());
    case JsonKind::UInt: return found_uint(v.as_uint());
    case JsonKind::NegInt: return found_int(v.as_negint());
    case JsonKind::Float: return found_float(v.as_float());
    case JsonKind::String: return found_string(v.as_string());
    case JsonKind::Array: return found_sequence();
    case JsonKind::Object: return found_map();
  }
  return {};
}

}  // namespace base::json
