// Any bytes, walked as a GPMF payload: the walk never reads outside its buffer, never nests
// past its limit, and every element lies inside the input.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "datasource/media/gpmf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace datasource;
  const ByteView input(data, size);
  walk_gpmf(input, [&](const GpmfElement& e) {
    if (e.depth < 0 || e.depth >= kMaxGpmfDepth) std::abort();
    if (e.payload.data() < data || e.payload.data() + e.payload.size() > data + size) std::abort();
    if (e.payload.size() != std::size_t{e.structure_size} * e.repeat) std::abort();
    if (auto values = decode_gpmf_values(e.type, e.payload); values && values->size() > e.payload.size()) std::abort();
  });
  return 0;
}
