#pragma once
// The usage-reporting mode at start: rewriting the stored mode ("--set-usage") and working out
// the mode of this run.

#include <optional>
#include <string_view>

#include "tavio/state/usage_mode.h"

namespace tavio {

// Stores the mode named by `value` in "state.json" and prints where on standard output;
// gives the exit code (2 with the usage line on standard error when the value is missing
// or not understood).
int set_stored_usage_mode(std::optional<std::string_view> value);

// ORVAN_TAVIO_USAGE, else development when CI is truthy, else the mode stored in "state.json".
UsageMode usage_mode_at_start();

}  // namespace tavio
