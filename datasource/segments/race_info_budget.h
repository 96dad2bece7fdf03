#pragma once
// What the race information of a document's data segments may take. The records read from every
// boat's members and what is merged from them draw on one budget for the whole document: twice
// the text of the members read so far and 256 MiB, the fixed part once per document. The limit
// grows as each member is read, before its records are, so at every step what was read stays
// within the limit of the text behind it, and at the end within that of all the document's race
// information. A document of one boat is budgeted as its own text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json/record_budget.h"
#include "base/result.h"
#include "datasource/document/boat.h"
#include "datasource/document/document.h"
#include "datasource/document/race_info.h"
#include "datasource/zip/zip_reader.h"

namespace datasource {

class SegmentRaceInfoBudget {
 public:
  // The bytes of the race-information member of the segment at `prefix`, their size added to the
  // text the limit follows; none when the member is missing or cannot be read.
  std::optional<std::vector<uint8_t>> read_member(const ZipArchive& archive, const std::string& prefix);

  base::json::RecordBudget& records() { return records_; }

  // Why boat `key`'s race information is refused once the records passed the limit.
  base::Error refusal(const std::string& key) const;

 private:
  uint64_t text_bytes_ = 0;
  base::json::RecordBudget records_{document_record_limit(0)};
};

// Race information of the boats' data segments, by boat key for each boat that has segments,
// read within one budget for the whole document. Members that cannot be read or do not hold race
// information are passed over; past the budget the read fails with its refusal.
base::Result<std::map<std::string, RaceInfo>> read_segments_race_info(const ZipArchive& archive,
                                                                      const std::vector<Boat>& boats,
                                                                      const std::vector<std::string>& prefixes);

}  // namespace datasource
