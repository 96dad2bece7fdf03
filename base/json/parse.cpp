#include "base/json/parse.h"

namespace base::json {

Result<JsonValue> parse_json_value(std::string_view bytes, JsonPacking packing) {
  TextSource src(bytes, nullptr, packing);
  try {
    JsonValue value = src.read_any();
    src.finish();
    return value;
  } catch (Failure& f) {
    return make_error(src.message(f));
  }
}

}  // namespace base::json
