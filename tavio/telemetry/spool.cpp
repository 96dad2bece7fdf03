/*
 * Sets up and scans the crash spool folder. prepare_spool_dir makes sure the state folder exists
 * and creates "crash-spool" with mode 0700. It then uses lstat to check that the name is a real
 * folder owned by the effective user, and tightens the mode when others have access.
 * collect_spooled_envelopes lists the folder for the sender at start. It keeps regular files with
 * the spool suffix, removes stale ".partial" leftovers, and deletes the oldest envelopes beyond
 * kMaxSpooled.
 */
#include "tavio/telemetry/spool.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "tavio/state/storage.h"
#include "tavio/telemetry/crash_handler.h"

namespace tavio::telemetry {

namespace fs = std::filesystem;

base::Result<fs::path> prepare_spool_dir(const fs::path& state_dir) {
  const fs::path dir = state_dir / "crash-spool";
  if (auto made = create_app_state_dir(state_dir); !made) {
    return base::make_error(fmt::format("{}: {}", state_dir.string(), made.error()));
  }
  // An existing entry (EEXIST) is accepted here; the lstat checks below decide whether it can be
  // used.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return base::make_error(fmt::format("{}: {}", dir.string(), std::strerror(errno)));
  }
  struct stat info {};
  // lstat rather than stat, so a symbolic link at this name is reported as not a folder instead of
  // being followed.
  if (::lstat(dir.c_str(), &info) != 0) return base::make_error(fmt::format("{}: {}", dir.string(), std::strerror(errno)));
  if (!S_ISDIR(info.st_mode)) return base::make_error(dir.string() + ": not a folder");
  if (info.st_uid != ::geteuid()) return base::make_error(dir.string() + ": belongs to another user");
  // Any group or other bit triggers a chmod back to 0700; for example, 0755 has 055 set. Failing
  // to tighten the mode is an error.
  if ((info.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) {
    return base::make_error(fmt::format("{}: {}", dir.string(), std::strerror(errno)));
  }
  return dir;
}

std::vector<fs::path> collect_spooled_envelopes(const fs::path& spool_dir) {
  std::vector<fs::path> envelopes;
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  // A listing error ends the scan early, and whatever was collected so far is still sorted and
  // returned.
  for (fs::directory_iterator it(spool_dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    std::error_code status_ec;
    // is_regular_file follows links, so is_symlink is checked as well to leave out links to
    // regular files.
    if (!it->is_regular_file(status_ec) || it->is_symlink(status_ec)) continue;
    if (name.ends_with(kSpoolSuffix)) {
      envelopes.push_back(path);
    } else if (name.ends_with(".partial")) {
      // A crash that died while writing; one a minute old is not being written any more.
      std::error_code time_ec;
      const auto written = fs::last_write_time(path, time_ec);
      // A ".partial" file is removed only when its write time could be read and is more than a
      // minute old.
      if (!time_ec && now - written > std::chrono::minutes(1)) fs::remove(path, time_ec);
    }
  }
  // Names begin with the time of the crash in 13 digits: their order is the crashes' order.
  std::sort(envelopes.begin(), envelopes.end());
  // With 23 envelopes and kMaxSpooled at 20, the first 3 in sorted order (the oldest) are deleted
  // and dropped from the list.
  if (envelopes.size() > kMaxSpooled) {
    const std::size_t excess = envelopes.size() - kMaxSpooled;
    for (std::size_t i = 0; i < excess; ++i) fs::remove(envelopes[i], ec);
    envelopes.erase(envelopes.begin(), envelopes.begin() + static_cast<std::ptrdiff_t>(excess));
  }
  return envelopes;
}

}  // namespace tavio::telemetry
