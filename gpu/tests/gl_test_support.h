#pragma once
// A surfaceless device for each test, and small shaders that draw known pictures.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gpu/device.h"
#include "gpu/viewport_quad.h"

namespace gpu::testing {

inline std::shared_ptr<Device> make_device() {
  auto device = create_surfaceless_device();
  EXPECT_TRUE(device.ok()) << device.error();
  return device.ok() ? *device : nullptr;
}

inline const std::string kQuadVertex = kViewportQuadVertex;

}  // namespace gpu::testing
