#pragma once
// The reports themselves: events (messages, errors, crashes) and usage sessions in the
// crash-report service's JSON form, and the envelope that carries them. Pure functions of
// their inputs; the client (telemetry.h) keeps the scope and sends.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/value.h"

namespace tavio::telemetry {

enum class Level : std::uint8_t { Debug, Info, Warning, Error, Fatal };
std::string_view level_word(Level level);

// Fixed for the life of the client: every report carries them.
struct ReleaseInfo {
  std::string release;      // "tavio@3.0.0-alpha.4"
  std::string dist;         // the build number
  std::string environment;  // "production" or "development"
};

struct Breadcrumb {
  double timestamp = 0;  // Unix seconds
  std::string category;
  std::string type;
  Level level = Level::Info;
  std::string message;
  base::json::JsonObject data;
};

// What the reports of the whole process carry.
struct Scope {
  static constexpr std::size_t kMaxBreadcrumbs = 100;

  std::optional<std::string> user_id;
  base::json::JsonObject contexts;
  std::deque<Breadcrumb> breadcrumbs;  // oldest first

  void add_breadcrumb(Breadcrumb breadcrumb);
};

// What the reports made on one thread carry besides (the export job's tag and extras).
struct ThreadScope {
  base::json::JsonObject tags;
  base::json::JsonObject extra;
};

struct ExceptionInfo {
  std::string type;       // "SIGSEGV", "std::terminate", the failed thread's name
  std::string value;      // the message
  std::string mechanism;  // "signalhandler", "terminate", "thread"
  bool handled = false;
};

struct Event {
  std::string event_id;  // 32 lower-case hexadecimal digits
  double timestamp = 0;
  Level level = Level::Info;
  std::optional<std::string> message;
  std::optional<ExceptionInfo> exception;
};

// A fresh event id.
std::string new_event_id();

// The event's JSON, scope and release included. Every text that may hold a path (message,
// exception value, breadcrumb messages and texts, tags, extras) is scrubbed.
base::json::JsonValue event_payload(const Event& event, const ReleaseInfo& release, const Scope& scope,
                                    const ThreadScope& thread);

enum class SessionStatus : std::uint8_t { Ok, Exited, Crashed };

struct Session {
  std::string sid;  // a UUID
  std::string did;  // the install id
  double started = 0;
  std::uint64_t errors = 0;
};

// The session update's JSON at `now`. `init` marks the first update of a session.
base::json::JsonValue session_payload(const Session& session, SessionStatus status, bool init, double now,
                                      const ReleaseInfo& release);

// One envelope: a header line, then per item its header line and its payload line.
struct EnvelopeItem {
  std::string type;  // "event" or "session"
  std::string payload;
};
std::string make_envelope(const std::optional<std::string>& event_id, const std::vector<EnvelopeItem>& items);

// The JSON of an object member by member, without its closing brace and with a comma after
// the last member, so that more members can be written after it ("{" when it is empty).
std::string open_object_text(const base::json::JsonValue& object);

}  // namespace tavio::telemetry
