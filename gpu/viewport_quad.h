#pragma once
// The vertex stage of a quad over the whole viewport, drawn as four strip vertices with no
// vertex buffer; uv (0, 0) is the top-left corner.

namespace gpu {

inline constexpr const char* kViewportQuadVertex = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  uv = vec2(corner.x, 1.0 - corner.y);
}
)";

}  // namespace gpu
