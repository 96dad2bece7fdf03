/*
 * Runs the text route with JsonValue as the target and no budget.
 */
#include "base/json/parse.h"

#include "base/json/record.h"

namespace base::json {

Result<JsonValue> parse_json_value(std::string_view bytes, JsonPacking packing) {
  return read_text<JsonValue>(bytes, nullptr, packing);
}

}  // namespace base::json
