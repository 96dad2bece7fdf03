#include "datasource/document/tvd2_conversion.h"

#include "base/log.h"
#include "datasource/document/log_file_body.h"

namespace datasource {

using base::json::JsonArray;
using base::json::JsonValue;

void convert_tvd2_log_files(JsonValue& body, const Document& model,
                            uint32_t bin_cols_metadata_version) {
  JsonValue* boats = body.find("boats");
  if (!boats || !boats->is_array()) return;
  static const std::vector<double> kNoSamples;
  JsonArray& list = boats->as_array();
  for (size_t b = 0; b < list.size(); ++b) {
    JsonValue& boat = list[b];
    if (boat.is_object()) boat.as_object().set("binColsMetadataVersion", JsonValue(bin_cols_metadata_version));
    JsonValue* log_files = boat.find("logFiles");
    if (!log_files || !log_files->is_array()) continue;
    const Boat* typed = b < model.boats.size() ? &model.boats[b] : nullptr;
    JsonArray kept;
    const JsonArray& logs = log_files->as_array();
    for (size_t l = 0; l < logs.size(); ++l) {
      const bool has_model = typed && l < typed->log_files.size();
      auto converted = complete_log_file_times(logs[l], has_model ? typed->log_files[l].index : kNoSamples);
      if (converted) kept.push_back(std::move(*converted));
    }
    const size_t dropped = logs.size() - kept.size();
    *log_files = JsonValue(std::move(kept));
    if (dropped > 0) {
      base::log("tavio",
                "tvd2 conversion: dropped {} log file(s) with no samples and no reference times from boat {}",
                dropped, typed ? typed->key : std::string("?"));
    }
  }
}

}  // namespace datasource
