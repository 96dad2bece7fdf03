/*
 * Holds the process's single telemetry client and the free functions the rest of the program
 * calls. decide_client turns the usage mode, environment variables and built-in DSN into settings
 * or a reason to stay off. start_client builds a Sender, with a crash spool and handler when a
 * state folder is usable, and publishes the Client in g_client. Each public call takes a
 * shared_ptr copy under g_client_mutex, so a call in progress keeps the client alive while
 * TelemetryGuard's destructor removes and closes it. The Client's mutex guards the scope and
 * session, and every change to either rebuilds the crash template.
 */
#include "tavio/telemetry/telemetry.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "base/json/writer.h"
#include "base/log.h"
#include "base/uuid.h"
#include "tavio/platform/env_flag.h"
#include "tavio/telemetry/crash_handler.h"
#include "tavio/telemetry/sender.h"
#include "tavio/telemetry/spool.h"
#include "tavio/telemetry/transport.h"

#ifndef TAVIO_SENTRY_DSN
// When no DSN is built in, the macro is empty. decide_client then leaves settings.dsn unset unless
// SENTRY_DSN is given.
#define TAVIO_SENTRY_DSN ""
#endif

namespace tavio::telemetry {

using base::json::JsonObject;
using base::json::JsonValue;

namespace {

// Closing waits at most 2 s for queued reports before abandoning them; flush_telemetry waits up to
// 5 s.
constexpr auto kShutdownTimeout = std::chrono::seconds(2);
constexpr auto kFlushTimeout = std::chrono::seconds(5);

double unix_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Tags and extras set by tag_export_job live on this thread only and go into events captured from
// it, not into the crash template.
thread_local ThreadScope t_thread_scope;

class Client {
 public:
  Client(ClientSettings settings, std::unique_ptr<Sender> sender, bool spools_crashes)
      : settings_(std::move(settings)), sender_(std::move(sender)), spools_crashes_(spools_crashes) {
    // Locked because refresh_crash_template expects the mutex to be held.
    std::lock_guard lock(mutex_);
    refresh_crash_template();
  }

  void close() {
    // The crash handler is removed before the sender is shut down.
    if (spools_crashes_) uninstall_crash_handler();
    if (sender_) sender_->shutdown(kShutdownTimeout);
  }

  void flush() {
    if (sender_) sender_->flush(kFlushTimeout);
  }

  void capture(Event event) {
    std::string envelope;
    {
      std::lock_guard lock(mutex_);
      // Error and fatal events raise the session's error count. The template is then rebuilt so
      // that a later crash reports the new count.
      if (session_ && (event.level == Level::Error || event.level == Level::Fatal)) {
        ++session_->errors;
        refresh_crash_template();
      }
      const JsonValue payload = event_payload(event, settings_.release, scope_, t_thread_scope);
      // The payload is built under the lock so the scope cannot change while it is serialized; the
      // enqueue happens after the lock is released.
      envelope = make_envelope(event.event_id, {{"event", base::json::to_compact(payload)}});
    }
    send(std::move(envelope), fmt::format("{} event", level_word(event.level)));
  }

  void start_session(std::string_view install_id) {
    std::string envelope;
    {
      std::lock_guard lock(mutex_);
      scope_.user_id = std::string(install_id);
      // A fresh session: a new UUID, the install id as did, started now, with no errors.
      session_ = Session{base::uuid_v4(), std::string(install_id), unix_now(), 0};
      envelope = session_envelope(SessionStatus::Ok, true);
      refresh_crash_template();
    }
    send(std::move(envelope), "session start");
  }

  bool end_session() {
    std::string envelope;
    {
      std::lock_guard lock(mutex_);
      // Without a session nothing is sent and false is returned, so end_usage_session logs only an
      // actual end.
      if (!session_) return false;
      envelope = session_envelope(SessionStatus::Exited, false);
      session_.reset();
      refresh_crash_template();
    }
    send(std::move(envelope), "session end");
    return true;
  }

  template <class Change>
  void change_scope(Change change) {
    std::lock_guard lock(mutex_);
    change(scope_);
    refresh_crash_template();
  }

 private:
  std::string session_envelope(SessionStatus status, bool init) const {
    // Callers hold the mutex and have checked that a session exists, since session_ is
    // dereferenced here.
    const JsonValue payload = session_payload(*session_, status, init, unix_now(), settings_.release);
    return make_envelope(std::nullopt, {{"session", base::json::to_compact(payload)}});
  }

  void send(std::string envelope, std::string what) {
    if (sender_) sender_->enqueue(std::move(envelope), std::move(what));
  }

