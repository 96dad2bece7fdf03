/*
 * Tests pipeline building and checking, uniform buffer bounds, and device error reporting on
 * surfaceless devices. The std140 test reads member offsets from the pipeline and checks that a
 * declared block size must match the shaders. It then writes values at those offsets into a
 * uniform buffer at binding 3 and checks that a 2 × 2 draw shows them. Other tests check that each
 * build error is one line beginning with the pipeline's name, that buffer writes stay inside the
 * buffer, that dropping a pipeline after drawing raises no GL error, and that two devices work
 * side by side.
 */
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "gpu/buffer.h"
#include "gpu/readback.h"
#include "gpu/render_pass.h"
#include "gpu/tests/gl_test_support.h"

namespace gpu {
namespace {

using testing::kQuadVertex;
using testing::make_device;

// A std140 block with a vec4, a vec2, two uints after padding and a mat3-like row array.
const std::string kBlockFragment = R"(#version 330 core
layout(std140) uniform Pane {
  vec4 rect;
  vec2 pane_px;
  uint color_id;
  uint projection;
  vec4 rows[3];
};
out vec4 colour;
void main() { colour = vec4(rect.x, rows[2].y, float(projection) / 255.0, 1.0); }
)";

TEST(PipelineTest, UniformBlockFollowsStd140AndIsChecked) {
  auto device = make_device();
  ASSERT_TRUE(device);
  auto pipeline = Pipeline::create(*device, {"block", kQuadVertex, kBlockFragment, {}, {{3, "Pane", 80}}});
  ASSERT_TRUE(pipeline.ok()) << pipeline.error();
  // std140 offsets: the vec4 fills bytes 0 to 15, the vec2 takes 16 to 23, and the two uints sit
  // at 24 and 28. The vec4 array aligns to 16 and starts at 32, and three 16-byte rows end at 80,
  // the declared size.
  EXPECT_EQ((*pipeline)->uniform_offset("rect"), 0u);
  EXPECT_EQ((*pipeline)->uniform_offset("pane_px"), 16u);
  EXPECT_EQ((*pipeline)->uniform_offset("color_id"), 24u);
  EXPECT_EQ((*pipeline)->uniform_offset("projection"), 28u);
  EXPECT_EQ((*pipeline)->uniform_offset("rows[0]"), 32u);
  EXPECT_EQ((*pipeline)->uniform_offset("nothing"), std::nullopt);

  // The same shaders declared with 64 bytes fail, and the message gives both sizes.
  auto wrong = Pipeline::create(*device, {"block", kQuadVertex, kBlockFragment, {}, {{3, "Pane", 64}}});
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), "gpu: pipeline \"block\": uniform block \"Pane\" is 80 bytes in the shaders, 64 expected");

  // The values written at the std140 offsets reach the shader.
  auto uniform = Buffer::create_uniform(*device, "pane-uniform", 80);
  ASSERT_TRUE(uniform.ok());
  std::vector<uint8_t> bytes(80, 0);
  const float x = 1.0f, row2y = 0.5f;
  const uint32_t projection = 51;
  // rect.x = 1.0 at offset 0 gives red 255; projection 51 at offset 28 gives blue 51/255, read
  // back as 51; rows[2].y = 0.5 at 32 + 2·16 + 4 = 68 gives green of about 128.
  std::memcpy(bytes.data() + 0, &x, 4);
  std::memcpy(bytes.data() + 28, &projection, 4);
  std::memcpy(bytes.data() + 64 + 4, &row2y, 4);
  ASSERT_TRUE((*uniform)->write(0, bytes).ok());
  auto target = Texture::create(*device, {"t", 2, 2, TextureFormat::RGBA8, true});
  ASSERT_TRUE(target.ok());
  auto pass = RenderPass::begin(*device, **target, Color{});
  ASSERT_TRUE(pass.ok());
  pass->set_pipeline(**pipeline);
  // The second list pairs binding 3, declared for "Pane" above, with the buffer; there are no
  // textures and no sampler.
  ASSERT_TRUE(pass->set_bind_group({{}, {{3, *uniform}}, nullptr}).ok());
  ASSERT_TRUE(pass->draw(4).ok());
  auto pixels = read_pixels(*device, **target);
  ASSERT_TRUE(pixels.ok());
  EXPECT_EQ((*pixels)[0], 255);
  EXPECT_NEAR((*pixels)[1], 128, 1);
  EXPECT_EQ((*pixels)[2], 51);

  // A buffer smaller than the block is refused.
  auto small = Buffer::create_uniform(*device, "small", 64);
  ASSERT_TRUE(small.ok());
  // A 64-byte buffer is smaller than the 80-byte block, so binding it at 3 is refused.
  EXPECT_FALSE(pass->set_bind_group({{}, {{3, *small}}, nullptr}).ok());
}

