#include "tavio/telemetry/dsn.h"

#include <gtest/gtest.h>

namespace tavio::telemetry {
namespace {

TEST(Dsn, ReadsTheServiceAddressForm) {
  const auto dsn = parse_dsn("https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/4501234567890123");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->public_key, "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(dsn->host, "o1.ingest.example.io");
  EXPECT_EQ(dsn->project_id, "4501234567890123");
  EXPECT_EQ(dsn->envelope_url(), "https://o1.ingest.example.io/api/4501234567890123/envelope/");
  EXPECT_EQ(dsn->auth_header("tavio.telemetry/1"),
            "X-Sentry-Auth: Sentry sentry_version=7, sentry_client=tavio.telemetry/1, "
            "sentry_key=0123456789abcdef0123456789abcdef");
}

TEST(Dsn, KeepsPortAndPathAndIgnoresASecret) {
  const auto dsn = parse_dsn("https://key:secret@host.example:8443/sentry/7/");
  ASSERT_TRUE(dsn);
  EXPECT_EQ(dsn->public_key, "key");
  EXPECT_EQ(dsn->envelope_url(), "https://host.example:8443/sentry/api/7/envelope/");
}

TEST(Dsn, PlainHttpOnlyToLoopback) {
  EXPECT_TRUE(parse_dsn("http://k@127.0.0.1:5000/1"));
  EXPECT_TRUE(parse_dsn("http://k@localhost/1"));
  EXPECT_TRUE(parse_dsn("http://k@[::1]:80/1"));
  EXPECT_FALSE(parse_dsn("http://k@example.org/1"));
  EXPECT_FALSE(parse_dsn("http://k@127.0.0.1.example.org/1"));
  EXPECT_FALSE(parse_dsn("http://k@10.0.0.1/1"));
}

TEST(Dsn, RefusesWhatIsNotADsn) {
  for (const char* text : {"", "not a dsn", "ftp://k@h/1", "https://h/1", "https://@h/1", "https://k@h/",
                           "https://k@h/abc", "https://k@h:99999/1", "https://k@h:/1", "https://k@h/1?x=1",
                           "https://k y@h/1", "https://k@h h/1", "https://k@[zz]/1"}) {
    EXPECT_FALSE(parse_dsn(text)) << text;
  }
}

}  // namespace
}  // namespace tavio::telemetry
