#include "datasource/document/race_info_values.h"

#include <algorithm>
#include <array>
#include <set>
#include <string>

#include "base/json/array_elements.h"
#include "base/json/value_heap.h"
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

namespace {

constexpr std::array<const char*, 4> kLists = {"races", "events", "legs", "marks"};

// A text's place in the set of those taken: a tree node beside the text's own block.
const uint64_t kTakenNodeHeap = base::json::heap_block(sizeof(std::string) + 4 * sizeof(void*));

// The first value's members, its lists left empty for the merge to fill in their places.
JsonValue merge_base(const JsonValue& first) {
  JsonValue out = JsonValue::make_object();
  if (!first.is_object()) return out;
  for (const base::json::JsonMember& m : first.as_object()) {
    const bool list = std::find(kLists.begin(), kLists.end(), std::string_view(m.name)) != kLists.end();
    out.as_object().append_unchecked(m.name, list ? JsonValue::make_array() : m.value);
  }
  return out;
}

}  // namespace

base::Result<std::optional<JsonValue>> merge_race_info_values(const std::vector<const JsonValue*>& values,
                                                              base::json::RecordBudget& budget) {
  if (values.empty()) return std::optional<JsonValue>();
  JsonValue merged = merge_base(*values.front());
  if (!budget.take(base::json::value_heap(merged))) return base::make_error(budget.refusal());
  for (const char* member : kLists) {
    JsonArray elements;
    std::set<std::string> taken;
    for (const JsonValue* v : values) {
      const JsonValue* list = v->find(member);
      if (!list || !list->is_array()) continue;
      // Walked one element at a time: a packed list of many equal elements is never unpacked whole.
      base::json::ArrayElements walk(*list);
      while (const JsonValue* element = walk.next()) {
        auto [text, fresh] = taken.insert(base::json::to_compact(*element));
        if (!fresh) continue;
        // The copy, its place in the list (which may double) and its text.
        const uint64_t held = base::json::value_heap(*element) + 2 * sizeof(JsonValue) + kTakenNodeHeap +
                              base::json::text_heap(text->size());
        if (!budget.take(held)) return base::make_error(budget.refusal());
        elements.push_back(*element);
      }
    }
    merged.as_object().set(member, JsonValue(std::move(elements)));
  }
  return std::optional<JsonValue>(std::move(merged));
}

}  // namespace datasource
