// The text entries: each reads exactly one record from the bytes, then only white space.

#include "base/json/record.h"
#include "datasource/document/boat.h"
#include "datasource/document/channel_index.h"
#include "datasource/document/document.h"
#include "datasource/document/race_info.h"

namespace datasource {

// Example: a 10 MiB text allows 20 MiB plus 256 MiB, that is 276 MiB of records.
uint64_t document_record_limit(uint64_t text_bytes) { return 2 * text_bytes + (uint64_t{256} << 20); }

base::Result<Document> parse_document_json(std::string_view bytes) {
  // The budget lives only for this one read.
  base::json::RecordBudget budget(document_record_limit(bytes.size()));
  return base::json::read_text<Document>(bytes, &budget);
}

// The tree no longer knows the size of the text it came from, so the caller passes it to size the
// budget.
base::Result<Document> document_from_body(const base::json::JsonValue& body, uint64_t text_bytes) {
  base::json::RecordBudget budget(document_record_limit(text_bytes));
  return base::json::from_json_value<Document>(body, &budget);
}

// Uses the caller's budget, so several reads can share one limit.
base::Result<RaceInfo> parse_race_info_json(std::string_view bytes, base::json::RecordBudget* budget) {
  return base::json::read_text<RaceInfo>(bytes, budget);
}

// No budget is passed, so no record limit is set here.
base::Result<Metadata> parse_segment_metadata(std::string_view bytes) {
  return base::json::read_text<Metadata>(bytes);
}

base::Result<StoreIndex> parse_store_index(std::string_view bytes) {
  return base::json::read_text<StoreIndex>(bytes);
}

// No budget is passed here either.
base::Result<std::vector<Annotation>> annotations_from_json_value(const base::json::JsonValue& v) {
  return base::json::from_json_value<std::vector<Annotation>>(v);
}

}  // namespace datasource
