/*
 * Finds, loads and saves the application state file state.json. Loading reads the whole file and
 * parses it with read_app_state; on failure it keeps only install_id and usage_reporting and marks
 * the state as loaded from a damaged file, then tidy_loaded_state normalises the result. Saving
 * skips a second instance, makes the folder with mode 0700, sets an unreadable original aside, and
 * writes through a per-process temporary file with replace_file. Save failures are only logged.
 */
#include "tavio/state/storage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <system_error>

#include "base/json/parse.h"
#include "base/log.h"
#include "base/read_file.h"
#include "tavio/state/app_state_json.h"
#include "tavio/state/atomic_file.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;

constexpr const char* kStateFile = "state.json";

std::string system_error_text(int err) { return std::error_code(err, std::generic_category()).message(); }

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// All bytes of a file, or none when it cannot be read for any reason (a FIFO or a device in its
// place included).
std::optional<std::string> read_file(const fs::path& path) {
  auto bytes = base::read_file_bytes(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// A UTC stamp in the %Y%m%dT%H%M%SZ form, used to name a kept damaged file.
std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
  return buf;
}

// The run started from a file it could not read: before that file is replaced, it is kept as
// "state.json.bad-" and a time stamp, unless it has become readable since.
void keep_damaged_file(const fs::path& file) {
  const auto bytes = read_file(file);
  // Nothing is kept if the file is gone, cannot be read, or now parses.
  if (!bytes || state::read_app_state(*bytes).ok()) return;
  fs::path kept = file;
  kept += ".bad-" + utc_stamp();
  // A hard link keeps the bytes without copying them, and EEXIST means a copy under this stamp is
  // already there. Any other link failure falls back to writing the bytes already read under the
  // kept name.
  if (::link(file.c_str(), kept.c_str()) != 0 && errno != EEXIST) {
    // replace_file returns a failure value, so a true result here means the copy failed as well.
    if (state::replace_file(kept, fs::path(kept) += ".tmp", *bytes)) {
      base::log("tavio", "could not keep the unreadable {} as {}", file.string(), kept.string());
      return;
    }
  }
  base::log("tavio", "unreadable {} kept as {}", file.string(), kept.string());
}

// "\\?\" + letter + ":\" loses its first four characters.
bool is_extended_drive_path(std::string_view p) {
  // Needs seven characters: the four of the prefix, a letter, a colon and a backslash. For
  // example, "\\?\C:\x" becomes "C:\x".
  if (p.size() < 7 || p.substr(0, 4) != "\\\\?\\") return false;
  const char letter = p[4];
  const bool ascii_letter = (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z');
  return ascii_letter && p[5] == ':' && p[6] == '\\';
}

}  // namespace

std::optional<fs::path> app_state_dir() {
  // ORVAN_TAVIO_STATE_DIR wins even when empty; XDG_CONFIG_HOME and HOME count only when
  // non-empty. With none of them, nullopt makes both load and save do nothing.
  if (auto dir = env("ORVAN_TAVIO_STATE_DIR")) return fs::path(*dir);
  if (auto config = env("XDG_CONFIG_HOME"); config && !config->empty()) return fs::path(*config) / "OrvanTavio";
  if (auto home = env("HOME"); home && !home->empty()) return fs::path(*home) / ".config" / "OrvanTavio";
  return std::nullopt;
}

base::Status create_app_state_dir(const fs::path& given) {
  // The empty path is the current folder, which is there already.
  if (given.empty()) return {};
  // "a/b/" names the folder "a/b": that is the one made private.
  const fs::path dir = given.has_filename() ? given : given.parent_path();
  std::error_code ec;
  // Parent folders get the default permissions; only the last folder is made with mode 0700.
  if (dir.has_parent_path()) fs::create_directories(dir.parent_path(), ec);
  if (ec) return base::make_error(ec.message());
  if (::mkdir(dir.c_str(), 0700) == 0) return {};
  const int error = errno;
  // An existing directory counts as success; an existing entry that is not a directory is reported
  // as ENOTDIR.
  if (error == EEXIST && fs::is_directory(dir, ec)) return {};
  return base::make_error(system_error_text(error == EEXIST ? ENOTDIR : error));
}

AppState salvage_app_state(std::string_view bytes) {
  AppState state;
  auto value = base::json::parse_json_value(bytes);
  // Text that does not parse, or is not an object, gives a default AppState.
  if (!value.ok() || !value->is_object()) return state;
  if (const auto* id = value->find("install_id"); id && id->is_string()) state.install_id = id->as_string();
  if (const auto* usage = value->find("usage_reporting"); usage && usage->is_string()) {
    // An unrecognised usage_reporting word becomes UsageMode::Auto; a missing one leaves the
    // default.
    state.usage_reporting = parse_usage_mode(usage->as_string()).value_or(UsageMode::Auto);
  }
  return state;
}

void tidy_loaded_state(AppState& state) {
  // The top-level window_frame and layout become the first window only when no windows list was
  // read; they are cleared either way.
  if (state.windows.empty() && (state.window_frame || state.layout)) {
    state.windows.push_back(PersistedWindow{state.window_frame, std::move(state.layout), TimelineVisibility::Full});
  }
  state.window_frame.reset();
  state.layout.reset();
  // A top-level overlay_scale moves into settings only while settings hold the automatic scale, so
  // an explicit settings value wins.
  if (state.overlay_scale && state.settings.overlay_scale.is_auto()) state.settings.overlay_scale = *state.overlay_scale;
  state.overlay_scale.reset();
  state.settings.value_sampling = state.settings.value_sampling.sanitized();
  // A file written by hand (or by a broken writer) may list far more than the lists keep: they
  // are cut here, once, so that nothing later walks the surplus.
  if (state.recent.size() > kMaxRecentDocuments) state.recent.resize(kMaxRecentDocuments);
  if (state.recent_zones.size() > kMaxRecentZones) state.recent_zones.resize(kMaxRecentZones);
  if (state.windows.size() > kMaxRememberedWindows) state.windows.resize(kMaxRememberedWindows);
  for (auto& path : state.recent) {
    // Recent paths with the extended prefix lose it here, before anything shows or opens them.
    if (is_extended_drive_path(path)) path.erase(0, 4);
  }
}

AppState load_app_state_from(const std::optional<fs::path>& dir) {
  // No folder or no readable file gives a fresh state without the damaged flag, so the next save
  // keeps nothing aside.
  if (!dir) return AppState{};
  const auto bytes = read_file(*dir / kStateFile);
  if (!bytes) return AppState{};
  auto read = state::read_app_state(*bytes);
  AppState state;
  if (read.ok()) {
    state = std::move(*read);
  } else {
    base::log("tavio", "app state parse error ({}); salvaging identity fields, starting fresh otherwise", read.error());
    state = salvage_app_state(*bytes);
    state.loaded_from_damaged_file = true;
  }
  tidy_loaded_state(state);
  // Reset whatever the file held.
  state.second_instance = false;
  return state;
}

void save_app_state_to(const AppState& state, const std::optional<fs::path>& dir) {
  // Returns before any folder is made or file touched.
  if (state.second_instance) {
    base::log("tavio", "app state not saved — second instance, the first one owns state.json");
    return;
  }
  if (!dir) return;
  if (auto made = create_app_state_dir(*dir); !made) {
    base::log("tavio", "could not create app-state dir: {}", made.error());
    return;
  }
  auto text = state::write_app_state(state);
  if (!text.ok()) {
    base::log("tavio", "could not serialize app state: {}", text.error());
    return;
  }
  const fs::path file = *dir / kStateFile;
  // Must run before replace_file overwrites the unreadable original.
  if (state.loaded_from_damaged_file) keep_damaged_file(file);
  // The process id in the name keeps two processes from writing the same temporary file.
  const fs::path temp = *dir / (std::string(kStateFile) + ".tmp." + std::to_string(::getpid()));
  if (auto failure = state::replace_file(file, temp, *text)) {
    // Tells apart a failure while writing the temporary file from one while moving it into place.
    const bool writing = failure->step == state::ReplaceFailure::Step::Write;
    base::log("tavio", "could not {} app state: {}", writing ? "write" : "replace", system_error_text(failure->error));
  }
}

AppState load_app_state() { return load_app_state_from(app_state_dir()); }

void save_app_state(const AppState& state) { save_app_state_to(state, app_state_dir()); }

}  // namespace tavio
