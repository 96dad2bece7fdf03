/*
 * Creates and fills GPU triangle meshes. create checks that each attribute fits inside the stride,
 * then makes a vertex array with one vertex buffer and one index buffer and records the attribute
 * pointers in it once. upload checks a whole replacement before any GL call, then writes both
 * buffers through replace_contents, which reuses storage that is large enough and otherwise grows
 * it with a quarter to spare. The draw functions bind the mesh's vertex array and issue indexed
 * triangle draws with whatever pipeline the pass has set. BoundVertexArray puts back the caller's
 * vertex array and array-buffer bindings around create and upload.
 */
#include "gpu/mesh_buffer.h"

#include <fmt/format.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>

namespace gpu {
namespace {

// Float2 is two 4-byte floats, so 8 bytes; Unorm8x4 is four single bytes, so 4.
uint32_t attribute_bytes(AttributeFormat format) { return format == AttributeFormat::Float2 ? 8 : 4; }

// Binds `vertex_array` for the life of the scope, then puts back the one bound before, so that
// an upload in the middle of another renderer's work leaves its vertex state alone.
class BoundVertexArray {
 public:
  explicit BoundVertexArray(GLuint vertex_array) {
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &previous_array_);
    // The array-buffer binding is not part of vertex-array state, so it is saved on its own; the
    // glBindBuffer calls inside the scope would otherwise leave it changed.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &previous_buffer_);
    glBindVertexArray(vertex_array);
  }
  ~BoundVertexArray() {
    glBindVertexArray(static_cast<GLuint>(previous_array_));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(previous_buffer_));
  }
  BoundVertexArray(const BoundVertexArray&) = delete;
  BoundVertexArray& operator=(const BoundVertexArray&) = delete;

 private:
  GLint previous_array_ = 0;
  GLint previous_buffer_ = 0;
};

// Writes `size` bytes at the start of the buffer bound to `target`, keeping its storage when
// they fit: a mesh replaced by one of about the same size then allocates (and clears) nothing.
void replace_contents(GLenum target, std::size_t& capacity, const void* data, std::size_t size) {
  if (size > capacity) {
    // A quarter of headroom is added: a 1000-byte upload allocates 1250, so a later upload of up
    // to 1250 bytes writes into the same storage. Passing null data allocates without copying; the
    // sub-data write below fills it.
    capacity = size + size / 4;
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_DYNAMIC_DRAW);
  }
  // An empty mesh skips the write, so data may then be null.
  if (size > 0) glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), data);
}

}  // namespace

base::Result<std::shared_ptr<MeshBuffer>> MeshBuffer::create(Device& device, std::string label, VertexLayout layout) {
  // A zero stride is refused here also because upload divides by it.
  if (layout.stride == 0) return base::make_error(fmt::format("gpu: mesh \"{}\" has vertices of no size", label));
  for (const VertexAttribute& a : layout.attributes) {
    // The test is split in two so that stride − offset cannot wrap below zero: offset 12 in a
    // 16-byte vertex leaves 4 bytes, enough for Unorm8x4 but not for Float2.
    if (a.offset > layout.stride || attribute_bytes(a.format) > layout.stride - a.offset) {
      return base::make_error(fmt::format("gpu: mesh \"{}\": attribute {} at byte {} runs past the {}-byte vertex",
                                          label, a.location, a.offset, layout.stride));
    }
  }
  std::shared_ptr<MeshBuffer> mesh(new MeshBuffer(std::move(label), std::move(layout)));
  glGenVertexArrays(1, &mesh->vertex_array_);
  glGenBuffers(1, &mesh->vertices_);
  glGenBuffers(1, &mesh->indices_);
  // Bindings made while the new vertex array is bound are stored in it: the element buffer binding
  // belongs to the array, and each attribute pointer captures the array buffer bound at that
  // moment.
  BoundVertexArray bound(mesh->vertex_array_);
  glBindBuffer(GL_ARRAY_BUFFER, mesh->vertices_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indices_);
  for (const VertexAttribute& a : mesh->layout_.attributes) {
    glEnableVertexAttribArray(a.location);
    // GL takes an attribute's byte offset within the bound buffer in the form of a pointer.
    const auto* at = reinterpret_cast<const void*>(static_cast<uintptr_t>(a.offset));
    const auto stride = static_cast<GLsizei>(mesh->layout_.stride);
    if (a.format == AttributeFormat::Float2) {
      glVertexAttribPointer(a.location, 2, GL_FLOAT, GL_FALSE, stride, at);
    } else {
      // Normalised unsigned bytes, so 255 reads as 1.0 and 0 as 0.0.
      glVertexAttribPointer(a.location, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at);
    }
  }
  device.label_object(GL_VERTEX_ARRAY, mesh->vertex_array_, mesh->label_);
  device.label_object(GL_BUFFER, mesh->vertices_, mesh->label_ + " vertices");
  device.label_object(GL_BUFFER, mesh->indices_, mesh->label_ + " indices");
  return mesh;
}

