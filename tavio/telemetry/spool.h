#pragma once
// The crash spool: the folder "crash-spool" in the state folder where crashes leave their
// envelopes for the next start to send. Only this user can read it (0700, files 0600).

#include <cstddef>
#include <filesystem>
#include <vector>

#include "base/result.h"

namespace tavio::telemetry {

inline constexpr std::size_t kMaxSpooled = 20;

// Creates the folder (and the state folder, private as the state's writer makes it) when
// missing. Refused when it is a link, not a folder or not this user's; a folder of ours open
// to others is closed to 0700.
base::Result<std::filesystem::path> prepare_spool_dir(const std::filesystem::path& state_dir);

// The envelopes waiting, oldest first, after deleting all but the newest kMaxSpooled and the
// pieces of writes that never finished.
std::vector<std::filesystem::path> collect_spooled_envelopes(const std::filesystem::path& spool_dir);

}  // namespace tavio::telemetry
