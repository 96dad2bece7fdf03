/*
 * Draws the viewport quad into small targets and reads the pixels back to check orientation,
 * channel order, viewport and scissor, texture uploads, premultiplied blending, bind-group checks,
 * clip distances and SavedState. pixel_at indexes a tightly packed readback whose row 0 is the top
 * of the picture, and every expectation is written in those coordinates. make_target and
 * make_pipeline report a failed creation through EXPECT, so tests built on them need a working
 * device.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include <epoxy/gl.h>

#include "gpu/clip_distances.h"
#include "gpu/readback.h"
#include "gpu/render_pass.h"
#include "gpu/saved_state.h"
#include "gpu/tests/gl_test_support.h"

namespace gpu {
namespace {

using testing::kQuadVertex;
using testing::make_device;

// Red top-left, green top-right, blue bottom-left, white bottom-right (quadrants of uv).
const std::string kQuadrantsFragment = R"(#version 330 core
in vec2 uv;
out vec4 colour;
void main() {
  bool right = uv.x >= 0.5;
  bool bottom = uv.y >= 0.5;
  if (!bottom && !right) colour = vec4(1.0, 0.0, 0.0, 1.0);
  else if (!bottom) colour = vec4(0.0, 1.0, 0.0, 1.0);
  else if (!right) colour = vec4(0.0, 0.0, 1.0, 1.0);
  else colour = vec4(1.0, 1.0, 1.0, 1.0);
}
)";

// Orange (1.0, 0.5, 0.0) reads back as 255, 128, 0 in RGBA8, the solid colour the later tests
// expect.
const std::string kSolidFragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(1.0, 0.5, 0.0, 1.0); }
)";

// Readback rows are tightly packed at 4 bytes per pixel, top row first: pixel (32, 24) of a
// 64-wide image starts at (24·64 + 32)·4 = 6272.
std::array<uint8_t, 4> pixel_at(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t x, uint32_t y) {
  const size_t at = (size_t{y} * width + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

// Targets default to 64 × 48, so the quadrant edges fall between x 31 and 32 and between rows 23
// and 24.
std::shared_ptr<Texture> make_target(Device& device, TextureFormat format, uint32_t w = 64, uint32_t h = 48) {
  auto texture = Texture::create(device, {"target", w, h, format, true});
  EXPECT_TRUE(texture.ok()) << texture.error();
  return *texture;
}

std::shared_ptr<Pipeline> make_pipeline(Device& device, const std::string& fragment) {
  auto pipeline = Pipeline::create(device, {"test", kQuadVertex, fragment, {}, {}});
  EXPECT_TRUE(pipeline.ok()) << pipeline.error();
  return *pipeline;
}

TEST(RenderTest, QuadrantsReadBackTopDownInTheTargetsChannelOrder) {
  struct Case {
    TextureFormat format;
    std::array<uint8_t, 4> red, green, blue;
  };
  // A BGRA8 target reads back in its own byte order, so red comes back as {0, 0, 255, 255} and
  // blue as {255, 0, 0, 255}; green sits in the middle byte in both formats.
  const Case cases[] = {
      {TextureFormat::BGRA8, {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}},
      {TextureFormat::RGBA8, {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}},
  };
  auto device = make_device();
  ASSERT_TRUE(device);
  auto pipeline = make_pipeline(*device, kQuadrantsFragment);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(format_name(c.format)));
    auto target = make_target(*device, c.format);
    auto pass = RenderPass::begin(*device, *target, Color{0, 0, 0, 1});
    ASSERT_TRUE(pass.ok()) << pass.error();
    pass->set_pipeline(*pipeline);
    ASSERT_TRUE(pass->draw(4).ok());
    auto pixels = read_pixels(*device, *target);
    ASSERT_TRUE(pixels.ok()) << pixels.error();
    ASSERT_EQ(pixels->size(), 64u * 48u * 4u);
    const std::array<uint8_t, 4> white{255, 255, 255, 255};
    // Each quadrant is checked at its first and last pixel, such as red at (0, 0) and (31, 23), so
    // a one-pixel shift or an upside-down image fails.
    EXPECT_EQ(pixel_at(*pixels, 64, 0, 0), c.red);
    EXPECT_EQ(pixel_at(*pixels, 64, 31, 23), c.red);
    EXPECT_EQ(pixel_at(*pixels, 64, 32, 0), c.green);
    EXPECT_EQ(pixel_at(*pixels, 64, 63, 23), c.green);
    EXPECT_EQ(pixel_at(*pixels, 64, 0, 24), c.blue);
    EXPECT_EQ(pixel_at(*pixels, 64, 31, 47), c.blue);
    EXPECT_EQ(pixel_at(*pixels, 64, 32, 24), white);
    EXPECT_EQ(pixel_at(*pixels, 64, 63, 47), white);
  }
}

TEST(RenderTest, ViewportAndScissorCountRowsFromTheTop) {
  auto device = make_device();
  ASSERT_TRUE(device);
  auto pipeline = make_pipeline(*device, kSolidFragment);
  const std::array<uint8_t, 4> orange{255, 128, 0, 255};
  const std::array<uint8_t, 4> black{0, 0, 0, 255};

  auto target = make_target(*device, TextureFormat::RGBA8);
  auto pass = RenderPass::begin(*device, *target, Color{0, 0, 0, 1});
  ASSERT_TRUE(pass.ok());
  pass->set_pipeline(*pipeline);
  pass->set_viewport(8, 4, 16, 10);  // x 8..23, rows 4..13
  ASSERT_TRUE(pass->draw(4).ok());
  auto pixels = read_pixels(*device, *target);
  ASSERT_TRUE(pixels.ok());
  // Both corners inside the 16 × 10 box are orange, and the pixel just outside on each of the four
  // sides is black.
  EXPECT_EQ(pixel_at(*pixels, 64, 8, 4), orange);
  EXPECT_EQ(pixel_at(*pixels, 64, 23, 13), orange);
  EXPECT_EQ(pixel_at(*pixels, 64, 7, 4), black);
  EXPECT_EQ(pixel_at(*pixels, 64, 8, 3), black);
  EXPECT_EQ(pixel_at(*pixels, 64, 24, 13), black);
  EXPECT_EQ(pixel_at(*pixels, 64, 23, 14), black);

  // A full viewport clipped by a scissor box gives the same picture.
  auto target2 = make_target(*device, TextureFormat::RGBA8);
  auto pass2 = RenderPass::begin(*device, *target2, Color{0, 0, 0, 1});
  ASSERT_TRUE(pass2.ok());
  pass2->set_pipeline(*pipeline);
  pass2->set_scissor(8, 4, 16, 10);
  ASSERT_TRUE(pass2->draw(4).ok());
  auto pixels2 = read_pixels(*device, *target2);
  ASSERT_TRUE(pixels2.ok());
  // A scissor box with the same numbers, also counted from the top, must give a byte-for-byte
  // equal image to the viewport case.
  EXPECT_EQ(*pixels2, *pixels);
}

TEST(RenderTest, UploadedRowsSampleTopRowFirst) {
  // Each plane format: a 2 × 2 picture whose top-left texel is brightest; sampled with the
  // nearest filter into a 2 × 2 target, the top-left pixel must stay the brightest.
  const std::string fragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D plane;
out vec4 colour;
void main() { vec4 s = texture(plane, uv); colour = vec4(s.r, s.g, 0.0, 1.0); }
)";
  struct Case {
    TextureFormat format;
    std::vector<uint8_t> bytes;  // top row first
    size_t row_bytes;
    std::array<uint8_t, 4> top_left, bottom_right;
  };
  // Splits a 16-bit value into its low byte followed by its high byte.
  auto u16 = [](uint16_t v) { return std::vector<uint8_t>{uint8_t(v & 0xff), uint8_t(v >> 8)}; };
  // Joins the byte vectors in the order given into one buffer.
  auto cat = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  // Bottom-right values 51, 102 and 204 in 8 bits match 0x3333, 0x6666 and 0xCCCC in 16 bits (0.2,
  // 0.4 and 0.8), so the 8- and 16-bit cases expect the same pixels. Blue is always 0 because the
  // shader writes it.
  const Case cases[] = {
      // Rows padded to 4 bytes: the padding must be skipped.
      {TextureFormat::R8, {255, 0, 0xEE, 0xEE, 0, 51, 0xEE, 0xEE}, 4, {255, 0, 0, 255}, {51, 0, 0, 255}},
      {TextureFormat::RG8, {255, 102, 0, 0, 0, 0, 51, 204}, 4, {255, 102, 0, 255}, {51, 204, 0, 255}},
      {TextureFormat::R16, cat({u16(0xFFFF), u16(0), u16(0), u16(0x3333)}), 4, {255, 0, 0, 255}, {51, 0, 0, 255}},
      {TextureFormat::RG16, cat({u16(0xFFFF), u16(0x6666), u16(0), u16(0), u16(0), u16(0), u16(0x3333), u16(0xCCCC)}),
       8, {255, 102, 0, 255}, {51, 204, 0, 255}},
  };
  auto device = make_device();
  ASSERT_TRUE(device);
  auto pipeline = Pipeline::create(*device, {"plane", kQuadVertex, fragment, {{0, "plane"}}, {}});
  ASSERT_TRUE(pipeline.ok()) << pipeline.error();
  auto sampler = Sampler::create(*device, Filter::Nearest);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(format_name(c.format)));
    auto plane = Texture::create(*device, {"plane", 2, 2, c.format, false});
    ASSERT_TRUE(plane.ok());
    ASSERT_TRUE((*plane)->write(c.bytes, c.row_bytes).ok());
    auto target = make_target(*device, TextureFormat::RGBA8, 2, 2);
    // No clear colour is given, since the quad covers every pixel of the 2 × 2 target.
    auto pass = RenderPass::begin(*device, *target, std::nullopt);
    ASSERT_TRUE(pass.ok());
    pass->set_pipeline(**pipeline);
    // With the nearest filter, each of the four target pixels takes exactly one texel, so no
    // neighbouring values are averaged in.
    ASSERT_TRUE(pass->set_bind_group({{{0, *plane}}, {}, sampler}).ok());
    ASSERT_TRUE(pass->draw(4).ok());
    auto pixels = read_pixels(*device, *target);
    ASSERT_TRUE(pixels.ok());
    EXPECT_EQ(pixel_at(*pixels, 2, 0, 0), c.top_left);
    EXPECT_EQ(pixel_at(*pixels, 2, 1, 1), c.bottom_right);
  }
}

TEST(RenderTest, PremultipliedBlendAddsOverTheTarget) {
  const std::string fragment = R"(#version 330 core
out vec4 colour;
void main() { colour = vec4(0.5, 0.0, 0.0, 0.5); }
)";
  auto device = make_device();
  ASSERT_TRUE(device);
  PipelineDesc desc{"blend", kQuadVertex, fragment, {}, {}};
  desc.blend = Blend::PremultipliedAlpha;
  auto pipeline = Pipeline::create(*device, desc);
  ASSERT_TRUE(pipeline.ok());
  auto target = make_target(*device, TextureFormat::RGBA8, 4, 4);
  // Over a blue clear, premultiplied blending gives src + (1 − src.a)·dst: red 0.5 + 0.5·0 and
  // blue 0 + 0.5·1, both about 128, with green left at 0.
  auto pass = RenderPass::begin(*device, *target, Color{0, 0, 1, 1});
  ASSERT_TRUE(pass.ok());
  pass->set_pipeline(**pipeline);
  ASSERT_TRUE(pass->draw(4).ok());
  auto pixels = read_pixels(*device, *target);
  ASSERT_TRUE(pixels.ok());
  const auto p = pixel_at(*pixels, 4, 0, 0);
  EXPECT_NEAR(p[0], 128, 1);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[2], 128, 1);
}

TEST(RenderTest, BindGroupMustMatchThePipeline) {
  const std::string fragment = R"(#version 330 core
in vec2 uv;
uniform sampler2D plane;
out vec4 colour;
void main() { colour = texture(plane, uv); }
)";
  auto device = make_device();
  ASSERT_TRUE(device);
  auto pipeline = Pipeline::create(*device, {"needs-plane", kQuadVertex, fragment, {{0, "plane"}}, {}});
  ASSERT_TRUE(pipeline.ok());
  auto target = make_target(*device, TextureFormat::RGBA8, 4, 4);
  auto plane = Texture::create(*device, {"plane", 1, 1, TextureFormat::R8, false});
  ASSERT_TRUE(plane.ok());
  auto pass = RenderPass::begin(*device, *target, std::nullopt);
  ASSERT_TRUE(pass.ok());
  // A bind group is checked against the current pipeline, so setting one before any pipeline
  // fails.
  EXPECT_FALSE(pass->set_bind_group({}).ok());  // no pipeline yet
  pass->set_pipeline(**pipeline);
  // The pipeline declares texture binding 0, so drawing it before any bind group is set fails, and
  // the message names the pipeline.
  const auto unbound = pass->draw(4);
  ASSERT_FALSE(unbound.ok());
  EXPECT_EQ(unbound.error(), "gpu: pipeline \"needs-plane\" drawn without its bind group");
  EXPECT_FALSE(pass->set_bind_group({}).ok());
  // An empty group lacks the required binding 0, and binding 1 is not declared by this pipeline.
  EXPECT_FALSE(pass->set_bind_group({{{1, *plane}}, {}, nullptr}).ok());  // wrong binding
  // A null sampler is accepted; the group needs only the texture at binding 0.
  EXPECT_TRUE(pass->set_bind_group({{{0, *plane}}, {}, nullptr}).ok());
  EXPECT_TRUE(pass->draw(4).ok());
}

TEST(RenderTest, OnlyRenderTargetsTakeARenderPass) {
  auto device = make_device();
  ASSERT_TRUE(device);
  auto plane = Texture::create(*device, {"plain", 4, 4, TextureFormat::RGBA8, false});
  ASSERT_TRUE(plane.ok());
  // The texture was created with the render-target flag false, so no pass can begin on it.
  auto pass = RenderPass::begin(*device, **plane, std::nullopt);
  ASSERT_FALSE(pass.ok());
  EXPECT_EQ(pass.error(), "gpu: texture \"plain\" is not a render target");
}

TEST(RenderTest, ClipDistancesKeepTheirNonNegativeSideUntilTheNextPipeline) {
  // The quad keeps what lies right of x = 0.5 across the target.
  const std::string clipped_vertex = R"(#version 330 core
out float gl_ClipDistance[1];
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  gl_ClipDistance[0] = corner.x - 0.5;
}
)";
  // The vertex shader builds the full-target quad from the bits of gl_VertexID and sets distance 0
  // to corner.x − 0.5, which is negative over the left half; GL keeps only where it is
  // non-negative.
  auto device = make_device();
  ASSERT_TRUE(device);
  auto clipped = Pipeline::create(*device, {"clipped", clipped_vertex, kSolidFragment, {}, {}});
  ASSERT_TRUE(clipped.ok()) << clipped.error();
  auto plain = make_pipeline(*device, kSolidFragment);
  auto target = make_target(*device, TextureFormat::RGBA8);
  const std::array<uint8_t, 4> clear{0, 0, 0, 255};
  const std::array<uint8_t, 4> solid{255, 128, 0, 255};
  {
    auto pass = RenderPass::begin(*device, *target, Color{0, 0, 0, 1});
    ASSERT_TRUE(pass.ok());
    pass->set_pipeline(**clipped);
    // Enables one clip distance, which stays on until the next set_pipeline; pixels at x 31 and 32
    // sit on either side of the middle of the 64-wide target.
    set_clip_distances(1);
    ASSERT_TRUE(pass->draw(4).ok());
    auto pixels = read_pixels(*device, *target);
    ASSERT_TRUE(pixels.ok()) << pixels.error();
    EXPECT_EQ(pixel_at(*pixels, 64, 31, 10), clear);
    EXPECT_EQ(pixel_at(*pixels, 64, 32, 10), solid);
  }
  {
    // The next pipeline set draws everything.
    auto pass = RenderPass::begin(*device, *target, Color{0, 0, 0, 1});
    ASSERT_TRUE(pass.ok());
    pass->set_pipeline(**clipped);
    set_clip_distances(1);
    // Setting another pipeline must switch the clip distance off again, so the leftmost pixel is
    // drawn.
    pass->set_pipeline(*plain);
    ASSERT_TRUE(pass->draw(4).ok());
    auto pixels = read_pixels(*device, *target);
    ASSERT_TRUE(pixels.ok()) << pixels.error();
    EXPECT_EQ(pixel_at(*pixels, 64, 0, 10), solid);
  }
  {
    // Nor do they stay on for the renderer whose pass a paint callback drew in.
    SavedState saved;
    auto pass = RenderPass::begin(*device, *target, Color{});
    ASSERT_TRUE(pass.ok());
    pass->set_pipeline(**clipped);
    set_clip_distances(1);
    ASSERT_TRUE(pass->draw(4).ok());
  }
  // Checked after the scope ends, once SavedState's destructor has run.
  EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0));
}

TEST(RenderTest, SavedStateUndoesADrawsChanges) {
  // What a paint callback changes inside another renderer's pass is put back afterwards.
  auto device = make_device();
  ASSERT_TRUE(device);
  auto pipeline = make_pipeline(*device, kSolidFragment);
  auto target = make_target(*device, TextureFormat::RGBA8);
  auto plane = Texture::create(*device, {"plane", 1, 1, TextureFormat::R8, false});
  ASSERT_TRUE(plane.ok());
  auto outer = make_pipeline(*device, kQuadrantsFragment);
  // Sets up outer state that differs from anything the pass leaves behind: another program, an odd
  // viewport and scissor, blending with a non-premultiplied function, and a texture on unit 0.
  const GLuint outer_program = outer->gl_program();
  glUseProgram(outer_program);
  glViewport(1, 2, 30, 40);
  glEnable(GL_SCISSOR_TEST);
  glScissor(3, 4, 5, 6);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, (*plane)->gl_texture());
  {
    // Constructed before the pass so it records the outer state, and destroyed after the pass at
    // the closing brace.
    SavedState saved;
    auto pass = RenderPass::begin(*device, *target, Color{});
    ASSERT_TRUE(pass.ok());
    pass->set_pipeline(*pipeline);
    pass->set_viewport(0, 0, 8, 8);
    pass->set_scissor(0, 0, 8, 8);
    ASSERT_TRUE(pass->draw(4).ok());
  }
  GLint value = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &value);
  EXPECT_EQ(static_cast<GLuint>(value), outer_program);
  GLint box[4];
  glGetIntegerv(GL_VIEWPORT, box);
  EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{1, 2, 30, 40}));
  glGetIntegerv(GL_SCISSOR_BOX, box);
  EXPECT_EQ((std::array<GLint, 4>{box[0], box[1], box[2], box[3]}), (std::array<GLint, 4>{3, 4, 5, 6}));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  glGetIntegerv(GL_BLEND_SRC_RGB, &value);
  EXPECT_EQ(value, GL_SRC_ALPHA);
  // Framebuffer 0 was bound before the pass, so the target's framebuffer must not remain bound
  // afterwards.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &value);
  EXPECT_EQ(value, 0);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
  EXPECT_EQ(static_cast<GLuint>(value), (*plane)->gl_texture());
  // Clears the outer program this test set, so no program is left in use once the pipelines are
  // destroyed.
  glUseProgram(0);
}

}  // namespace
}  // namespace gpu