  // What a crash writes, prepared from the scope as it is now (the mutex is held).
  void refresh_crash_template() {
    // Without an installed crash handler there is nothing to prepare.
    if (!spools_crashes_) return;
    auto prepared = std::make_unique<CrashTemplate>();
    Event event;
    // The template carries its own event id, drawn afresh at every rebuild.
    event.event_id = new_event_id();
    event.level = Level::Fatal;
    JsonValue payload = event_payload(event, settings_.release, scope_, ThreadScope{});
    // The timestamp is left out here, as are the session's timestamp and duration below.
    // open_object_text leaves each object open so that further members can be appended after it.
    payload.as_object().erase("timestamp");
    prepared->event_prefix = fmt::format("{{\"event_id\":\"{}\"}}\n{{\"type\":\"event\"}}\n{}", event.event_id,
                                         open_object_text(payload));
    if (session_) {
      Session crashed = *session_;
      // The prepared session already counts the crash as one more error and carries the Crashed
      // status; its start time is kept beside it in session_started.
      ++crashed.errors;
      JsonValue session = session_payload(crashed, SessionStatus::Crashed, false, 0, settings_.release);
      session.as_object().erase("timestamp");
      session.as_object().erase("duration");
      prepared->session_prefix = "{\"type\":\"session\"}\n" + open_object_text(session);
      prepared->session_started = session_->started;
    }
    set_crash_template(std::move(prepared));
  }

