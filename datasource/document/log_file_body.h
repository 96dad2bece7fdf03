#pragma once
// Body-level operations of a .tvd2 load: completing each log file's reference times from its
// samples and race legs, and gathering each boat's race information before the conversion
// drops it from the logs.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json/record_budget.h"
#include "base/json/value.h"
#include "base/result.h"
#include "datasource/document/channel_index.h"

namespace datasource {

// The object that replaces one log file of the body: "key" and "version" (when present and
// not null), "startTime", "endTime", "displayStartTime", "displayEndTime" and "columns".
// Missing times are computed from the sample times (milliseconds when the first is above
// 1e11) and the legs of its race information. None when a time is missing and there are no
// samples.
std::optional<base::json::JsonValue> complete_log_file_times(
    const base::json::JsonValue& log_file, const std::vector<double>& sample_times);

// Boat key to the merged race information of its log files, ordered by key. Boats that share
// a key have their race information merged, earlier boat first. Fails with the budget's message
// when the merged values would pass it.
base::Result<std::map<std::string, base::json::JsonValue>> collect_body_race_info(
    const base::json::JsonValue& body, base::json::RecordBudget& budget);

// Whether a boat carries race information with content but no channel data in the store
// (`store` is null when the channel data did not go to one).
bool race_info_lacks_channel_data(std::string_view boat_key, const base::json::JsonValue& race_info,
                                  const StoreIndex* store);

}  // namespace datasource
