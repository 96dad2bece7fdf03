#pragma once
// Triangle meshes kept on the GPU: interleaved vertices read as the shader's `in` attributes
// (declared with `layout(location = N)`), and 32-bit indices, three per triangle. A mesh is
// uploaded once and drawn by any number of passes until it is replaced.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "gpu/device.h"
#include "gpu/render_pass.h"

namespace gpu {

enum class AttributeFormat {
  Float2,    // two 32-bit floats: a vec2
  Unorm8x4,  // four bytes read as 0..1: a vec4
};

struct VertexAttribute {
  uint32_t location = 0;
  AttributeFormat format = AttributeFormat::Float2;
  uint32_t offset = 0;  // in bytes from the start of a vertex
};

struct VertexLayout {
  uint32_t stride = 0;  // bytes per vertex
  std::vector<VertexAttribute> attributes;
};

class MeshBuffer {
 public:
  // An empty mesh whose vertices are laid out as `layout` says; fails when an attribute does
  // not fit inside the stride.
  static base::Result<std::shared_ptr<MeshBuffer>> create(Device& device, std::string label, VertexLayout layout);
  ~MeshBuffer();
  MeshBuffer(const MeshBuffer&) = delete;
  MeshBuffer& operator=(const MeshBuffer&) = delete;

  // Replaces the contents. Fails, keeping the previous contents, when the bytes are not a whole
  // number of vertices, the indices not whole triangles, or an index names no vertex.
  base::Status upload(std::span<const uint8_t> vertices, std::span<const uint32_t> indices);

  uint32_t vertex_count() const { return vertex_count_; }
  uint32_t index_count() const { return index_count_; }
  const std::string& label() const { return label_; }
  unsigned gl_vertex_array() const { return vertex_array_; }

 private:
  MeshBuffer(std::string label, VertexLayout layout) : label_(std::move(label)), layout_(std::move(layout)) {}

  std::string label_;
  VertexLayout layout_;
  unsigned vertex_array_ = 0;
  unsigned vertices_ = 0;
  unsigned indices_ = 0;
  uint32_t vertex_count_ = 0;
  uint32_t index_count_ = 0;
  std::size_t vertex_capacity_ = 0;  // bytes of storage the buffers hold
  std::size_t index_capacity_ = 0;
};

// Draws every triangle of `mesh` in `pass`, whose pipeline (with Primitive::Triangles) and bind
// group are set; the pipeline's vertex shader reads the mesh's attributes.
void draw_mesh(RenderPass& pass, const MeshBuffer& mesh);
// Draws the triangles of indices [first, first + count) of `mesh` (clamped to its indices), as
// draw_mesh does.
void draw_mesh_range(RenderPass& pass, const MeshBuffer& mesh, uint32_t first, uint32_t count);

}  // namespace gpu
