/*
 * Builds the JSON bodies a report carries: an event from an Event plus release, scope and thread
 * data; a session update; and the envelope that joins items with their header lines. Text that may
 * hold user data passes through clean, which cuts paths and forces valid UTF-8. Free-form tag,
 * extra and breadcrumb data go through scrubbed, which applies clean to every string value.
 * open_object_text leaves a compact object open for more members, the shape CrashTemplate's
 * prefixes take.
 */
#include "tavio/telemetry/report.h"

#include <algorithm>

#include "base/json/writer.h"
#include "base/utf8.h"
#include "base/time/utc.h"
#include "base/uuid.h"
#include "tavio/telemetry/scrub.h"

namespace tavio::telemetry {

using base::json::JsonObject;
using base::json::JsonValue;

namespace {

// A text as it may leave the machine: paths cut to their last part, valid UTF-8.
std::string clean(std::string_view text) { return base::utf8_lossy(scrub_paths(text)); }

// The same value with every text cleaned (names of members are kept).
JsonValue scrubbed(const JsonValue& value) {
  // Recurses through arrays and objects. Only string values change; numbers, booleans and null are
  // returned as they are.
  switch (value.kind()) {
    case base::json::JsonKind::String: return JsonValue(clean(value.as_string()));
    case base::json::JsonKind::Array: {
      base::json::JsonArray out;
      for (const JsonValue& v : value.as_array()) out.push_back(scrubbed(v));
      return JsonValue(std::move(out));
    }
    case base::json::JsonKind::Object: {
      JsonObject out;
      for (const auto& member : value.as_object()) out.set(member.name, scrubbed(member.value));
      return JsonValue(std::move(out));
    }
    default: return value;
  }
}

JsonValue breadcrumb_json(const Breadcrumb& b) {
  JsonObject o;
  o.set("timestamp", b.timestamp);
  o.set("type", b.type);
  o.set("category", b.category);
  o.set("level", level_word(b.level));
  // The message and data are cleaned; timestamp, type, category and level are set as given.
  o.set("message", clean(b.message));
  if (!b.data.empty()) o.set("data", scrubbed(JsonValue(b.data)));
  return JsonValue(std::move(o));
}

}  // namespace

std::string_view level_word(Level level) {
  switch (level) {
    case Level::Debug: return "debug";
    case Level::Info: return "info";
    case Level::Warning: return "warning";
    case Level::Error: return "error";
    case Level::Fatal: return "fatal";
  }
  return "info";
}

void Scope::add_breadcrumb(Breadcrumb breadcrumb) {
  breadcrumbs.push_back(std::move(breadcrumb));
  while (breadcrumbs.size() > kMaxBreadcrumbs) breadcrumbs.pop_front();
}

std::string new_event_id() {
  std::string id = base::uuid_v4();
  // The UUID text with its hyphens removed.
  id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
  return id;
}

JsonValue event_payload(const Event& event, const ReleaseInfo& release, const Scope& scope, const ThreadScope& thread) {
  JsonObject o;
  o.set("event_id", event.event_id);
  o.set("timestamp", event.timestamp);
  o.set("platform", "native");
  o.set("level", level_word(event.level));
  o.set("release", release.release);
  o.set("dist", release.dist);
  o.set("environment", release.environment);
  JsonObject sdk;
  sdk.set("name", "tavio.telemetry");
  sdk.set("version", "1");
  o.set("sdk", JsonValue(std::move(sdk)));
  // A user object appears only when a user id is set, and the other optional members are added
  // only when they hold something.
  if (scope.user_id) {
    JsonObject user;
    user.set("id", *scope.user_id);
    o.set("user", JsonValue(std::move(user)));
  }
  if (!scope.contexts.empty()) o.set("contexts", JsonValue(scope.contexts));
  if (!thread.tags.empty()) o.set("tags", scrubbed(JsonValue(thread.tags)));
  if (!thread.extra.empty()) o.set("extra", scrubbed(JsonValue(thread.extra)));
  if (!scope.breadcrumbs.empty()) {
    base::json::JsonArray values;
    for (const Breadcrumb& b : scope.breadcrumbs) values.push_back(breadcrumb_json(b));
    JsonObject crumbs;
    crumbs.set("values", JsonValue(std::move(values)));
    o.set("breadcrumbs", JsonValue(std::move(crumbs)));
  }
  if (event.message) {
    JsonObject message;
    message.set("formatted", clean(*event.message));
    o.set("message", JsonValue(std::move(message)));
  }
  // Exactly one exception value is written; its type and value are cleaned, and the mechanism is
  // set as given.
  if (event.exception) {
    JsonObject mechanism;
    mechanism.set("type", event.exception->mechanism);
    mechanism.set("handled", event.exception->handled);
    JsonObject exception;
    exception.set("type", clean(event.exception->type));
    exception.set("value", clean(event.exception->value));
    exception.set("mechanism", JsonValue(std::move(mechanism)));
    base::json::JsonArray values;
    values.push_back(JsonValue(std::move(exception)));
    JsonObject exceptions;
    exceptions.set("values", JsonValue(std::move(values)));
    o.set("exception", JsonValue(std::move(exceptions)));
  }
  return JsonValue(std::move(o));
}

JsonValue session_payload(const Session& session, SessionStatus status, bool init, double now,
                          const ReleaseInfo& release) {
  JsonObject o;
  o.set("sid", session.sid);
  o.set("did", session.did);
  o.set("init", init);
  o.set("started", base::format_iso_utc(session.started));
  o.set("timestamp", base::format_iso_utc(now));
  switch (status) {
    case SessionStatus::Ok: o.set("status", "ok"); break;
    case SessionStatus::Exited: o.set("status", "exited"); break;
    case SessionStatus::Crashed: o.set("status", "crashed"); break;
  }
  o.set("errors", session.errors);
  // Ok updates carry no duration. Ended sessions carry the seconds since start, floored at 0 if
  // the clock went backwards.
  if (status != SessionStatus::Ok) o.set("duration", std::max(0.0, now - session.started));
  JsonObject attrs;
  attrs.set("release", release.release);
  attrs.set("environment", release.environment);
  o.set("attrs", JsonValue(std::move(attrs)));
  return JsonValue(std::move(o));
}

// The header line holds event_id only when one is given, so without one it is "{}". Each item adds
// a header line with its type and payload byte length, then the payload, each followed by a
// newline.
std::string make_envelope(const std::optional<std::string>& event_id, const std::vector<EnvelopeItem>& items) {
  JsonObject header;
  if (event_id) header.set("event_id", *event_id);
  std::string out = base::json::to_compact(JsonValue(std::move(header)));
  out += '\n';
  for (const EnvelopeItem& item : items) {
    JsonObject item_header;
    item_header.set("type", item.type);
    item_header.set("length", static_cast<unsigned long long>(item.payload.size()));
    out += base::json::to_compact(JsonValue(std::move(item_header)));
    out += '\n';
    out += item.payload;
    out += '\n';
  }
  return out;
}

// Drops the closing brace and adds a comma unless the object was empty. For example, {"a":1} gives
// {"a":1, and {} gives {, ready for the next member.
std::string open_object_text(const JsonValue& object) {
  std::string text = base::json::to_compact(object);
  text.pop_back();  // the closing brace
  if (text.size() > 1) text += ',';
  return text;
}

}  // namespace tavio::telemetry
