#pragma once
// The crash reporter's breadcrumbs as a test reads them: a client posting to a loopback
// service for the length of the test, and the messages of the breadcrumbs a report carries.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tavio/telemetry/telemetry.h"
#include "tavio/telemetry/tests/support/envelope_reading.h"
#include "tavio/telemetry/tests/support/loopback_http_server.h"

namespace tavio::testing {

class BreadcrumbRecorder {
 public:
  BreadcrumbRecorder() : guard_(telemetry::start_client(settings(server_), std::nullopt)) {
    EXPECT_TRUE(guard_.has_value());
  }

  // Every breadcrumb left so far, oldest first, as a report carries it (one is sent to read
  // them).
  std::vector<base::json::JsonValue> crumbs() {
    telemetry::capture_message("breadcrumb probe", telemetry::Level::Info);
    telemetry::flush_telemetry();
    const auto requests = server_.requests();
    std::vector<base::json::JsonValue> found;
    if (requests.empty()) return found;
    const auto envelope = telemetry::testing::read_envelope(requests.back().body);
    const base::json::JsonValue* event = envelope.payload_of("event");
    if (event == nullptr || event->find("breadcrumbs") == nullptr) return found;
    for (const auto& crumb : event->find("breadcrumbs")->find("values")->as_array()) found.push_back(crumb);
    return found;
  }

  // The messages of every breadcrumb left so far, oldest first.
  std::vector<std::string> messages() {
    std::vector<std::string> found;
    for (const auto& crumb : crumbs()) {
      if (const auto* message = crumb.find("message")) found.push_back(message->as_string());
    }
    return found;
  }

 private:
  static telemetry::ClientSettings settings(const telemetry::testing::LoopbackHttpServer& server) {
    telemetry::ClientSettings settings;
    settings.dsn = telemetry::parse_dsn(server.dsn());
    settings.release = telemetry::ReleaseInfo{"tavio@3.0.0-alpha.4", "1", "development"};
    return settings;
  }

  telemetry::testing::LoopbackHttpServer server_;
  std::optional<telemetry::TelemetryGuard> guard_;
};

}  // namespace tavio::testing
