#pragma once
// Crashes become reports sent at the next start. Fatal signals (handled on an alternate stack on
// the thread that installs the handlers, so its stack overflowing is caught too) and
// std::terminate write one envelope into the spool
// folder with async-signal-safe calls only, then take the signal's default action. The
// envelope is prepared ahead (scope, release, session) and only the crash's own fields are
// filled in when it happens.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tavio::telemetry {

// The prepared text of a crash report.
struct CrashTemplate {
  // The envelope's header line, the event's item header line and the event's JSON up to
  // (and with a comma after) its last prepared member: the crash adds "timestamp" and
  // "exception" and closes it.
  std::string event_prefix;
  // Empty without a usage session; else the session item's header line and its JSON open the
  // same way: the crash adds "timestamp" and "duration".
  std::string session_prefix;
  double session_started = 0;  // Unix seconds
};

// Installs the handlers (once per process; later calls only change the folder). The folder
// must exist. Returns false when the handlers could not be installed.
bool install_crash_handler(const std::filesystem::path& spool_dir);
// Puts the default actions back; a crash after this writes nothing.
void uninstall_crash_handler();
// Replaces the prepared text (any thread; a crash in the middle of it reads a whole one).
void set_crash_template(std::unique_ptr<CrashTemplate> prepared);
// The message std::terminate reports when no exception is in flight (the crash test's).
void set_terminate_message(std::string message);

// Writes one crash envelope into the spool folder now: `type` and `value` of the exception
// (the value is scrubbed of paths and escaped), `mechanism` as named. Async-signal-safe;
// false when nothing could be written (no folder, no template, or a crash already written).
bool write_crash_envelope(const char* type, const char* value, const char* mechanism);

// "YYYY-MM-DDTHH:MM:SS.mmmZ" of whole Unix milliseconds (years 0 to 9999), into `out`, which
// holds at least 24 characters; async-signal-safe. Returns the length written.
std::size_t format_iso_millis(std::int64_t unix_millis, char* out);

// Spool files are "{Unix milliseconds, 13 digits}-{process id}.envelope".
inline constexpr std::string_view kSpoolSuffix = ".envelope";

}  // namespace tavio::telemetry
