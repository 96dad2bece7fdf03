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

// What one program is compiled for: a projection code (0 to 4); for the two-track projections
// the track a draw shows (the lens of a pair, or a GoPro track's three cube faces); the fisheye
// lens law (0 Mei, 1 equidistant, 2 Kannala-Brandt); the frame's transfer class (0 SDR, 1 HLG,
// 2 PQ).
struct CompositorProgramKey {
  std::uint32_t projection = 0;
  std::uint32_t track = 0;
  std::uint32_t law = 0;
  std::uint32_t transfer = 0;
};

// The text compiled as the vertex or the fragment stage of one program.
std::string compositor_vertex_source(const CompositorProgramKey& key);
std::string compositor_fragment_source(const CompositorProgramKey& key);

}  // namespace present
