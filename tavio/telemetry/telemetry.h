#pragma once
// Crash reports and usage sessions for the crash-report service. `init_telemetry` starts the
// client once, at start-up; every other call looks the client up and does nothing without one
// (beyond the log lines named below), so callers never check. Safe to call from any thread.
//
// Nothing that names a path leaves the machine: report texts are scrubbed (scrub.h) and an
// export's output is reported by its file name alone.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/json/value.h"
#include "tavio/state/usage_mode.h"
#include "tavio/telemetry/contexts.h"
#include "tavio/telemetry/dsn.h"
#include "tavio/telemetry/report.h"

namespace tavio::telemetry {

// The switches of the environment that the client reads (texts that are not valid UTF-8 count
// as unset).
struct TelemetryEnvironment {
  std::optional<std::string> sentry;        // ORVAN_TAVIO_SENTRY
  std::optional<std::string> dsn;           // SENTRY_DSN
  std::optional<std::string> sentry_debug;  // ORVAN_TAVIO_SENTRY_DEBUG

  static TelemetryEnvironment from_process();
};

struct ClientSettings {
  std::optional<Dsn> dsn;  // none: a client that sends nothing
  ReleaseInfo release;
  bool debug = false;
};

// The settings of the client, or why there is none (the words of the "sentry: off" line).
// `version` and `build_number` name this program ("3.0.0-alpha.4", the build number).
std::variant<ClientSettings, std::string> decide_client(UsageMode mode, const TelemetryEnvironment& environment,
                                                        std::string_view built_in_dsn, std::string_view version,
                                                        std::string_view build_number);

// The built-in DSN of this build (the TAVIO_SENTRY_DSN build setting; empty when none).
std::string_view built_in_dsn();

// Holds the client; dropping it closes the client, waiting up to 2 s for queued reports.
class TelemetryGuard {
 public:
  TelemetryGuard(TelemetryGuard&& other) noexcept : owns_(std::exchange(other.owns_, false)) {}
  TelemetryGuard& operator=(TelemetryGuard&&) = delete;
  ~TelemetryGuard();

 private:
  friend std::optional<TelemetryGuard> start_client(ClientSettings, std::optional<std::filesystem::path>);
  TelemetryGuard() = default;
  bool owns_ = true;
};

// Starts the client as the environment and the usage mode say, logging "[tavio] sentry: on
// (...)" or "[tavio] sentry: off (...)". Crashes are spooled in "crash-spool" in
// `state_dir` (none: not at all), and envelopes spooled by earlier runs are sent off the
// calling thread.
std::optional<TelemetryGuard> init_telemetry(UsageMode mode, std::string_view version, std::string_view build_number,
                                             const std::optional<std::filesystem::path>& state_dir);
// The same with the settings decided (tests).
std::optional<TelemetryGuard> start_client(ClientSettings settings, std::optional<std::filesystem::path> state_dir);

// Whether a client is running.
bool telemetry_active();
// Waits up to 5 s for the reports queued so far to be sent.
void flush_telemetry();

// A message event ("second instance started: ...", "tavio exited: ...").
void capture_message(std::string_view text, Level level);
// A failure caught at the top of a thread's body: an error event naming the thread.
void capture_thread_failure(std::string_view thread_name, std::string_view what);

// Usage sessions: started at the first resume, ended at exit. Logs "[tavio] session: ..." lines.
void start_usage_session(UsageMode mode, std::string_view install_id);
void end_usage_session();

// The "gpu" and "device" contexts; logs "[tavio] context: gpu {name} ({back-end}), ram {ram}".
void set_gpu_context(const GpuAdapterInfo& adapter, std::optional<std::uint32_t> max_texture_size,
                     std::optional<std::uint64_t> memory_bytes);
// The "document" context and the "opened (...)" breadcrumb.
void set_document_context(const DocumentTelemetry& document);

enum class BreadcrumbLevel : std::uint8_t { Info = 1, Warning = 2, Error = 3 };
using BreadcrumbData = std::vector<std::pair<std::string, base::json::JsonValue>>;
// A breadcrumb (category "document", "media", "export", "pane", "window", "playback" or
// "colstore"; type "default", "user" or "error") for the reports that follow.
void add_breadcrumb(std::string_view category, std::string_view type, BreadcrumbLevel level, std::string message,
                    BreadcrumbData data = {});

// On an export job's own thread, first thing: its reports carry the tag "export.job" and the
// extras "export.label" and "export.output" (the output's file name only).
void tag_export_job(std::uint64_t job_id, std::string_view label, const std::filesystem::path& output);

}  // namespace tavio::telemetry
