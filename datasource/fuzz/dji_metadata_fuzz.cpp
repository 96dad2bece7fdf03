// Any bytes, read as a "camd" payload and as a bare protocol-buffers message: the reader never
// reads outside its input and keeps the promises of its result.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "datasource/media/dji_metadata.h"
#include "datasource/media/proto_wire.h"
#include "datasource/tests/support/box_builder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace datasource;
  const ByteView input(data, size);
  for (const auto& camd : {Bytes(input.begin(), input.end()), testing::box("mdat", Bytes(input.begin(), input.end()))}) {
    if (auto meta = read_dji_metadata(ByteView(camd))) {
      if (meta->lenses.size() == 1) std::abort();
      if (meta->lenses.empty() && !meta->schema) std::abort();
      for (const auto& lens : meta->lenses) {
        if (lens.occlusion_outline.size() > camd.size() / 4) std::abort();
      }
    }
  }
  (void)proto_fixed_values(input);
  std::size_t pos = 0;
  while (next_proto_field(input, pos)) {
    if (pos > size) std::abort();
  }
  return 0;
}
