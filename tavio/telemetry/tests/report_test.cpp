#include "tavio/telemetry/report.h"

#include <gtest/gtest.h>

#include "base/json/writer.h"
#include "tavio/telemetry/tests/support/envelope_reading.h"

namespace tavio::telemetry {
namespace {

using base::json::JsonValue;

const ReleaseInfo kRelease{"tavio@3.0.0-alpha.4", "202406151240", "production"};

TEST(EventPayload, CarriesReleaseScopeAndThreadScopeWithTextsScrubbed) {
  Scope scope;
  scope.user_id = "5b0c1f2e-0000-4000-8000-000000000001";
  scope.contexts.set("document", JsonValue("x"));
  Breadcrumb crumb;
  crumb.category = "media";
  crumb.type = "error";
  crumb.level = Level::Error;
  crumb.message = "1 asset(s) could not be opened";
  crumb.data.set("first", JsonValue("/home/ann/clips/GX010001.MP4"));
  crumb.data.set("count", JsonValue(1));
  scope.add_breadcrumb(crumb);
  ThreadScope thread;
  thread.tags.set("export.job", JsonValue("3"));

  Event event;
  event.event_id = new_event_id();
  event.timestamp = 1718448000.5;
  event.level = Level::Warning;
  event.message = "read /home/ann/races/Fjord.tvd3: gone \xff";
  const JsonValue payload = event_payload(event, kRelease, scope, thread);

  EXPECT_EQ(event.event_id.size(), 32u);
  EXPECT_EQ(payload.find("event_id")->as_string(), event.event_id);
  EXPECT_EQ(payload.find("level")->as_string(), "warning");
  EXPECT_EQ(payload.find("release")->as_string(), "tavio@3.0.0-alpha.4");
  EXPECT_EQ(payload.find("dist")->as_string(), "202406151240");
  EXPECT_EQ(payload.find("environment")->as_string(), "production");
  EXPECT_EQ(payload.find("user")->find("id")->as_string(), "5b0c1f2e-0000-4000-8000-000000000001");
  EXPECT_EQ(payload.find("tags")->find("export.job")->as_string(), "3");
  EXPECT_EQ(payload.find("message")->find("formatted")->as_string(), "read Fjord.tvd3: gone \xef\xbf\xbd");
  const JsonValue& stored = payload.find("breadcrumbs")->find("values")->as_array().at(0);
  EXPECT_EQ(stored.find("level")->as_string(), "error");
  EXPECT_EQ(stored.find("data")->find("first")->as_string(), "GX010001.MP4");
  EXPECT_EQ(stored.find("data")->find("count")->as_uint(), 1u);
}

TEST(Scope, KeepsTheNewestHundredBreadcrumbs) {
  Scope scope;
  for (int i = 0; i < 130; ++i) scope.add_breadcrumb(Breadcrumb{0, "pane", "user", Level::Info, std::to_string(i), {}});
  ASSERT_EQ(scope.breadcrumbs.size(), Scope::kMaxBreadcrumbs);
  EXPECT_EQ(scope.breadcrumbs.front().message, "30");
  EXPECT_EQ(scope.breadcrumbs.back().message, "129");
}

TEST(SessionPayload, StartAndEnd) {
  const Session session{"sid-1", "install-1", 1718448000.0, 2};
  const JsonValue start = session_payload(session, SessionStatus::Ok, true, 1718448000.0, kRelease);
  EXPECT_EQ(base::json::to_compact(start),
            R"({"sid":"sid-1","did":"install-1","init":true,"started":"2024-06-15T10:40:00.000Z",)"
            R"("timestamp":"2024-06-15T10:40:00.000Z","status":"ok","errors":2,)"
            R"("attrs":{"release":"tavio@3.0.0-alpha.4","environment":"production"}})");
  const JsonValue end = session_payload(session, SessionStatus::Exited, false, 1718448090.25, kRelease);
  EXPECT_EQ(end.find("status")->as_string(), "exited");
  EXPECT_EQ(end.find("init")->as_bool(), false);
  EXPECT_DOUBLE_EQ(end.find("duration")->as_double(), 90.25);
}

TEST(Envelope, HeaderThenEachItemWithItsLength) {
  const std::string text = make_envelope(std::string("abc"), {{"event", R"({"a":1})"}, {"session", R"({"b":"\u00e9"})"}});
  EXPECT_EQ(text, "{\"event_id\":\"abc\"}\n{\"type\":\"event\",\"length\":7}\n{\"a\":1}\n"
                  "{\"type\":\"session\",\"length\":14}\n{\"b\":\"\\u00e9\"}\n");
  const auto read = testing::read_envelope(text);
  ASSERT_EQ(read.items.size(), 2u);
  EXPECT_EQ(read.payload_of("session")->find("b")->as_string(), "\xc3\xa9");
  EXPECT_EQ(make_envelope(std::nullopt, {}), "{}\n");
}

TEST(OpenObjectText, LeavesTheObjectOpenForMoreMembers) {
  base::json::JsonObject object;
  object.set("a", JsonValue(1));
  EXPECT_EQ(open_object_text(JsonValue(object)), "{\"a\":1,");
  EXPECT_EQ(open_object_text(JsonValue(base::json::JsonObject{})), "{");
}

}  // namespace
}  // namespace tavio::telemetry
