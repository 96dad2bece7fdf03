// Any bytes as a forwarded payload: reading never crashes, every path read is a non-blank one
// without a NUL, and the paths written again read back the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tavio/platform/single_instance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view payload(reinterpret_cast<const char*>(data), size);
  const auto paths = tavio::platform::decode_forward_payload(payload);
  for (const auto& path : paths) {
    if (path.empty() || path.native().find('\0') != std::string::npos) std::abort();
  }
  if (tavio::platform::decode_forward_payload(tavio::platform::encode_forward_payload(paths)) != paths) std::abort();
  return 0;
}
