#pragma once
// An inline log of a boat in a .tvd2 document: one time per row, one value per channel and
// row (null for a missing value), and the race structure recorded with it.

#include <optional>
#include <string>
#include <vector>

#include "base/json/record.h"
#include "datasource/document/log_values.h"
#include "datasource/document/race_info.h"

namespace datasource {

struct LogFile {
  std::optional<std::string> key;
  std::vector<std::string> columns;
  // Seconds since the epoch, or milliseconds when the first time is above 1e11.
  std::vector<double> index;
  LogValues values;  // one row per entry of `index`, one cell per channel
  std::optional<RaceInfo> race_info;

  static constexpr std::string_view json_name = "LogFile";
  static auto json_members() {
    using namespace base::json;
    return std::make_tuple(optional("key", &LogFile::key),
                           default_also_null("columns", &LogFile::columns),
                           default_also_null("index", &LogFile::index),
                           default_also_null("values", &LogFile::values),
                           optional("raceInfo", &LogFile::race_info));
  }
  TAVIO_JSON_RECORD(LogFile)
  bool operator==(const LogFile&) const = default;
};

}  // namespace datasource
