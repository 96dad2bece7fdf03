/*
 * Rewrites the body's "boats" array in place. Each object boat is rebuilt member by member: its
 * "logFiles" array becomes what complete_log_file_times makes of each entry, and a
 * "binColsMetadataVersion" member is set. Boats and log files are paired with the typed model by
 * position, and entries with no typed counterpart get an empty sample list. Nothing changes when
 * "boats" is absent or not an array.
 */
#include "datasource/document/tvd2_conversion.h"

#include "base/log.h"
#include "datasource/document/log_file_body.h"

namespace datasource {

using base::json::JsonArray;
using base::json::JsonMember;
using base::json::JsonObject;
using base::json::JsonValue;

void convert_tvd2_log_files(JsonValue& body, const Document& model,
                            uint32_t bin_cols_metadata_version) {
  JsonValue* boats = body.find("boats");
  if (!boats || !boats->is_array()) return;
  // The samples passed for log files that the typed model has no entry for.
  static const std::vector<double> kNoSamples;
  JsonArray& list = boats->as_array();
  // Each boat is converted into a record of its own, and the records take the boats' places only
  // once all are made: running out of memory part way leaves the body as it was.
  std::vector<JsonValue> converted(list.size());
  for (size_t b = 0; b < list.size(); ++b) {
    // A non-object boat leaves its converted slot null, so the final loop keeps the original value
    // there.
    if (!list[b].is_object()) continue;
    const Boat* typed = b < model.boats.size() ? &model.boats[b] : nullptr;
    JsonObject boat;
    for (const JsonMember& member : list[b].as_object()) {
      if (member.name != "logFiles" || !member.value.is_array()) {
        boat.append_unchecked(member.name, member.value);
        continue;
      }
      JsonArray kept;
      const JsonArray& logs = member.value.as_array();
      for (size_t l = 0; l < logs.size(); ++l) {
        const bool has_model = typed && l < typed->log_files.size();
        // An empty result drops the log file; the number dropped is counted below from the size
        // difference.
        auto log = complete_log_file_times(logs[l], has_model ? typed->log_files[l].index : kNoSamples);
        if (log) kept.push_back(std::move(*log));
      }
      if (const size_t dropped = logs.size() - kept.size(); dropped > 0) {
        base::log("tavio",
                  "tvd2 conversion: dropped {} log file(s) with no samples and no reference times from boat {}",
                  dropped, typed ? typed->key : std::string("?"));
      }
      boat.append_unchecked(member.name, JsonValue(std::move(kept)));
    }
    // Set after all members are copied, so it replaces a member of that name if the boat already
    // had one.
    boat.set("binColsMetadataVersion", JsonValue(bin_cols_metadata_version));
    converted[b] = JsonValue(std::move(boat));
  }
  for (size_t b = 0; b < list.size(); ++b) {
    if (!converted[b].is_null()) list[b] = std::move(converted[b]);
  }
}

}  // namespace datasource