TEST(PipelineTest, BuildErrorsNameThePipeline) {
  auto device = make_device();
  ASSERT_TRUE(device);
  struct Case {
    PipelineDesc desc;
    std::string prefix;
  };
  const std::string plain = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
  // Each case breaks one rule: a fragment or vertex shader that does not compile, a texture or
  // block name the shaders never use, one binding given to both a texture and a block, and a
  // texture binding of kMaxBindings, one past the last (16 in the message).
  const std::vector<Case> cases = {
      {{"broken", kQuadVertex, "#version 330 core\nvoid main() { nonsense; }\n", {}, {}},
       "gpu: pipeline \"broken\": fragment shader does not compile: "},
      {{"broken-vs", "#version 330 core\nvoid main() { gl_Position = }\n", plain, {}, {}},
       "gpu: pipeline \"broken-vs\": vertex shader does not compile: "},
      {{"typo", kQuadVertex, plain, {{0, "y_tex"}}, {}}, "gpu: pipeline \"typo\": the shaders use no texture \"y_tex\""},
      {{"typo", kQuadVertex, plain, {}, {{0, "PaneUniform", 16}}},
       "gpu: pipeline \"typo\": the shaders use no uniform block \"PaneUniform\""},
      {{"clash", kQuadVertex, plain, {{2, "a"}}, {{2, "B", 16}}},
       "gpu: pipeline \"clash\": uniform binding 2 is out of range or repeated"},
      {{"range", kQuadVertex, plain, {{kMaxBindings, "a"}}, {}},
       "gpu: pipeline \"range\": texture binding 16 is out of range or repeated"},
  };
  // A texture marked optional may be left unused.
  EXPECT_TRUE(Pipeline::create(*device, {"optional", kQuadVertex, plain, {{0, "y_tex", true}}, {}}).ok());
  for (const Case& c : cases) {
    auto pipeline = Pipeline::create(*device, c.desc);
    ASSERT_FALSE(pipeline.ok()) << c.prefix;
    // rfind(prefix, 0) can match only at position 0, so this checks that the error starts with the
    // prefix; compiler logs that follow it must not break the line.
    EXPECT_EQ(pipeline.error().rfind(c.prefix, 0), 0u) << pipeline.error();
    EXPECT_EQ(pipeline.error().find('\n'), std::string::npos) << "one line: " << pipeline.error();
  }
}

TEST(PipelineTest, BufferWritesStayInside) {
  auto device = make_device();
  ASSERT_TRUE(device);
  EXPECT_FALSE(Buffer::create_uniform(*device, "empty", 0).ok());
  auto buffer = Buffer::create_uniform(*device, "tavio-leaf-uniform", 464);
  ASSERT_TRUE(buffer.ok());
  std::vector<uint8_t> bytes(16, 1);
  // 448 + 16 = 464 ends exactly at the buffer's end and is accepted; from 449 the write would end
  // at 465, one byte past.
  EXPECT_TRUE((*buffer)->write(448, bytes).ok());
  const auto past = (*buffer)->write(449, bytes);
  ASSERT_FALSE(past.ok());
  EXPECT_EQ(past.error(), "gpu: uniform buffer \"tavio-leaf-uniform\": 16 bytes at offset 449 run past its 464 bytes");
  // A write starting at 465, already past the 464-byte end, is refused even when it is empty.
  EXPECT_FALSE((*buffer)->write(465, {}).ok());
}

