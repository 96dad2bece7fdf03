#pragma once
// The root record of a sailing document. It is never written back: the JSON body is the
// stored form, and the typed document is derived from it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record.h"
#include "base/result.h"
#include "datasource/document/boat.h"
#include "datasource/document/highlighted_time_range.h"
#include "datasource/document/media_group.h"
#include "datasource/document/race.h"

namespace datasource {

struct Document {
  std::optional<std::string> version;
  std::optional<std::string> event_timezone;
  std::optional<std::string> main_boat_key;
  std::optional<std::string> secondary_boat_key;
  std::optional<std::string> selected_race_key;
  std::vector<Boat> boats;
  std::vector<Race> races;
  std::vector<MediaGroup> media_groups;
  std::vector<HighlightedTimeRange> highlighted_time_ranges;

  static constexpr std::string_view json_name = "Document";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("version", &Document::version),
                           optional("eventTimezone", &Document::event_timezone),
                           optional("mainBoatKey", &Document::main_boat_key),
                           optional("secondaryBoatKey", &Document::secondary_boat_key),
                           optional("selectedRaceKey", &Document::selected_race_key),
                           default_also_null("boats", &Document::boats),
                           default_also_null("races", &Document::races),
                           default_also_null("mediaGroups", &Document::media_groups),
                           default_also_null("highlightedTimeRanges",
                                             &Document::highlighted_time_ranges));
  }
  TAVIO_JSON_RECORD(Document)
  bool operator==(const Document&) const = default;
};

// The memory a document's records may take when they are read from a JSON text of this many
// bytes: twice the text and 256 MiB more. Records are a few times the size of the text that
// describes them; a text of many tiny values (`{}` standing for a record of hundreds of bytes),
// which deflate lets grow a thousandfold, passes the limit and is refused.
uint64_t document_record_limit(uint64_t text_bytes);

// A whole .tvd2 file read straight from its bytes, within the record limit of its size.
base::Result<Document> parse_document_json(std::string_view bytes);

// The document read from the tree of its document.json, within the record limit of the text's size.
base::Result<Document> document_from_body(const base::json::JsonValue& body, uint64_t text_bytes);

}  // namespace datasource
