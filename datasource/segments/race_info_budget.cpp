/*
 * Reads each boat's race-information members from the archive under one record budget for the
 * whole document, and merges them by boat key. read_segments_race_info walks the boats and hands
 * every segment prefix to SegmentRaceInfoBudget::read_member, which adds the member's size to the
 * running text total and raises the record limit. The parser then counts its records against that
 * shared budget. A member that fails to parse is passed over, unless the budget reports it was
 * exceeded; then the whole read stops with the boat's refusal.
 */
#include "datasource/segments/race_info_budget.h"

#include <fmt/format.h>

#include "datasource/segments/extract.h"
#include "datasource/segments/segment_format.h"

namespace datasource {

std::optional<std::vector<uint8_t>> SegmentRaceInfoBudget::read_member(const ZipArchive& archive,
                                                                       const std::string& prefix) {
  std::string member = prefix;
  member += kRaceInfoSuffix;
  auto bytes = read_zip_entry(archive, member);
  // A missing or unreadable member adds nothing to the text total, so it cannot raise the limit.
  if (!bytes.ok()) return std::nullopt;
  text_bytes_ += bytes->size();
  // The limit is raised before the caller parses this member, so its records are checked against
  // text that already includes it.
  records_.set_limit(document_record_limit(text_bytes_));
  return std::move(*bytes);
}

base::Error SegmentRaceInfoBudget::refusal(const std::string& key) const {
  return base::make_error(fmt::format("race information of boat {}: {}", key, records_.refusal()));
}

base::Result<std::map<std::string, RaceInfo>> read_segments_race_info(const ZipArchive& archive,
                                                                      const std::vector<Boat>& boats,
                                                                      const std::vector<std::string>& prefixes) {
  SegmentRaceInfoBudget budget;
  std::map<std::string, RaceInfo> out;
  for (const Boat& boat : boats) {
    // Boats of one key share their segments: they are read once.
    if (out.contains(boat.key)) continue;
    const std::vector<std::string> segments = boat_segments(prefixes, boat.key);
    if (segments.empty()) continue;
    RaceInfo info;
    for (const std::string& prefix : segments) {
      auto bytes = budget.read_member(archive, prefix);
      if (!bytes) continue;
      auto member = parse_race_info_json(
          std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), &budget.records());
      if (member.ok()) {
        info.append_new(*member);
      } else if (budget.records().exceeded()) {
        return budget.refusal(boat.key);
      }
    }
    // A boat with segments gets an entry even when none of its members could be read or parsed: a
    // default RaceInfo.
    out.emplace(boat.key, std::move(info));
  }
  return out;
}

}  // namespace datasource
