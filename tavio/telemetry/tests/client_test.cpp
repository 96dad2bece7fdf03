// The client against a loopback service: messages, sessions, thread failures, export tags.

#include <gtest/gtest.h>

#include <thread>

#include "tavio/telemetry/telemetry.h"
#include "tavio/telemetry/tests/support/envelope_reading.h"
#include "tavio/telemetry/tests/support/loopback_http_server.h"
#include "tavio/telemetry/tests/support/scratch_dir.h"

namespace tavio::telemetry {
namespace {

using testing::read_envelope;

// Each test gets its own scratch state folder and loopback server. The guards are locals in the
// test bodies, so every client is closed before the server and the folder are destroyed.
class ClientTest : public ::testing::Test {
 protected:
  // Builds the settings by hand instead of through decide_client, so the environment variables of
  // the test process play no part. Development mode gives the environment "development" and every
  // other mode gives "production". The caller has to keep the returned guard, or the client closes
  // at once.
  std::optional<TelemetryGuard> start(UsageMode mode = UsageMode::Auto) {
    ClientSettings settings;
    settings.dsn = parse_dsn(server_.dsn());
    // The second field is the dist that PostsAMessageEventAsAnAuthenticatedEnvelope reads back
    // from the event.
    settings.release = ReleaseInfo{"tavio@3.0.0-alpha.4", "202406151240",
                                   mode == UsageMode::Development ? "development" : "production"};
    return start_client(settings, state_.path());
  }

  // Flushes first, so that everything queued so far has reached the server (or the 5 s wait has
  // run out). It then parses the request bodies in arrival order, which lets the tests index the
  // result by send order.
  std::vector<testing::ReadEnvelope> envelopes() {
    flush_telemetry();
    std::vector<testing::ReadEnvelope> out;
    for (const auto& request : server_.requests()) out.push_back(read_envelope(request.body));
    return out;
  }

  testing::ScratchDir state_{"tavio-client"};
  testing::LoopbackHttpServer server_;
};

// A single message gives exactly one POST. The path, content type and auth header follow the
// envelope endpoint of the Sentry protocol for the DSN the server hands out.
TEST_F(ClientTest, PostsAMessageEventAsAnAuthenticatedEnvelope) {
  auto guard = start();
  capture_message("second instance started: an instance is running but did not answer the forward pipe",
                  Level::Warning);
  // capture_message only queues the event, so the requests are read only after a flush.
  flush_telemetry();
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/api/42/envelope/");
  EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-sentry-envelope");
  // Searched for rather than compared in full, because the auth header carries other fields
  // besides the key.
  EXPECT_NE(requests[0].headers.at("x-sentry-auth").find("sentry_key=0123456789abcdef0123456789abcdef"),
            std::string::npos);
  const auto envelope = read_envelope(requests[0].body);
  const auto* event = envelope.payload_of("event");
  ASSERT_NE(event, nullptr);
  // Level::Warning goes out as the lower-case word "warning".
  EXPECT_EQ(event->find("level")->as_string(), "warning");
  EXPECT_EQ(event->find("message")->find("formatted")->as_string(),
            "second instance started: an instance is running but did not answer the forward pipe");
  EXPECT_EQ(event->find("dist")->as_string(), "202406151240");
}

// A started and an ended session each go out as an envelope of their own, and the two are linked
// by the same "sid".
TEST_F(ClientTest, SessionStartAndEndArrive) {
  auto guard = start();
  ::testing::internal::CaptureStderr();
  start_usage_session(UsageMode::Auto, "install-7");
  end_usage_session();
  const std::string log = ::testing::internal::GetCapturedStderr();
  // The started line names the mode and the install id, which also becomes the session's "did".
  EXPECT_NE(log.find("[tavio] session: started (mode auto, install install-7)\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[tavio] session: ended\n"), std::string::npos) << log;
  const auto sent = envelopes();
  ASSERT_EQ(sent.size(), 2u);
  const auto* start = sent[0].payload_of("session");
  const auto* end = sent[1].payload_of("session");
  ASSERT_TRUE(start && end);
  // "init" is true only on the first update of a session.
  EXPECT_EQ(start->find("init")->as_bool(), true);
  EXPECT_EQ(start->find("status")->as_string(), "ok");
  EXPECT_EQ(start->find("did")->as_string(), "install-7");
  EXPECT_EQ(end->find("status")->as_string(), "exited");
  EXPECT_EQ(end->find("sid")->as_string(), start->find("sid")->as_string());
}

// No client is started here. The first call logs the no-client reason. The second call has no
// client either, yet it logs "usage reporting off", so an Off mode is reported ahead of the
// missing client. end_usage_session logs nothing when no session was started, so the capture holds
// just these two lines.
TEST_F(ClientTest, SessionLinesWithoutAClientOrWithUsageOff) {
  ::testing::internal::CaptureStderr();
  start_usage_session(UsageMode::Auto, "install-7");
  start_usage_session(UsageMode::Off, "install-7");
  end_usage_session();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] session: not started (no sentry client \u2014 debug build, or ORVAN_TAVIO_SENTRY is off)\n"
            "[tavio] session: not started (usage reporting off)\n");
  EXPECT_FALSE(telemetry_active());
}

