#pragma once
// The compositor shader: one GLSL 3.30 text with both stages. `vs_main` makes the pane's quad
// from the vertex index; `fs_main` turns the frame's Y'CbCr planes into colour, casting a view
// ray for the 360-degree projections. Bindings: textures `y_tex` 0, `cbcr_tex` 1, `y_tex2` 4,
// `cbcr_tex2` 5 (the second video track), the pipeline's sampler in place of binding 2, and the
// std140 block `PaneUniform` at 3.

#include <cstdint>
#include <string>
#include <string_view>

namespace present {

// The shared text, without its version line.
std::string_view compositor_shader_text();

// The text compiled as the vertex stage, or as the fragment stage of one projection code (0 to
// 4) for SDR frames or for frames of every transfer class (`hdr`).
std::string compositor_vertex_source();
std::string compositor_fragment_source(std::uint32_t projection, bool hdr);

}  // namespace present
