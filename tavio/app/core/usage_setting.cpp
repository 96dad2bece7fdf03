/*
 * Handles the usage-reporting mode in two places. The command-line setter parses, stores and
 * reports a mode, while start-up weighs two environment variables against the stored state.
 */
#include "tavio/app/core/usage_setting.h"

#include <fmt/format.h>

#include <cstdio>

#include "tavio/app/core/launch_options.h"
#include "tavio/app/core/standard_output.h"
#include "tavio/platform/env_flag.h"
#include "tavio/state/storage.h"

namespace tavio {

int set_stored_usage_mode(std::optional<std::string_view> value) {
  // A missing value and an unparsed one take the same path: the usage line goes to standard error,
  // the exit code is 2 and nothing is stored.
  const std::optional<UsageMode> mode = value ? parse_usage_mode(*value) : std::nullopt;
  if (!mode) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(kSetUsageUsage.size()), kSetUsageUsage.data());
    return 2;
  }
  AppState state = load_app_state();
  state.usage_reporting = *mode;
  save_app_state(state);
  const std::optional<std::filesystem::path> dir = app_state_dir();
  // The state is saved even when no directory exists, and the printed location then says it was
  // not persisted.
  const std::string where = dir ? (*dir / "state.json").string() : "no state directory on this platform — not persisted";
  write_stdout_or_exit(fmt::format("usage reporting: {} ({})\n", usage_mode_word(*mode), where));
  return 0;
}

UsageMode usage_mode_at_start() {
  return decide_usage_mode(platform::env_text("ORVAN_TAVIO_USAGE"), platform::env_text("CI"),
                           load_app_state().usage_reporting);
}

}  // namespace tavio