  ClientSettings settings_;
  std::unique_ptr<Sender> sender_;
  bool spools_crashes_;
  std::mutex mutex_;
  Scope scope_;
  std::optional<Session> session_;
};

std::mutex g_client_mutex;
std::shared_ptr<Client> g_client;

std::shared_ptr<Client> current_client() {
  std::lock_guard lock(g_client_mutex);
  return g_client;
}

}  // namespace

TelemetryEnvironment TelemetryEnvironment::from_process() {
  auto read = [](const char* name) -> std::optional<std::string> {
    if (auto text = platform::env_text(name)) return std::string(*text);
    return std::nullopt;
  };
  return TelemetryEnvironment{read("ORVAN_TAVIO_SENTRY"), read("SENTRY_DSN"), read("ORVAN_TAVIO_SENTRY_DEBUG")};
}

std::variant<ClientSettings, std::string> decide_client(UsageMode mode, const TelemetryEnvironment& environment,
                                                        std::string_view built_in, std::string_view version,
                                                        std::string_view build_number) {
  // An off word in ORVAN_TAVIO_SENTRY disables everything, and the variable's name becomes the
  // logged reason.
  if (environment.sentry && platform::is_off_word(*environment.sentry)) return std::string("ORVAN_TAVIO_SENTRY");
  // Usage reporting "off" means nothing about this copy leaves the machine, crashes included.
  if (mode == UsageMode::Off) return std::string("usage reporting is off");
  ClientSettings settings;
  // SENTRY_DSN, when set, wins over the built-in DSN. An empty text leaves settings.dsn unset, and
  // the client then runs without a sender.
  const std::string_view dsn_text = environment.dsn ? std::string_view(*environment.dsn) : built_in;
  if (!dsn_text.empty()) {
    settings.dsn = parse_dsn(dsn_text);
    if (!settings.dsn) {
      // An invalid DSN turns the client off with a reason naming its source, rather than falling
      // back to the other DSN.
      return std::string(environment.dsn ? "SENTRY_DSN is not a valid DSN" : "the built-in DSN is not a valid DSN");
    }
  }
  settings.release = ReleaseInfo{fmt::format("tavio@{}", version), std::string(build_number),
                                 mode == UsageMode::Development ? "development" : "production"};
  // Any value of ORVAN_TAVIO_SENTRY_DEBUG other than "0" turns on debug logging, an empty value
  // included.
  settings.debug = environment.sentry_debug && *environment.sentry_debug != "0";
  return settings;
}

std::string_view built_in_dsn() { return TAVIO_SENTRY_DSN; }

std::optional<TelemetryGuard> init_telemetry(UsageMode mode, std::string_view version, std::string_view build_number,
                                             const std::optional<std::filesystem::path>& state_dir) {
  auto decided = decide_client(mode, TelemetryEnvironment::from_process(), built_in_dsn(), version, build_number);
  if (auto* reason = std::get_if<std::string>(&decided)) {
    base::log("tavio", "sentry: off ({})", *reason);
    return std::nullopt;
  }
  return start_client(std::get<ClientSettings>(std::move(decided)), state_dir);
}

std::optional<TelemetryGuard> start_client(ClientSettings settings, std::optional<std::filesystem::path> state_dir) {
  base::log("tavio", "sentry: on (release {}, environment {}, dist {})", settings.release.release,
            settings.release.environment, settings.release.dist);
  std::unique_ptr<Sender> sender;
  bool spools_crashes = false;
  // Without a DSN no sender is made and no crash handler is installed. The client is still
  // published, so telemetry_active reports true while send does nothing.
  if (settings.dsn) {
    std::optional<std::filesystem::path> spool_dir;
    if (state_dir) {
      // When the spool folder cannot be prepared, this is logged and the client runs without
      // spooling crashes.
      auto prepared = prepare_spool_dir(*state_dir);
      if (prepared) {
        spool_dir = *prepared;
      } else {
        base::log("tavio", "sentry: crashes will not be reported: {}", prepared.error());
      }
    }
    init_curl();
    sender = std::make_unique<Sender>(make_curl_transport(*settings.dsn, "tavio.telemetry/1"), spool_dir,
                                      settings.debug);
    // Crashes are spooled only when the folder is ready and the handler installs.
    spools_crashes = spool_dir && install_crash_handler(*spool_dir);
  }
  auto client = std::make_shared<Client>(std::move(settings), std::move(sender), spools_crashes);
  std::lock_guard lock(g_client_mutex);
  g_client = std::move(client);
  return TelemetryGuard();
}

TelemetryGuard::~TelemetryGuard() {
  // A guard whose owns_ is false leaves the client in place.
  if (!owns_) return;
  std::shared_ptr<Client> client;
  {
    std::lock_guard lock(g_client_mutex);
    // The client is removed under the lock and closed outside it. Callers arriving meanwhile see
    // no client and return, while any holding a copy finish with it.
    client = std::exchange(g_client, nullptr);
  }
  if (client) client->close();
}

bool telemetry_active() { return current_client() != nullptr; }

void flush_telemetry() {
  if (auto client = current_client()) client->flush();
}

void capture_message(std::string_view text, Level level) {
  auto client = current_client();
  if (!client) return;
  Event event;
  event.event_id = new_event_id();
  event.timestamp = unix_now();
  event.level = level;
  event.message = std::string(text);
  client->capture(std::move(event));
}

void capture_thread_failure(std::string_view thread_name, std::string_view what) {
  auto client = current_client();
  if (!client) return;
  Event event;
  event.event_id = new_event_id();
  event.timestamp = unix_now();
  event.level = Level::Error;
  event.exception = ExceptionInfo{std::string(thread_name), std::string(what), "thread", true};
  client->capture(std::move(event));
}

void start_usage_session(UsageMode mode, std::string_view install_id) {
  if (mode == UsageMode::Off) {
    base::log_line("tavio", "session: not started (usage reporting off)");
    return;
  }
  auto client = current_client();
  if (!client) {
    base::log_line("tavio", "session: not started (no sentry client \u2014 debug build, or ORVAN_TAVIO_SENTRY is off)");
    return;
  }
  client->start_session(install_id);
  base::log("tavio", "session: started (mode {}, install {})", usage_mode_word(mode), install_id);
}

void end_usage_session() {
  auto client = current_client();
  if (client && client->end_session()) base::log_line("tavio", "session: ended");
}

void set_gpu_context(const GpuAdapterInfo& adapter, std::optional<std::uint32_t> max_texture_size,
                     std::optional<std::uint64_t> memory_bytes) {
  auto client = current_client();
  if (!client) return;
  client->change_scope([&](Scope& scope) {
    scope.contexts.set("gpu", gpu_context(adapter, max_texture_size));
    JsonObject device;
    if (memory_bytes) device.set("memory_size", *memory_bytes);
    scope.contexts.set("device", JsonValue(std::move(device)));
  });
  // Bytes divided by 1048576 give MiB; for example, 8589934592 bytes is logged as "8192 MB".
  const std::string ram = memory_bytes ? fmt::format("{} MB", *memory_bytes / 1048576) : "unknown";
  base::log("tavio", "context: gpu {} ({}), ram {}", adapter.name, adapter.backend, ram);
}

void set_document_context(const DocumentTelemetry& document) {
  auto client = current_client();
  if (!client) return;
  client->change_scope([&](Scope& scope) { scope.contexts.set("document", document_context(document)); });
  // The document change also leaves a breadcrumb, through add_breadcrumb, which looks up the
  // client again.
  add_breadcrumb("document", "default", BreadcrumbLevel::Info, document_breadcrumb_message(document));
}

void add_breadcrumb(std::string_view category, std::string_view type, BreadcrumbLevel level, std::string message,
                    BreadcrumbData data) {
  auto client = current_client();
  if (!client) return;
  Breadcrumb breadcrumb;
  breadcrumb.timestamp = unix_now();
  breadcrumb.category = std::string(category);
  breadcrumb.type = std::string(type);
  // Only Error and Warning map to their own levels; every other breadcrumb level becomes Info.
  breadcrumb.level = level == BreadcrumbLevel::Error     ? Level::Error
                     : level == BreadcrumbLevel::Warning ? Level::Warning
                                                         : Level::Info;
  breadcrumb.message = std::move(message);
  for (auto& [key, value] : data) breadcrumb.data.set(key, std::move(value));
  // Added through change_scope, so the crash template is rebuilt to include the new breadcrumb.
  client->change_scope([&](Scope& scope) { scope.add_breadcrumb(std::move(breadcrumb)); });
}

void tag_export_job(std::uint64_t job_id, std::string_view label, const std::filesystem::path& output) {
  // Set only while a client exists. Only the output's file name is kept, not its folder.
  if (!current_client()) return;
  t_thread_scope.tags.set("export.job", std::to_string(job_id));
  t_thread_scope.extra.set("export.label", std::string(label));
  t_thread_scope.extra.set("export.output", output.filename().string());
}

}  // namespace tavio::telemetry
