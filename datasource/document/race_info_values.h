#pragma once
// Race information as JSON values, gathered from several log files or data segments of one
// boat and merged into one object.

#include <optional>
#include <vector>

#include "base/json/record_budget.h"
#include "base/json/value.h"
#include "base/result.h"

namespace datasource {

// The "raceInfo" values of the log files that have one that is not null, in order
// (references into `log_files`, no copies).
std::vector<const base::json::JsonValue*> collect_race_info_values(
    const std::vector<base::json::JsonValue>& log_files);

// One object: a copy of the first value when it is an object (else an empty object) whose
// "races", "events", "legs" and "marks" hold the elements of every input's array of that
// name in input order, without elements whose compact JSON text was already taken. None for
// an empty list. What it holds meanwhile (the copies and the texts compared) counts against
// `budget`: past it, the merge fails with the budget's message.
base::Result<std::optional<base::json::JsonValue>> merge_race_info_values(
    const std::vector<const base::json::JsonValue*>& values, base::json::RecordBudget& budget);

}  // namespace datasource
