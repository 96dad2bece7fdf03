// Any bytes as "state.json": reading never crashes, and whatever reads writes back to a text
// that reads to the same state and writes the same bytes again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tavio/state/app_state_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto state = tavio::state::read_app_state(text);
  if (!state.ok()) return 0;
  auto written = tavio::state::write_app_state(*state);
  if (!written.ok()) std::abort();
  auto again = tavio::state::read_app_state(*written);
  if (!again.ok()) std::abort();
  auto rewritten = tavio::state::write_app_state(*again);
  if (!rewritten.ok() || *rewritten != *written) std::abort();
  return 0;
}