MeshBuffer::~MeshBuffer() {
  if (vertex_array_ != 0) glDeleteVertexArrays(1, &vertex_array_);
  if (vertices_ != 0) glDeleteBuffers(1, &vertices_);
  if (indices_ != 0) glDeleteBuffers(1, &indices_);
}

base::Status MeshBuffer::upload(std::span<const uint8_t> vertices, std::span<const uint32_t> indices) {
  // Every check runs before the first GL call, so a rejected upload leaves the buffers and counts
  // as they were.
  if (vertices.size() % layout_.stride != 0) {
    return base::make_error(fmt::format("gpu: mesh \"{}\": {} bytes are not whole {}-byte vertices", label_,
                                        vertices.size(), layout_.stride));
  }
  const std::size_t count = vertices.size() / layout_.stride;
  // Counts are kept in 32 bits, hence the limits; an index count not divisible by 3 would leave a
  // partial triangle.
  if (count > UINT32_MAX || indices.size() > UINT32_MAX || indices.size() % 3 != 0) {
    return base::make_error(fmt::format("gpu: mesh \"{}\": {} vertices and {} indices are not a mesh", label_, count,
                                        indices.size()));
  }
  // Only the largest index needs checking: with 4 vertices an index of 4 fails. The empty case is
  // skipped because max_element would return end.
  if (!indices.empty() && *std::max_element(indices.begin(), indices.end()) >= count) {
    return base::make_error(fmt::format("gpu: mesh \"{}\": an index runs past its {} vertices", label_, count));
  }
  BoundVertexArray bound(vertex_array_);
  // The element buffer is already bound through the vertex array, but the vertex buffer must be
  // bound to GL_ARRAY_BUFFER for its write.
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  replace_contents(GL_ARRAY_BUFFER, vertex_capacity_, vertices.data(), vertices.size());
  replace_contents(GL_ELEMENT_ARRAY_BUFFER, index_capacity_, indices.data(), indices.size_bytes());
  vertex_count_ = static_cast<uint32_t>(count);
  index_count_ = static_cast<uint32_t>(indices.size());
  return {};
}

void draw_mesh(RenderPass& pass, const MeshBuffer& mesh) { draw_mesh_range(pass, mesh, 0, mesh.index_count()); }

void draw_mesh_range(RenderPass&, const MeshBuffer& mesh, uint32_t first, uint32_t count) {
  // A start at or past the end draws nothing; otherwise count is cut to what is left, so first 6
  // and count 100 on 9 indices draws 3.
  if (first >= mesh.index_count()) return;
  count = std::min(count, mesh.index_count() - first);
  if (count == 0) return;
  // The pass bound its empty vertex array with the pipeline; the paint step's caller (or the
  // next set_pipeline) puts the vertex array binding back.
  glBindVertexArray(mesh.gl_vertex_array());
  // The last argument is a byte offset into the element buffer: starting at index 6 of 32-bit
  // indices means byte 24.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)));
}

}  // namespace gpu
