#include "datasource/document/race_info_values.h"

#include <set>
#include <string>

#include "base/json/array_elements.h"
#include "base/json/writer.h"

namespace datasource {

using base::json::JsonArray;
using base::json::JsonValue;

std::vector<const JsonValue*> collect_race_info_values(const std::vector<JsonValue>& log_files) {
  std::vector<const JsonValue*> out;
  for (const JsonValue& log_file : log_files) {
    const JsonValue* info = log_file.find("raceInfo");
    if (info && !info->is_null()) out.push_back(info);
  }
  return out;
}

std::optional<JsonValue> merge_race_info_values(const std::vector<const JsonValue*>& values) {
  if (values.empty()) return std::nullopt;
  JsonValue merged = values.front()->is_object() ? *values.front() : JsonValue::make_object();
  for (const char* member : {"races", "events", "legs", "marks"}) {
    JsonArray elements;
    std::set<std::string> taken;
    for (const JsonValue* v : values) {
      const JsonValue* list = v->find(member);
      if (!list || !list->is_array()) continue;
      // Walked one element at a time: a packed list of many equal elements is never unpacked whole.
      base::json::ArrayElements walk(*list);
      while (const JsonValue* element = walk.next()) {
        if (taken.insert(base::json::to_compact(*element)).second) elements.push_back(*element);
      }
    }
    merged.as_object().set(member, JsonValue(std::move(elements)));
  }
  return merged;
}

}  // namespace datasource
