/*
 * Tests decide_client: which environment values switch the client off and with what reason, how
 * the release, dist and environment are formed, which DSN wins, and when debug is on. decide()
 * fixes the version and build number and defaults to a valid built-in DSN. off_reason turns a
 * ClientSettings result into "(on)", so reasons and enabled cases compare as plain strings.
 */
#include <gtest/gtest.h>

#include "tavio/telemetry/telemetry.h"

namespace tavio::telemetry {
namespace {

constexpr std::string_view kBuiltIn = "https://0123456789abcdef0123456789abcdef@ingest.example.io/1234567890123456";

std::variant<ClientSettings, std::string> decide(UsageMode mode, TelemetryEnvironment environment,
                                                 std::string_view built_in = kBuiltIn) {
  return decide_client(mode, environment, built_in, "3.0.0-alpha.4", "202406151240");
}

std::string off_reason(const std::variant<ClientSettings, std::string>& decided) {
  const auto* reason = std::get_if<std::string>(&decided);
  return reason ? *reason : "(on)";
}

// The value is trimmed and compared without regard to case against off, 0, no and false, and the
// reason given is the variable's name. An empty value or any other word leaves the client on.
TEST(DecideClient, SwitchedOffOnlyByTheFourOffWords) {
  for (const char* word : {"off", " OFF ", "0", "no", "False"}) {
    EXPECT_EQ(off_reason(decide(UsageMode::Auto, {word, {}, {}})), "ORVAN_TAVIO_SENTRY") << word;
  }
  for (const char* word : {"", "on", "disabled", "offf"}) {
    EXPECT_EQ(off_reason(decide(UsageMode::Auto, {word, {}, {}})), "(on)") << word;
  }
}

// An Off usage mode gives no client, whatever the environment says.
TEST(DecideClient, UsageOffSwitchesCrashReportsOffToo) {
  EXPECT_EQ(off_reason(decide(UsageMode::Off, {})), "usage reporting is off");
}

// The release is "tavio@" plus the version, the dist is the build number, and the environment
// follows the mode.
TEST(DecideClient, ReleaseDistAndEnvironment) {
  const auto production = std::get<ClientSettings>(decide(UsageMode::Auto, {}));
  EXPECT_EQ(production.release.release, "tavio@3.0.0-alpha.4");
  EXPECT_EQ(production.release.dist, "202406151240");
  EXPECT_EQ(production.release.environment, "production");
  ASSERT_TRUE(production.dsn);
  EXPECT_EQ(production.dsn->host, "ingest.example.io");
  EXPECT_EQ(std::get<ClientSettings>(decide(UsageMode::Development, {})).release.environment, "development");
}

// A SENTRY_DSN that is set replaces the built-in one. When it is set but empty, the result is
// settings with no DSN, not a fall-back to the built-in one.
TEST(DecideClient, SentryDsnOverridesTheBuiltInOne) {
  const auto settings = std::get<ClientSettings>(decide(UsageMode::Auto, {{}, "http://k@127.0.0.1:9/7", {}}));
  EXPECT_EQ(settings.dsn->project_id, "7");
  // An empty one: a client that sends nothing.
  EXPECT_FALSE(std::get<ClientSettings>(decide(UsageMode::Auto, {{}, "", {}})).dsn);
  // No built-in one either (this build's default).
  EXPECT_FALSE(std::get<ClientSettings>(decide(UsageMode::Auto, {}, "")).dsn);
}

// A DSN that fails to parse gives no client at all, and the reason names where the DSN came from.
TEST(DecideClient, AnInvalidDsnGivesNoClient) {
  EXPECT_EQ(off_reason(decide(UsageMode::Auto, {{}, "http://k@example.org/1", {}})), "SENTRY_DSN is not a valid DSN");
  EXPECT_EQ(off_reason(decide(UsageMode::Auto, {}, "nonsense")), "the built-in DSN is not a valid DSN");
}

// Only an unset value or exactly "0" leaves debug off, so "", "false" and " 0" all switch it on.
TEST(DecideClient, DebugIsOffOnlyForExactlyZeroOrUnset) {
  const struct {
    std::optional<std::string> value;
    bool debug;
  } cases[] = {{std::nullopt, false}, {"0", false}, {"", true}, {"false", true}, {" 0", true}, {"1", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(std::get<ClientSettings>(decide(UsageMode::Auto, {{}, {}, c.value})).debug, c.debug)
        << c.value.value_or("(unset)");
  }
}

}  // namespace
}  // namespace tavio::telemetry
