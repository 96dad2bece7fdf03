#include "base/json/record.h"

namespace base::json {

Result<JsonValue> parse_json_value(std::string_view bytes) { return read_text<JsonValue>(bytes); }

}  // namespace base::json
