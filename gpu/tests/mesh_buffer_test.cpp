/*
 * Tests MeshBuffer by drawing indexed squares with per-vertex colours into a 32 × 16 RGBA8 target
 * cleared to grey, then reading one pixel at the middle of each 16-pixel half. SetUp builds a
 * premultiplied-alpha pipeline and the target. Each test creates its own mesh with kLayout,
 * uploads vertex bytes and uint32 indices, and calls draw. The tests cover blending, index ranges,
 * rejected uploads keeping the old contents, rejected layouts, and leaving the caller's vertex
 * array and buffer bindings in place.
 */
#include "gpu/mesh_buffer.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "gpu/readback.h"
#include "gpu/tests/gl_test_support.h"

namespace gpu {
namespace {

using testing::make_device;

// Positions in pixels of a 32 × 16 target (y down), premultiplied colours.
const std::string kMeshVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 colour;
out vec4 shade;
void main() {
  gl_Position = vec4(position.x / 16.0 - 1.0, 1.0 - position.y / 8.0, 0.0, 1.0);
  shade = colour;
}
)";
const std::string kMeshFragment = R"(#version 330 core
in vec4 shade;
out vec4 colour;
void main() { colour = shade; }
)";

// Laid out to match kLayout: two floats at offsets 0 and 4, then four bytes at 8, for a stride of
// 12; the static_assert catches any padding that would change the stride.
struct Vertex {
  float x, y;
  std::array<uint8_t, 4> rgba;
};
static_assert(sizeof(Vertex) == 12);

// Stride 12; location 0 reads a Float2 at offset 0 and location 1 reads Unorm8x4 at offset 8, so a
// byte of 255 reaches the shader as 1.0 and 128 as about 0.5.
const VertexLayout kLayout{12, {{0, AttributeFormat::Float2, 0}, {1, AttributeFormat::Unorm8x4, 8}}};

// The span only borrows the vector's storage, so the vector must outlive the upload call that
// reads it.
std::span<const uint8_t> bytes_of(const std::vector<Vertex>& v) {
  return {reinterpret_cast<const uint8_t*>(v.data()), v.size() * sizeof(Vertex)};
}

// A square over x 0..16 of one colour, drawn from four vertices and six indices.
std::vector<Vertex> square(float x0, std::array<uint8_t, 4> rgba) {
  // Corners in the order top-left, top-right, bottom-left, bottom-right, so kSquareIndices forms
  // triangles 0-1-2 and 1-3-2 covering the whole square.
  return {{x0, 0, rgba}, {x0 + 16, 0, rgba}, {x0, 16, rgba}, {x0 + 16, 16, rgba}};
}
const std::vector<uint32_t> kSquareIndices{0, 1, 2, 1, 3, 2};

class MeshBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = make_device();
    ASSERT_TRUE(device_);
    auto pipeline = Pipeline::create(*device_, {"mesh-test", kMeshVertex, kMeshFragment, {}, {},
                                                Primitive::Triangles, Blend::PremultipliedAlpha});
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    pipeline_ = *pipeline;
    auto target = Texture::create(*device_, {"target", 32, 16, TextureFormat::RGBA8, true});
    ASSERT_TRUE(target.ok()) << target.error();
    target_ = *target;
  }

  // Draws the mesh over a grey target and reads the pixels at the middle of each half.
  // With a range, only the triangles of those indices.
  std::array<std::array<uint8_t, 4>, 2> draw(const MeshBuffer& mesh, std::optional<std::pair<uint32_t, uint32_t>> range = {}) {
    // The 0.5 grey clear is stored as 128 in RGBA8, which is the value expected wherever no
    // triangle lands.
    auto pass = RenderPass::begin(*device_, *target_, Color{0.5f, 0.5f, 0.5f, 1});
    EXPECT_TRUE(pass.ok());
    pass->set_pipeline(*pipeline_);
    if (range) {
      // The pair is the first index and the number of indices to draw from it.
      draw_mesh_range(*pass, mesh, range->first, range->second);
    } else {
      draw_mesh(*pass, mesh);
    }
    auto pixels = read_pixels(*device_, *target_);
    EXPECT_TRUE(pixels.ok()) << pixels.error();
    std::array<std::array<uint8_t, 4>, 2> out{};
    for (int half = 0; half < 2; ++half) {
      // Byte offset of pixel (8 + 16·half, 8) in a 32-pixel-wide readback of 4 bytes per pixel:
      // half 0 gives (8·32 + 8)·4 = 1056, and half 1 gives 1120.
      const std::size_t at = (8 * 32 + 8 + 16 * static_cast<std::size_t>(half)) * 4;
      std::memcpy(out[half].data(), pixels->data() + at, 4);
    }
    return out;
  }

  std::shared_ptr<Device> device_;
  std::shared_ptr<Pipeline> pipeline_;
  std::shared_ptr<Texture> target_;
};

