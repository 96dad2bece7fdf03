/*
 * Decides whether this executable came from a Debian package that a repository offers, and whether
 * that repository has a newer version, by running dpkg-query, apt-cache and dpkg through
 * PackageQueries::run and parsing their text. Start-up builds one UpdateStatus, normally on a
 * detached thread through PendingUpdateStatus, whose slot the UI thread drains with take(). The
 * Help item then calls request_update_check, which either answers from that status directly or
 * starts a detached check thread. The UpdateCheckState flag shared with that thread admits one
 * check at a time and is cleared once the outcome box closes or the thread fails to start. The
 * simulation variable replaces the package manager's answers at both stages.
 */
#include "tavio/platform/update_check.h"

#include <fmt/format.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "base/log.h"
#include "base/thread_name.h"
#include "base/thread_failure.h"
#include "tavio/platform/env_flag.h"
#include "tavio/platform/log_text.h"
#include "tavio/platform/shell.h"

#ifndef TAVIO_UPDATE_HOST
// An empty host makes update_page_url return none, so a build without this setting offers no
// update page.
#define TAVIO_UPDATE_HOST ""
#endif

namespace tavio::platform {

namespace fs = std::filesystem;

namespace {

// Read by update_simulation_variable; its value picks a state in read_update_simulation.
constexpr std::string_view kSimulationVariable = "ORVAN_TAVIO_UPDATE_SIM";
// Status text used when read_package_update_info finds no package owning the executable.
constexpr std::string_view kNotPackagedText =
    "updates: this build is not an installed package, so your package manager does not update it (install it from "
    "a package repository to get updates)";
// Status text used when the owner query ran but failed in another way or named no package; it is
// kept apart from the unpackaged text.
constexpr std::string_view kIdentityUnreadableText =
    "updates: your package manager could not be asked about this install (see the log for the exit status) \u2014 "
    "updates are not working, rather than not applicable";

// A line's feed names and details come from the package manager and the network: escaped as
// every foreign text printed is, so that none of their bytes reaches the terminal as a control.
void print_line(std::string_view line) {
  const std::string shown = escape_for_log(line);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
  std::fputc('\n', stdout);
  // Flushed after each line so every status line shows up at once, even when standard output is
  // buffered as it is when redirected.
  std::fflush(stdout);
}

std::string_view trim(std::string_view text) {
  // Blank or empty text gives an empty view; otherwise the span from the first to the last
  // non-space character, e.g. "  1.2 \n" gives "1.2".
  const size_t start = text.find_first_not_of(" \t\r\n\f\v");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r\n\f\v") - start + 1);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each '\n' but keeps a '\r', which callers strip with trim; a last line without a
  // newline is still kept.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t start = 0;
  // Splits on spaces and tabs only; runs of them produce no empty words.
  while ((start = line.find_first_not_of(" \t", start)) != std::string_view::npos) {
    // find_first_of gives npos for the last word, and min clamps it to the line's end.
    const size_t end = std::min(line.find_first_of(" \t", start), line.size());
    words.push_back(line.substr(start, end - start));
    start = end;
  }
  return words;
}

bool all_digits(std::string_view text) {
  // Empty text does not count as digits, so a missing word never passes as a priority.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The last line a failing command wrote to standard error, else its exit status.
std::string failure_message(const ProcessOutput& output) {
  // Scans from the end for the last line that is not blank; if standard error is empty or blank,
  // "no message" is returned.
  const std::vector<std::string> lines = lines_of(output.err);
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (!trim(*it).empty()) return std::string(trim(*it));
  }
  return "no message";
}

// A path as a pattern that dpkg-query matches literally.
std::string literal_pattern(const std::string& path) {
  std::string out;
  for (char c : path) {
    // dpkg-query -S takes a glob pattern, so its special characters get a backslash: "/opt/a[1]"
    // becomes "/opt/a\[1\]".
    if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// Fields parsed from apt-cache policy output; each stays empty when its line is missing or reads
// "(none)".
struct Policy {
  std::optional<std::string> installed;
  std::optional<std::string> candidate;
  std::optional<std::string> feed;  // the first source that is not the local status file
};

Policy read_policy(const std::string& text) {
  Policy policy;
  bool in_table = false;
  for (const std::string& line : lines_of(text)) {
    const std::string_view trimmed = trim(line);
    if (trimmed.starts_with("Installed:")) {
      // "Installed:" and "Candidate:" are both ten characters long, so substr(10) starts at the
      // value.
      const std::string_view value = trim(trimmed.substr(10));
      if (value != "(none)" && !value.empty()) policy.installed = std::string(value);
    } else if (trimmed.starts_with("Candidate:")) {
      const std::string_view value = trim(trimmed.substr(10));
      if (value != "(none)" && !value.empty()) policy.candidate = std::string(value);
    } else if (trimmed == "Version table:") {
      in_table = true;
    } else if (in_table && !policy.feed) {
      // Source lines are "{priority} {source}"; version lines "{version} {priority}".
      const auto words = words_of(trimmed);
      // Requiring a non-digit second word rejects a version line whose version is a bare number,
      // such as "2 500". A line like "100 /var/lib/dpkg/status" passes, and once a feed is set,
      // later lines are skipped.
      if (words.size() >= 2 && all_digits(words[0]) && !all_digits(words[1])) {
        // The source is everything after the priority, so a source containing spaces stays whole.
        const std::string_view source = trim(trimmed.substr(words[0].size()));
        // The status file lists the installed copy itself, not a repository, so it never counts as
        // a feed.
        if (source != "/var/lib/dpkg/status") policy.feed = std::string(source);
      }
    }
  }
  return policy;
}

std::string exit_status_text(int code) { return fmt::format("exit status {}", code); }

// Runs one step of the check; the failure as the result's detail.
base::Result<ProcessOutput> run_step(const PackageQueries& queries, std::string_view step,
                                     const std::vector<std::string>& argv, std::initializer_list<int> accepted) {
  auto output = queries.run(argv);
  // A command that could not be run at all reports "not started" in place of an exit status.
  if (!output) return base::make_error(describe_update_step_error(step, output.error(), "not started"));
  // Only the listed exit codes count as success. Any other becomes a step error built from the
  // last standard-error line, e.g. "apt-cache policy failed: <line> (exit status 100)".
  for (int code : accepted) {
    if (output->exit_code == code) return output;
  }
  return base::make_error(
      describe_update_step_error(step, failure_message(*output), exit_status_text(output->exit_code)));
}

// Opens the update page, or shows the status text when this build names none.
void open_update_page(const std::string& status_text, Dialogs& dialogs) {
  // With no update host, the status text is shown instead, so the request still gets an answer.
  if (const auto page = update_page_url()) {
    open_with_shell(*page, "the update page");
  } else {
    dialogs.show_message({MessageIcon::Information, MessageButtons::Ok, "Check for Updates", status_text, {}, nullptr});
  }
}

// The outcome's box, without an owner window; blocks until it is closed.
void show_update_result(const UpdateResult& result, Dialogs& dialogs, const std::string& status_text) {
  // Appends the result's detail, when there is one, after a blank line.
  auto with_detail = [&](std::string text) {
    if (result.detail) text += "\n\n" + *result.detail;
    return text;
  };
  MessageBoxRequest box{MessageIcon::Information, MessageButtons::Ok, "Check for Updates", "", {}, nullptr};
  switch (result.outcome) {
    case UpdateOutcome::UpToDate: box.text = with_detail("Orvan Tavio is up to date."); break;
    case UpdateOutcome::Available:
    case UpdateOutcome::Required:
      box.icon = MessageIcon::Question;
      // Only these two outcomes ask a question; the answer is checked after the box returns.
      box.buttons = MessageButtons::YesNo;
      box.title = "Orvan Tavio";
      box.text = with_detail(result.outcome == UpdateOutcome::Available
                                 ? "An update is available.\n\nYour package manager will install it automatically in "
                                   "the background. Would you like to get it now instead?"
                                 : "A required update is available and should be installed now.\n\nWould you like to "
                                   "get it?");
      break;
    case UpdateOutcome::Undetermined:
      box.icon = MessageIcon::Warning;
      box.text = with_detail(
          "Your package manager could not determine whether an update is available.\n\nThis is not the same as "
          "being up to date \u2014 please try again later.");
      break;
    case UpdateOutcome::Failed:
      box.icon = MessageIcon::Warning;
      box.text = with_detail(
          "The update check failed.\n\nThis is not the same as being up to date \u2014 check your network "
          "connection and try again.");
      break;
  }
  const MessageAnswer answer = dialogs.show_message(box);
  // Yes opens the update page, or shows the status text in a second box when this build has no
  // page.
  if (box.buttons == MessageButtons::YesNo && answer == MessageAnswer::Yes) open_update_page(status_text, dialogs);
}

// Everything the check thread needs, copied into its lambda so nothing refers back to the UI
// thread's UpdateStatus; the state and dialogs shared pointers keep both alive for the thread.
struct CheckRequest {
  std::string package;
  std::optional<UpdateOutcome> simulated;
  std::shared_ptr<UpdateCheckState> state;
  std::shared_ptr<Dialogs> dialogs;
  std::string status_text;
  PackageQueries queries;
};

// The check, its outcome line and its box; the next check may start once the box is closed.
void update_check_thread(const CheckRequest& request) {
  UpdateResult result;
  try {
    // A simulated outcome skips the package manager entirely and carries "(simulated)" as its
    // detail.
    result = request.simulated ? UpdateResult{*request.simulated, "(simulated)"}
                               : check_for_update(request.package, request.queries);
  } catch (const std::exception& e) {
    // An exception still yields a Failed outcome, so a line is printed and a box is shown as for
    // any other result.
    result = UpdateResult{UpdateOutcome::Failed, std::string("the update check failed: ") + e.what()};
    base::report_thread_failure("update-check", e.what());
  }
  // E.g. "updates: check says Available", with " — " and the detail appended when there is one.
  std::string line = fmt::format("updates: check says {}", update_outcome_name(result.outcome));
  if (result.detail) line += " \u2014 " + *result.detail;
  print_line(line);
  try {
    show_update_result(result, *request.dialogs, request.status_text);
  } catch (const std::exception& e) {
    base::report_thread_failure("update-check", e.what());
  }
  // Cleared last, after the box has closed, so request_update_check refuses any request made while
  // the box is open.
  request.state->running.store(false);
}

}  // namespace

std::string_view update_outcome_name(UpdateOutcome outcome) {
  switch (outcome) {
    case UpdateOutcome::UpToDate: return "UpToDate";
    case UpdateOutcome::Available: return "Available";
    case UpdateOutcome::Required: return "Required";
    case UpdateOutcome::Undetermined: return "Undetermined";
    case UpdateOutcome::Failed: return "Failed";
  }
  // Reached only for a value outside the enumerators.
  return "Undetermined";
}

std::optional<std::string> update_page_url() {
  const std::string_view host = TAVIO_UPDATE_HOST;
  if (host.empty()) return std::nullopt;
  return fmt::format("https://{}/appinstaller/tavio-3.appinstaller", host);
}

std::optional<UpdateSimulation> read_update_simulation(std::optional<std::string_view> value, Announcements& out) {
  // Unset variable: no simulation, and nothing is announced or logged.
  if (!value) return std::nullopt;
  const std::string_view word = trim(*value);
  std::optional<UpdateSimulation> simulation;
  using Kind = UpdateSimulation::Kind;
  // Matched exactly after trimming; "feed" and "feed:none" both simulate an up-to-date repository.
  if (word == "feed" || word == "feed:none") simulation = UpdateSimulation{Kind::Feed, UpdateOutcome::UpToDate};
  if (word == "feed:available") simulation = UpdateSimulation{Kind::Feed, UpdateOutcome::Available};
  if (word == "feed:required") simulation = UpdateSimulation{Kind::Feed, UpdateOutcome::Required};
  if (word == "feed:unknown") simulation = UpdateSimulation{Kind::Feed, UpdateOutcome::Undetermined};
  if (word == "feed:error") simulation = UpdateSimulation{Kind::Feed, UpdateOutcome::Failed};
  // The outcome is not used for these two kinds; only Feed carries one into UpdateFeedInfo.
  if (word == "unpackaged") simulation = UpdateSimulation{Kind::Unpackaged, UpdateOutcome::UpToDate};
  if (word == "no-feed") simulation = UpdateSimulation{Kind::NoFeed, UpdateOutcome::UpToDate};
  if (simulation) {
    // The announcement quotes the raw value, surrounding spaces included.
    out.push_back(fmt::format("updates: SIMULATING state from {}={}", kSimulationVariable, *value));
  } else {
    base::log("tavio",
              "{}={} is not a state I know; ignoring it. Try: unpackaged, no-feed, feed, feed:available, "
              "feed:required, feed:unknown, feed:error",
              kSimulationVariable, fmt::format("\"{}\"", *value));
  }
  return simulation;
}

std::variant<UpdateFeedInfo, NotUpdatable> read_package_update_info(const std::optional<UpdateSimulation>& simulation,
                                                                    const PackageQueries& queries, Announcements& out) {
  if (simulation) {
    switch (simulation->kind) {
      // Simulation returns before any command runs, so package stays empty in every simulated
      // case.
      case UpdateSimulation::Kind::Unpackaged: return NotUpdatable::NotPackaged;
      case UpdateSimulation::Kind::NoFeed: return UpdateFeedInfo{};
      case UpdateSimulation::Kind::Feed: {
        UpdateFeedInfo info;
        // Without an update host, the feed reads "a package repository (simulated)".
        info.feed = fmt::format("{} (simulated)", update_page_url().value_or("a package repository"));
        info.simulated = simulation->outcome;
        return info;
      }
    }
  }
  std::error_code ec;
  // Resolves /proc/self/exe to the real file so dpkg-query sees an installed path; if the link
  // cannot be read, the path is used as given.
  fs::path executable = fs::read_symlink(queries.executable, ec);
  if (ec) executable = queries.executable;
  auto owner = queries.run({"dpkg-query", "-S", literal_pattern(executable.string())});
  // Not started means no package manager of this kind on this machine: nothing installed
  // this copy either.
  if (!owner || owner->exit_code == 1) {
    // dpkg-query reports exit status 1 when no package owns the path.
    out.push_back("updates: no package identity (unpackaged build)");
    return NotUpdatable::NotPackaged;
  }
  std::string package;
  for (const std::string& line : lines_of(owner->out)) {
    // Skips diversion lines. From the first other line, e.g. "tavio, tavio-data: /usr/bin/tavio",
    // the text before ": " and then before ", " gives "tavio", the first listed package.
    if (line.starts_with("diversion ")) continue;
    package = line.substr(0, line.find(": "));
    package = package.substr(0, package.find(", "));
    break;
  }
  // Any other exit status, or output naming no package, means the package manager answered
  // unusably; this is reported apart from being unpackaged.
  if (owner->exit_code != 0 || package.empty()) {
    base::log("tavio", "could not read this process's package identity ({}); updates are broken rather than inapplicable",
              owner->exit_code != 0 ? exit_status_text(owner->exit_code) : "no package named");
    return NotUpdatable::IdentityUnreadable;
  }

  UpdateFeedInfo info;
  info.package = package;
  // A failed policy query leaves feed empty, so the copy is treated as packaged with no feed
  // rather than as not updatable.
  auto policy = queries.run({"apt-cache", "policy", package});
  if (!policy || policy->exit_code != 0) {
    base::log("tavio", "could not read the update feed for this package ({}); treating it as having none",
              policy ? exit_status_text(policy->exit_code) : policy.error());
  } else {
    info.feed = read_policy(policy->out).feed;
  }
  return info;
}

std::optional<std::string> update_simulation_variable() {
  if (auto value = env_text(kSimulationVariable.data())) return std::string(*value);
  return std::nullopt;
}

UpdateStatus read_update_status(const std::optional<std::string>& simulation_value, const PackageQueries& queries) {
  UpdateStatus status;
  // Announcements from the simulation and the package read collect in status.announcements in the
  // order they happen.
  const auto simulation = read_update_simulation(simulation_value, status.announcements);
  auto read = read_package_update_info(simulation, queries, status.announcements);
  // Not updatable: info stays empty and help_label keeps its default.
  if (const auto* reason = std::get_if<NotUpdatable>(&read)) {
    status.status_text = std::string(*reason == NotUpdatable::NotPackaged ? kNotPackagedText : kIdentityUnreadableText);
  } else {
    UpdateFeedInfo& info = std::get<UpdateFeedInfo>(read);
    // With a feed, the Help item offers a check; without one it offers the update page, which
    // request_update_check opens.
    if (info.feed) {
      status.status_text = fmt::format("updates: packaged, feed {}", *info.feed);
      status.help_label = std::string(kCheckForUpdatesLabel);
    } else {
      const std::optional<std::string> page = update_page_url();
      status.status_text = fmt::format(
          "updates: packaged with NO feed, so your package manager will never update this copy; {}",
          page ? fmt::format("Help \u25b8 {} attaches {}", kUpdateToLatestLabel, *page)
               : std::string("this build names no update page"));
      status.help_label = std::string(kUpdateToLatestLabel);
    }
    status.info = std::move(info);
  }
  // The status text is always announced last.
  status.announcements.push_back(status.status_text);
  return status;
}

PendingUpdateStatus::PendingUpdateStatus(PackageQueries queries) {
  // The slot is captured by shared pointer, so a detached reader can still store into it after
  // this object is gone; the simulation variable is read here, on the constructing thread.
  auto read = [slot = slot_, queries = std::move(queries), simulation = update_simulation_variable()] {
    UpdateStatus status;
    try {
      status = read_update_status(simulation, queries);
    } catch (const std::exception& e) {
      base::log("tavio", "updates: the package information could not be read: {}", e.what());
      base::report_thread_failure("update-status", e.what());
    }
    std::lock_guard lock(slot->mutex);
    // Stored under the same mutex that take() locks.
    slot->status = std::move(status);
  };
  try {
    std::thread([read] {
      base::name_current_thread("update-status");
      read();
    }).detach();
  } catch (const std::system_error&) {
    read();
  }
}

std::optional<UpdateStatus> PendingUpdateStatus::take() {
  std::lock_guard lock(slot_->mutex);
  // exchange empties the slot, so each status that is read is handed out once and later calls get
  // none.
  return std::exchange(slot_->status, std::nullopt);
}

void print_announcements(Announcements& lines) {
  for (const std::string& line : lines) print_line(line);
  lines.clear();
}

std::string describe_update_step_error(std::string_view step, std::string_view message, std::string_view status) {
  return fmt::format("{} failed: {} ({})", step, message, status);
}

UpdateResult check_for_update(const std::string& package, const PackageQueries& queries) {
  auto policy_output = run_step(queries, "apt-cache policy", {"apt-cache", "policy", package}, {0});
  if (!policy_output) return {UpdateOutcome::Failed, policy_output.error()};
  const Policy policy = read_policy(policy_output->out);
  // No installed or no candidate version means there is nothing to compare, which is reported as
  // undetermined rather than failed.
  if (!policy.installed || !policy.candidate) return {UpdateOutcome::Undetermined, std::nullopt};
  // Exit status 0: the candidate is newer; 1: it is not.
  auto newer = run_step(queries, "dpkg --compare-versions",
                        {"dpkg", "--compare-versions", *policy.candidate, "gt", *policy.installed}, {0, 1});
  // Codes other than 0 and 1 become Failed through run_step; e.g. installed 1.2-1 and candidate
  // 1.3-1 give exit 0 and Available.
  if (!newer) return {UpdateOutcome::Failed, newer.error()};
  return {newer->exit_code == 0 ? UpdateOutcome::Available : UpdateOutcome::UpToDate, std::nullopt};
}

void request_update_check(UpdateStatus& status, const std::shared_ptr<Dialogs>& dialogs, const PackageQueries& queries) {
  // No info means not updatable, and the status text says why.
  if (!status.info) {
    dialogs->show_message({MessageIcon::Information, MessageButtons::Ok, "Check for Updates", status.status_text, {}, nullptr});
    return;
  }
  const UpdateFeedInfo& info = *status.info;
  // Packaged without a feed: the update page takes the place of a check.
  if (!info.feed) {
    open_update_page(status.status_text, *dialogs);
    return;
  }
  // exchange returns the old flag, so only the request that turns it from false to true starts a
  // thread.
  if (info.check->running.exchange(true)) {
    print_line("updates: a check is already running; ignoring the second request");
    return;
  }
  try {
    // The request copies the status's fields, so the UI thread may change status while the check
    // runs.
    std::thread([request = CheckRequest{info.package, info.simulated, info.check, dialogs, status.status_text, queries}] {
      base::name_current_thread("update-check");
      update_check_thread(request);
    }).detach();
  } catch (const std::system_error& e) {
    base::log("tavio", "updates: the check could not start: {}", e.what());
    // Reset so a later request can try again.
    info.check->running.store(false);
  }
}

}  // namespace tavio::platform
