#pragma once
// Help ▸ Check for Updates: whether this copy came from a Debian package that a package
// repository offers, and whether that repository offers a newer version. Only versions are
// compared (the package manager's local lists, never the network); nothing is downloaded or
// installed. ORVAN_TAVIO_UPDATE_SIM simulates every outcome.
//
// The check runs on a thread of its own and shows its outcome from there, in a box without an
// owner window, so the program keeps answering while the box is open; once the box is closed
// the next check may start.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "tavio/platform/dialogs.h"
#include "tavio/platform/process.h"

namespace tavio::platform {

enum class UpdateOutcome { UpToDate, Available, Required, Undetermined, Failed };
std::string_view update_outcome_name(UpdateOutcome outcome);

struct UpdateResult {
  UpdateOutcome outcome = UpdateOutcome::Undetermined;
  std::optional<std::string> detail;
};

// The update page ("https://{host}/appinstaller/tavio-3.appinstaller"); none when this build
// names no update host (the TAVIO_UPDATE_HOST build setting).
std::optional<std::string> update_page_url();

// Whether a check runs (from its request until its outcome box is closed); shared with the
// check's thread.
struct UpdateCheckState {
  std::atomic<bool> running{false};
};

// What start-up learnt about this copy, when it is packaged.
struct UpdateFeedInfo {
  std::string package;              // the Debian package; empty when simulated
  std::optional<std::string> feed;  // the repository that offers it; none: no repository does
  std::optional<UpdateOutcome> simulated;
  std::shared_ptr<UpdateCheckState> check = std::make_shared<UpdateCheckState>();
};

enum class NotUpdatable { NotPackaged, IdentityUnreadable };

inline constexpr std::string_view kCheckForUpdatesLabel = "Check for Updates\u2026";
inline constexpr std::string_view kUpdateToLatestLabel = "Update to Latest Version\u2026";

// Lines for standard output, printed by the UI thread in its own order.
using Announcements = std::vector<std::string>;

// What the application keeps: the feed information (none when not updatable), the status
// text (its start-up line) and the Help item's label.
struct UpdateStatus {
  std::optional<UpdateFeedInfo> info;
  std::string status_text = "updates: not started yet";
  std::string help_label = std::string(kCheckForUpdatesLabel);
  // What the read has to say on standard output ("updates: ..." lines), not printed yet.
  Announcements announcements;
};

// How this machine's package manager is asked; tests replace both.
struct PackageQueries {
  std::function<base::Result<ProcessOutput>(const std::vector<std::string>&)> run = run_process;
  std::filesystem::path executable = "/proc/self/exe";
};

struct UpdateSimulation {
  enum class Kind { Unpackaged, NoFeed, Feed } kind = Kind::Feed;
  UpdateOutcome outcome = UpdateOutcome::UpToDate;  // Feed only
};

// ORVAN_TAVIO_UPDATE_SIM (trimmed, exact): announces "updates: SIMULATING ..." for a known
// value, logs the list of known values for any other; none when unset or unknown.
std::optional<UpdateSimulation> read_update_simulation(std::optional<std::string_view> value, Announcements& out);

// The package this executable belongs to and its repository, or why there is none.
std::variant<UpdateFeedInfo, NotUpdatable> read_package_update_info(const std::optional<UpdateSimulation>& simulation,
                                                                    const PackageQueries& queries, Announcements& out);

// The value of ORVAN_TAVIO_UPDATE_SIM; none when unset or not valid UTF-8.
std::optional<std::string> update_simulation_variable();

// The first resume's step: reads the package information (simulated as `simulation`, the
// variable's value, says) and gives what the application keeps, its start-up line announced.
// Asking the package manager can take seconds.
UpdateStatus read_update_status(const std::optional<std::string>& simulation, const PackageQueries& queries = {});

// read_update_status with the variable's value on a thread of its own, so that start-up does
// not wait for the package manager.
class PendingUpdateStatus {
 public:
  explicit PendingUpdateStatus(PackageQueries queries = {});
  // The status once it is read (given once); none before.
  std::optional<UpdateStatus> take();

 private:
  struct Slot {
    std::mutex mutex;
    std::optional<UpdateStatus> status;
  };
  std::shared_ptr<Slot> slot_ = std::make_shared<Slot>();
};

// Prints the lines on standard output and forgets them.
void print_announcements(Announcements& lines);

// The installed version against the repository's candidate.
UpdateResult check_for_update(const std::string& package, const PackageQueries& queries = {});

// "{step} failed: {message} ({exit status})"
std::string describe_update_step_error(std::string_view step, std::string_view message, std::string_view status);

// Help ▸ Check for Updates…, on the UI thread: without package information an information
// box with the status text; without a feed the update page (the status text when there is
// none); otherwise a check on a thread of its own, unless one is running. That thread shows
// the outcome through `dialogs` (which must take requests from any thread) and blocks until
// the box is closed.
void request_update_check(UpdateStatus& status, const std::shared_ptr<Dialogs>& dialogs,
                          const PackageQueries& queries = {});

}  // namespace tavio::platform