TEST_F(MeshBufferTest, DrawsItsTrianglesWithTheirColoursBlendedPremultiplied) {
  auto mesh = MeshBuffer::create(*device_, "squares", kLayout);
  ASSERT_TRUE(mesh.ok()) << mesh.error();
  // Opaque red on the left; half-transparent blue (premultiplied 0, 0, 128, 128) on the right.
  std::vector<Vertex> vertices = square(0, {255, 0, 0, 255});
  const std::vector<Vertex> right = square(16, {0, 0, 128, 128});
  vertices.insert(vertices.end(), right.begin(), right.end());
  std::vector<uint32_t> indices = kSquareIndices;
  // The right square's vertices follow the left square's four, so its indices are the same pattern
  // shifted by 4.
  for (uint32_t i : kSquareIndices) indices.push_back(i + 4);
  ASSERT_TRUE((*mesh)->upload(bytes_of(vertices), indices).ok());
  EXPECT_EQ((*mesh)->vertex_count(), 8u);
  EXPECT_EQ((*mesh)->index_count(), 12u);
  const auto got = draw(**mesh);
  EXPECT_EQ(got[0], (std::array<uint8_t, 4>{255, 0, 0, 255}));
  // 128 + (1 − 128/255) × 128 ≈ 192 blue over grey, grey channels halved.
  for (int c : {0, 1}) EXPECT_NEAR(got[1][c], 64, 1) << c;
  EXPECT_NEAR(got[1][2], 192, 1);
  // A smaller mesh in the same buffers: only its triangles are drawn.
  ASSERT_TRUE((*mesh)->upload(bytes_of(square(0, {0, 255, 0, 255})), kSquareIndices).ok());
  const auto smaller = draw(**mesh);
  EXPECT_EQ(smaller[0], (std::array<uint8_t, 4>{0, 255, 0, 255}));
  // The right half shows the clear grey, so the second square from the earlier upload is no longer
  // drawn.
  EXPECT_EQ(smaller[1], (std::array<uint8_t, 4>{128, 128, 128, 255}));
}

TEST_F(MeshBufferTest, ARangeDrawsOnlyTheTrianglesOfItsIndices) {
  auto mesh = MeshBuffer::create(*device_, "squares", kLayout);
  ASSERT_TRUE(mesh.ok()) << mesh.error();
  std::vector<Vertex> vertices = square(0, {255, 0, 0, 255});
  const std::vector<Vertex> right = square(16, {0, 0, 255, 255});
  vertices.insert(vertices.end(), right.begin(), right.end());
  std::vector<uint32_t> indices = kSquareIndices;
  for (uint32_t i : kSquareIndices) indices.push_back(i + 4);
  ASSERT_TRUE((*mesh)->upload(bytes_of(vertices), indices).ok());
  const std::array<uint8_t, 4> grey{128, 128, 128, 255}, red{255, 0, 0, 255}, blue{0, 0, 255, 255};
  struct Case {
    uint32_t first, count;
    std::array<uint8_t, 4> left, right;
  };
  // Each case is a first index and a count: 0+6 is the red square alone, 6+6 the blue one, 6+100
  // runs past the 12 indices yet still shows only blue, 12+6 starts at the end and draws nothing,
  // and a count of 0 draws nothing.
  for (const Case& c : {Case{0, 6, red, grey}, Case{6, 6, grey, blue}, Case{6, 100, grey, blue}, Case{0, 12, red, blue},
                        Case{12, 6, grey, grey}, Case{3, 0, grey, grey}}) {
    const auto got = draw(**mesh, std::pair{c.first, c.count});
    EXPECT_EQ(got[0], c.left) << c.first << "+" << c.count;
    EXPECT_EQ(got[1], c.right) << c.first << "+" << c.count;
  }
}

