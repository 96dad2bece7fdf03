#include "datasource/zones/embedded_zone_boundaries.h"

// The boundary file is assembled into the library, so the lookup needs no file at run time.
// The build names the file in TAVIO_ZONE_BOUNDARIES_FILE.
__asm__(
    ".pushsection .rodata\n"
    ".balign 16\n"
    ".hidden tavio_zone_boundaries_begin\n"
    "tavio_zone_boundaries_begin:\n"
    ".incbin \"" TAVIO_ZONE_BOUNDARIES_FILE "\"\n"
    ".hidden tavio_zone_boundaries_end\n"
    "tavio_zone_boundaries_end:\n"
    ".popsection\n");

extern "C" __attribute__((visibility("hidden"))) const std::uint8_t tavio_zone_boundaries_begin[];
extern "C" __attribute__((visibility("hidden"))) const std::uint8_t tavio_zone_boundaries_end[];

namespace datasource {

ByteView embedded_zone_boundaries() {
  return ByteView(tavio_zone_boundaries_begin,
                  static_cast<std::size_t>(tavio_zone_boundaries_end - tavio_zone_boundaries_begin));
}

}  // namespace datasource
