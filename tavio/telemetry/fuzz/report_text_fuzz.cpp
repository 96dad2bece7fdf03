// Any bytes as a text that leaves in a report, and as a crash-report address: scrubbing never
// reads or writes out of bounds and never lengthens a text, and an address that is taken names
// a posting address of its own scheme.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tavio/telemetry/dsn.h"
#include "tavio/telemetry/scrub.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (tavio::telemetry::scrub_paths(text).size() > text.size()) std::abort();
  // A buffer too small for the text: nothing may be written past its end.
  std::vector<char> small(size / 2);
  if (tavio::telemetry::scrub_paths_into(text.data(), text.size(), small.data(), small.size()) > small.size()) {
    std::abort();
  }
  if (auto dsn = tavio::telemetry::parse_dsn(text)) {
    if (!dsn->envelope_url().starts_with(dsn->scheme + "://" + dsn->host)) std::abort();
  }
  return 0;
}
