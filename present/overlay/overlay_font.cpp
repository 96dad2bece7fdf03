/*
 * Builds the font file named by TAVIO_OVERLAY_FONT_PATH into the executable's read-only data and
 * gives its bytes as a span between two begin and end symbols.
 */
#include "present/overlay/overlay_font.h"

// The build names the installed font file; the assembler copies it into read-only data.
#ifndef TAVIO_OVERLAY_FONT_PATH
#error "TAVIO_OVERLAY_FONT_PATH must name Hack-Bold.ttf"
#endif

// The symbols are global so the C++ declarations below can link to them, but hidden so they are
// not exported from the binary.
asm(".pushsection .rodata.tavio_overlay_font, \"a\", @progbits\n"
    ".balign 16\n"
    ".globl tavio_overlay_font_begin\n"
    ".hidden tavio_overlay_font_begin\n"
    "tavio_overlay_font_begin:\n"
    ".incbin \"" TAVIO_OVERLAY_FONT_PATH "\"\n"
    ".globl tavio_overlay_font_end\n"
    ".hidden tavio_overlay_font_end\n"
    "tavio_overlay_font_end:\n"
    ".popsection\n");

extern "C" const std::uint8_t tavio_overlay_font_begin[];
extern "C" const std::uint8_t tavio_overlay_font_end[];

namespace present {

std::span<const std::uint8_t> overlay_font_data() {
  // The length is the distance between the symbols placed before and after the included file.
  return {tavio_overlay_font_begin, static_cast<std::size_t>(tavio_overlay_font_end - tavio_overlay_font_begin)};
}

}  // namespace present