TEST_F(MeshBufferTest, ABadUploadFailsAndKeepsWhatWasThere) {
  auto mesh = MeshBuffer::create(*device_, "square", kLayout);
  ASSERT_TRUE(mesh.ok()) << mesh.error();
  const std::vector<Vertex> green = square(0, {0, 255, 0, 255});
  ASSERT_TRUE((*mesh)->upload(bytes_of(green), kSquareIndices).ok());
  const std::vector<Vertex> red = square(0, {255, 0, 0, 255});
  const std::span<const uint8_t> red_bytes = bytes_of(red);
  EXPECT_FALSE((*mesh)->upload(red_bytes.first(red_bytes.size() - 1), kSquareIndices).ok());  // not whole vertices
  EXPECT_FALSE((*mesh)->upload(red_bytes, std::vector<uint32_t>{0, 1, 2, 1}).ok());           // not whole triangles
  EXPECT_FALSE((*mesh)->upload(red_bytes, std::vector<uint32_t>{0, 1, 4}).ok());              // no vertex 4
  // After the three refused uploads, the index count is still 6 and the pixel still green, so no
  // failed upload replaced the green square.
  EXPECT_EQ((*mesh)->index_count(), 6u);
  EXPECT_EQ(draw(**mesh)[0], (std::array<uint8_t, 4>{0, 255, 0, 255}));
  // An empty mesh draws nothing.
  ASSERT_TRUE((*mesh)->upload({}, {}).ok());
  // With no vertices and no indices, nothing is drawn and the clear grey shows through.
  EXPECT_EQ(draw(**mesh)[0], (std::array<uint8_t, 4>{128, 128, 128, 255}));
}

TEST_F(MeshBufferTest, AttributesOutsideTheVertexAreRefused) {
  // A Float2 at offset 8 needs bytes 8 to 15, past a 12-byte stride; a zero stride with no
  // attributes is refused as well.
  EXPECT_FALSE(MeshBuffer::create(*device_, "bad", {12, {{0, AttributeFormat::Float2, 8}}}).ok());
  EXPECT_FALSE(MeshBuffer::create(*device_, "bad", {0, {}}).ok());
}

TEST_F(MeshBufferTest, MakingAndUploadingLeaveTheBoundVertexStateAlone) {
  // An element buffer binding belongs to the bound vertex array, so binding outer_buffer to
  // GL_ELEMENT_ARRAY_BUFFER records it inside outer_array.
  GLuint outer_array = 0, outer_buffer = 0;
  glGenVertexArrays(1, &outer_array);
  glGenBuffers(1, &outer_buffer);
  glBindVertexArray(outer_array);
  glBindBuffer(GL_ARRAY_BUFFER, outer_buffer);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, outer_buffer);
  auto mesh = MeshBuffer::create(*device_, "square", kLayout);
  ASSERT_TRUE(mesh.ok()) << mesh.error();
  ASSERT_TRUE((*mesh)->upload(bytes_of(square(0, {1, 2, 3, 255})), kSquareIndices).ok());
  GLint array = 0, buffer = 0, elements = 0;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &array);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elements);
  // Creating and uploading must leave all three bindings as the caller set them; otherwise the
  // caller's next draw would use the mesh's vertex array or buffers.
  EXPECT_EQ(static_cast<GLuint>(array), outer_array);
  EXPECT_EQ(static_cast<GLuint>(buffer), outer_buffer);
  EXPECT_EQ(static_cast<GLuint>(elements), outer_buffer);
  // Unbinds the outer vertex array before deleting it and the buffer.
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &outer_array);
  glDeleteBuffers(1, &outer_buffer);
}

}  // namespace
}  // namespace gpu
