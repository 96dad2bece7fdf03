#pragma once
// Render pipelines from GLSL 3.30 sources. Resources are addressed by binding numbers, as in
// a bind-group layout: a texture binding is a `sampler2D` uniform of the given name, a
// uniform binding is a std140 uniform block of the given name. The pipeline's sampler applies
// to all of its textures.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "gpu/device.h"

namespace gpu {

// Binding numbers run from 0 to kMaxBindings − 1.
inline constexpr uint32_t kMaxBindings = 16;

enum class Primitive { TriangleStrip, Triangles };
// Replace: the drawn colour replaces the target's. PremultipliedAlpha: colour + (1 − alpha) × target.
enum class Blend { Replace, PremultipliedAlpha };

struct TextureSlot {
  uint32_t binding = 0;
  std::string name;
  // Shaders that leave the texture unused are accepted (a program specialised from a larger
  // text); otherwise an unused name is taken for a mistake.
  bool optional = false;
};

struct UniformSlot {
  uint32_t binding = 0;
  std::string block;
  // The block's size in bytes under std140; the shader must agree.
  size_t size = 0;
};

// What a pipeline binds, by binding number: its texture slots and uniform blocks (the pipeline's
// one sampler serves every texture). The label names it in errors.
struct BindGroupLayout {
  std::string label;
  std::vector<TextureSlot> textures;
  std::vector<UniformSlot> uniforms;
};

struct PipelineDesc {
  std::string label;
  std::string vertex_source;
  std::string fragment_source;
  std::vector<TextureSlot> textures;
  std::vector<UniformSlot> uniforms;
  Primitive primitive = Primitive::TriangleStrip;
  Blend blend = Blend::Replace;
};

class Pipeline {
 public:
  static base::Result<std::shared_ptr<Pipeline>> create(Device& device, const PipelineDesc& desc);
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Byte offset of a uniform block member as the linked program lays it out.
  std::optional<size_t> uniform_offset(const std::string& member) const;

  const PipelineDesc& desc() const { return desc_; }
  unsigned gl_program() const { return program_; }

 private:
  explicit Pipeline(PipelineDesc desc) : desc_(std::move(desc)) {}

  PipelineDesc desc_;
  unsigned program_ = 0;
};

}  // namespace gpu