// The tag set on the job thread reaches only that thread's reports. The message sent afterwards
// from the test thread has no "tags" at all.
TEST_F(ClientTest, AnExportJobsThreadFailureCarriesItsTagAndFileNameOnly) {
  auto guard = start();
  std::thread job([] {
    // The label is kept whole, but the output path is cut down to its file name, "race day.mp4".
    tag_export_job(3, "Onboard 12:40", "/home/ann/exports/race day.mp4");
    // The thread name becomes the exception type and the text becomes its value, in an error-level
    // event.
    capture_thread_failure("export-job-3", "the export worker panicked");
  });
  job.join();
  capture_message("from the UI thread", Level::Info);
  const auto sent = envelopes();
  // The failure is sent[0] because it was captured before join returned, and the UI message only
  // after it.
  ASSERT_EQ(sent.size(), 2u);
  const auto* failure = sent[0].payload_of("event");
  EXPECT_EQ(failure->find("level")->as_string(), "error");
  EXPECT_EQ(failure->find("tags")->find("export.job")->as_string(), "3");
  EXPECT_EQ(failure->find("extra")->find("export.label")->as_string(), "Onboard 12:40");
  EXPECT_EQ(failure->find("extra")->find("export.output")->as_string(), "race day.mp4");
  const auto& exception = failure->find("exception")->find("values")->as_array().at(0);
  EXPECT_EQ(exception.find("type")->as_string(), "export-job-3");
  EXPECT_EQ(exception.find("value")->as_string(), "the export worker panicked");
  EXPECT_EQ(sent[1].payload_of("event")->find("tags"), nullptr);
}

TEST_F(ClientTest, ContextsAndBreadcrumbsGoIntoEveryLaterReport) {
  auto guard = start(UsageMode::Development);
  GpuAdapterInfo adapter;
  adapter.name = "llvmpipe (LLVM 15.0.6, 256 bits)";
  ::testing::internal::CaptureStderr();
  // 8ull << 30 bytes is 8 GiB, which the log prints as 8192 MB. 16384 is the largest texture size.
  set_gpu_context(adapter, 16384, 8ull << 30);
  // A second call replaces the first one as a whole. The log says "ram unknown", and the event's
  // device context has no memory_size (checked below).
  set_gpu_context(adapter, std::nullopt, std::nullopt);
  // The back-end shows as OpenGL although the adapter sets none, just as gpu_context reports
  // api_type in contexts_test.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[tavio] context: gpu llvmpipe (LLVM 15.0.6, 256 bits) (OpenGL), ram 8192 MB\n"
            "[tavio] context: gpu llvmpipe (LLVM 15.0.6, 256 bits) (OpenGL), ram unknown\n");
  DocumentTelemetry document;
  document.format = "tvd3";
  document.boat_keys = {"NOR1"};
  document.boats = 1;
  // Also adds the "opened (...)" breadcrumb. The counts left unset show as 0 in it.
  set_document_context(document);
  // The data value 2 is stored as JSON and read back with as_uint.
  add_breadcrumb("window", "user", BreadcrumbLevel::Info, "close window", {{"windows_before", 2}});
  capture_message("tavio exited: boom", Level::Fatal);
  const auto sent = envelopes();
  ASSERT_EQ(sent.size(), 1u);
  const auto* event = sent[0].payload_of("event");
  EXPECT_EQ(event->find("environment")->as_string(), "development");
  EXPECT_EQ(event->find("contexts")->find("gpu")->find("name")->as_string(), "llvmpipe (LLVM 15.0.6, 256 bits)");
  EXPECT_EQ(event->find("contexts")->find("device")->find("memory_size"), nullptr);
  EXPECT_EQ(event->find("contexts")->find("document")->find("boat_keys")->as_string(), "NOR1");
  const auto& crumbs = event->find("breadcrumbs")->find("values")->as_array();
  // Exactly two breadcrumbs: the opened one and the window one. The set_gpu_context calls add
  // none.
  ASSERT_EQ(crumbs.size(), 2u);
  EXPECT_EQ(crumbs[0].find("message")->as_string(), "opened (tvd3, 1 boats, 0 group(s), 0 asset(s), 0 unresolved)");
  EXPECT_EQ(crumbs[1].find("type")->as_string(), "user");
  EXPECT_EQ(crumbs[1].find("data")->find("windows_before")->as_uint(), 2u);
}

// With no DSN a client still runs, so telemetry_active is true. It sends nothing and creates no
// crash-spool folder, even though a state folder is given.
TEST_F(ClientTest, WithoutADsnNothingIsSentOrSpooled) {
  ClientSettings settings;
  settings.release = ReleaseInfo{"tavio@3.0.0-alpha.4", "1", "production"};
  auto guard = start_client(settings, state_.path());
  EXPECT_TRUE(telemetry_active());
  capture_message("nowhere", Level::Error);
  flush_telemetry();
  EXPECT_FALSE(std::filesystem::exists(state_.path() / "crash-spool"));
  EXPECT_TRUE(server_.requests().empty());
}

// Dropping the guard at the end of the block closes the client, so the calls after it do nothing
// and reach no server.
TEST_F(ClientTest, OperationsAfterTheGuardIsDroppedDoNothing) {
  { auto guard = start(); }
  EXPECT_FALSE(telemetry_active());
  capture_message("late", Level::Error);
  add_breadcrumb("pane", "user", BreadcrumbLevel::Info, "late");
  flush_telemetry();
  EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace tavio::telemetry
