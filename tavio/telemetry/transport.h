#pragma once
// Posting one envelope to the crash-report service.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "tavio/telemetry/dsn.h"

namespace tavio::telemetry {

struct PostAnswer {
  std::optional<long> status;  // the HTTP status when the service answered
  std::string error;           // why it did not

  bool accepted() const { return status && *status >= 200 && *status < 300; }
};

class Transport {
 public:
  virtual ~Transport() = default;
  // Blocks until answered, failed or aborted.
  virtual PostAnswer post(const std::string& envelope) = 0;
  // Ends the post in progress (and every later one) soon, from any thread.
  virtual void abort() = 0;
};

// libcurl: connect within 5 s, whole post within 15 s, no redirects; curl_global_init must
// have run (init_curl).
std::unique_ptr<Transport> make_curl_transport(Dsn dsn, std::string client_name);
// libcurl's process-wide set-up, on the main thread before any other thread uses it.
void init_curl();

}  // namespace tavio::telemetry
