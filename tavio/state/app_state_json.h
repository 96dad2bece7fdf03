#pragma once
// The state file's form: one JSON object of every stored member, written in a fixed order in
// the pretty layout, read by the shared record rules.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/json/record.h"
#include "base/result.h"
#include "tavio/state/app_state.h"
#include "tavio/state/json_text.h"

namespace tavio::state {

// The deepest split nesting a window layout can be read back with. The reader refuses 128
// nested arrays and objects; a window's layout lies under four (state, windows, window,
// layout), each split adds two (node, body) and the deepest pane up to six (node, body,
// metrics, metric list, metric, channels): 4 + 2 × 58 + 6 = 126.
inline constexpr std::size_t kMaxStoredSplitDepth = 58;

// The whole state file, or the first error met (with its line and column).
base::Result<AppState> read_app_state(std::string_view bytes);

// The whole state file in the pretty layout; fails only for a path that is not valid UTF-8.
// A window layout deeper than kMaxStoredSplitDepth is written as null (and logged), so the
// file always reads back.
base::Result<std::string> write_app_state(const AppState& state);

JsonValue write_persisted_window(const PersistedWindow& window);
JsonValue write_media_columns(const MediaColumns& columns);
JsonValue write_usage_reporting(UsageMode mode);

}  // namespace tavio::state
