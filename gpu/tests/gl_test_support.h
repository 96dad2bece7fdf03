#pragma once
// A surfaceless device for each test, and small shaders that draw known pictures.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gpu/device.h"

namespace gpu::testing {

inline std::shared_ptr<Device> make_device() {
  auto device = create_surfaceless_device();
  EXPECT_TRUE(device.ok()) << device.error();
  return device.ok() ? *device : nullptr;
}

// A quad over the whole viewport from four strip vertices; uv (0, 0) is the top-left corner.
inline const std::string kQuadVertex = R"(#version 330 core
out vec2 uv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  uv = vec2(corner.x, 1.0 - corner.y);
}
)";

}  // namespace gpu::testing