TEST(PipelineTest, APipelineDroppedAfterDrawingLeavesNoProgramToRestore) {
  // A job that draws with one pipeline, drops it and builds the next (a photo export, photo
  // after photo) must not trip over the program it left in use.
  auto device = make_device();
  ASSERT_TRUE(device);
  std::vector<std::string> errors;
  // Collects every error line that check_errors reports, so any GL error from either round makes
  // the test fail.
  device->set_error_callback([&](std::string_view line) { errors.emplace_back(line); });
  const std::string sampled =
      "#version 330 core\nuniform sampler2D plane;\nout vec4 c;\nvoid main() { c = texture(plane, vec2(0.5)); }\n";
  auto target = Texture::create(*device, {"t", 2, 2, TextureFormat::RGBA8, true});
  auto plane = Texture::create(*device, {"plane", 2, 2, TextureFormat::RGBA8, false});
  ASSERT_TRUE(target.ok() && plane.ok());
  auto sampler = Sampler::create(*device, Filter::Nearest);
  // Round 0 leaves its program in use when its pipeline is destroyed at the end of the loop body;
  // round 1 then builds, binds and draws with a new pipeline.
  for (int round = 0; round < 2; ++round) {
    auto pipeline = Pipeline::create(*device, {"sampled", kQuadVertex, sampled, {{0, "plane"}}, {}});
    ASSERT_TRUE(pipeline.ok()) << pipeline.error();
    auto pass = RenderPass::begin(*device, **target, Color{});
    ASSERT_TRUE(pass.ok());
    pass->set_pipeline(**pipeline);
    ASSERT_TRUE(pass->set_bind_group({{{0, *plane}}, {}, sampler}).ok());
    ASSERT_TRUE(pass->draw(4).ok());
  }
  device->check_errors("test");
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST(DeviceTest, EachGlErrorReachesTheCallbackAsOneLine) {
  auto device = make_device();
  ASSERT_TRUE(device);
  std::vector<std::string> lines;
  device->set_error_callback([&](std::string_view line) { lines.emplace_back(line); });
  // Two deliberate errors, binding a texture name never generated (an error under the core
  // profile) and enabling an invalid capability, must come back as two separate lines.
  glBindTexture(GL_TEXTURE_2D, 0xFFFFFF);  // a name GL never handed out
  glEnable(0x1234);
  device->check_errors("test");
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) {
    EXPECT_FALSE(line.empty());
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
}

TEST(DeviceTest, SurfacelessDevicesAreIndependent) {
  // An export job's device lives beside the windows' one: two devices, each drawable.
  auto first = make_device();
  auto second = make_device();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(second->renderer_name().empty());
  // With both devices created, make_current selects the first, so its texture, pass and readback
  // all use that device's context.
  ASSERT_TRUE(first->make_current());
  auto texture = Texture::create(*first, {"a", 1, 1, TextureFormat::RGBA8, true});
  ASSERT_TRUE(texture.ok());
  // Beginning the pass clears the 1 × 1 target to green, and nothing is drawn, so the readback
  // shows the clear alone.
  auto pass = RenderPass::begin(*first, **texture, Color{0, 1, 0, 1});
  ASSERT_TRUE(pass.ok());
  auto pixels = read_pixels(*first, **texture);
  ASSERT_TRUE(pixels.ok());
  EXPECT_EQ(*pixels, (std::vector<uint8_t>{0, 255, 0, 255}));
}

}  // namespace
}  // namespace gpu
