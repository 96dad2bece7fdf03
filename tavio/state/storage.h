#pragma once
// Where the application state lives, how it is read at start (salvaging what it can from a
// damaged file and converting older files) and how it is written back: whole, through a
// temporary file that replaces "state.json" in one rename, never by a second instance.
// Failures are logged, never returned: the next save simply tries again.

#include <filesystem>
#include <optional>

#include "base/result.h"
#include "tavio/state/app_state.h"

namespace tavio {

// ORVAN_TAVIO_STATE_DIR as it is (empty: the current folder), else $XDG_CONFIG_HOME/OrvanTavio,
// else $HOME/.config/OrvanTavio; none when neither can be found.
std::optional<std::filesystem::path> app_state_dir();

// Makes the state folder when it is missing: the folders above it as any program makes them,
// the folder itself private to this user (0700), since it lists the user's documents and
// folders. A folder that is there already is left as it is (the user may have named any folder,
// the current one included); the files written into it are private either way.
base::Status create_app_state_dir(const std::filesystem::path& dir);

// The state of app_state_dir(); defaults when there is no folder or no readable file.
AppState load_app_state();
void save_app_state(const AppState& state);

// The same with the folder given.
AppState load_app_state_from(const std::optional<std::filesystem::path>& dir);
void save_app_state_to(const AppState& state, const std::optional<std::filesystem::path>& dir);

// What a load keeps of a file that cannot be read as a state: its install id and usage mode.
AppState salvage_app_state(std::string_view bytes);

// After reading: older members moved into their current places, the sampling window
// sanitized, the lists cut to their limits and recent paths of the extended-length form
// shortened.
void tidy_loaded_state(AppState& state);

}  // namespace tavio
