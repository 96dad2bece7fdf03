/*
 * Draws a pane's kept ribbons on the GPU, one mesh copy per (pane, boat) held in the window's
 * renderer store. add_kept_ribbon_gpu first gets or makes the shared pipeline (ribbon_gpu), then
 * re-uploads the mesh when its serial has changed (upload), then queues a RibbonCallback. That
 * callback writes the frame's motion into the copy's uniform buffer in prepare and draws the mesh
 * in paint. Any failure marks the store unavailable and clears every copy, so later calls return
 * false at once. The two prune functions drop copies whose boat or pane is gone.
 */
#include "tavio/app/panes/map/ribbon_gpu.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "base/log.h"
#include "gpu/buffer.h"
#include "gpu/mesh_buffer.h"
#include "gpu/pipeline.h"

namespace tavio {
namespace {

// A vertex is its anchor (which moves with the view's scale) plus the offset the ribbon's
// width sets (which does not), in points of the mesh's plane.
struct GpuRibbonVertex {
  // Where the vertex sits at the mesh's own scale; the shader multiplies it by the view's scale
  // ratio.
  float anchor_x, anchor_y;
  // The vertex's position less its anchor; the shader does not scale it, so the ribbon keeps its
  // width when the view zooms.
  float offset_x, offset_y;
  std::array<std::uint8_t, 4> rgba;  // premultiplied
};
// The layout below hard-codes this 20-byte stride and the offsets 0, 8 and 16, so any change to
// the struct must change both.
static_assert(sizeof(GpuRibbonVertex) == 20);

// Unorm8x4 turns each colour byte into 0..1 in the shader, so 255 reads as 1.0.
const gpu::VertexLayout kRibbonLayout{20,
                                      {{0, gpu::AttributeFormat::Float2, 0},
                                       {1, gpu::AttributeFormat::Float2, 8},
                                       {2, gpu::AttributeFormat::Unorm8x4, 16}}};

// The motion of one frame: turn (cos, sin, scale ratio) and where the mesh's origin lands in
// the callback's rectangle, with the rectangle's size, in GUI points.
constexpr std::size_t kMotionBytes = 32;

// Each point is scaled, turned by (cos, sin), moved by place.xy, then mapped from the rectangle's
// points to clip space with y flipped. For example, at (0, 0) gives (-1, 1), the top-left corner,
// and at (width, height) gives (1, -1).
const char* const kRibbonVertex = R"(#version 330 core
layout(location = 0) in vec2 anchor;
layout(location = 1) in vec2 offset;
layout(location = 2) in vec4 colour;
layout(std140) uniform RibbonMotion {
  vec4 turn;   // cos, sin, ratio of the view's scale to the mesh's
  vec4 place;  // shift x, y from the rectangle's corner; rectangle width, height
};
out vec4 premultiplied;
void main() {
  vec2 p = anchor * turn.z + offset;
  vec2 at = vec2(turn.x * p.x + turn.y * p.y, turn.x * p.y - turn.y * p.x) + place.xy;
  gl_Position = vec4(at.x / place.z * 2.0 - 1.0, 1.0 - at.y / place.w * 2.0, 0.0, 1.0);
  premultiplied = colour;
}
)";

const char* const kRibbonFragment = R"(#version 330 core
in vec4 premultiplied;
out vec4 colour;
void main() { colour = premultiplied; }
)";

// serial is the serial of the kept mesh last uploaded into mesh. It is 0 until the first upload
// succeeds.
struct RibbonCopy {
  std::uint64_t serial = 0;
  std::shared_ptr<gpu::MeshBuffer> mesh;
  std::shared_ptr<gpu::Buffer> motion;
};

// In the window's GUI renderer store.
struct MapRibbonGpu {
  std::shared_ptr<gpu::Pipeline> pipeline;
  // Once set, ribbon_gpu returns null for this store, so a pipeline or buffer failure is tried and
  // logged only once.
  bool unavailable = false;
  // Keyed by pane id and boat name.
  std::map<std::pair<std::uint64_t, std::string>, RibbonCopy> copies;
  std::vector<GpuRibbonVertex> staging;  // kept, so an upload allocates no fresh memory
};

MapRibbonGpu* ribbon_gpu(gpu::Device& device, platform::ResourceStore& store) {
  // An existing entry is returned even when it failed, so pipeline creation is never retried for
  // this store.
  if (MapRibbonGpu* existing = store.get<MapRibbonGpu>()) return existing->unavailable ? nullptr : existing;
  MapRibbonGpu made;
  gpu::PipelineDesc desc;
  desc.label = "tavio-map-ribbon";
  desc.vertex_source = kRibbonVertex;
  desc.fragment_source = kRibbonFragment;
  desc.uniforms = {{0, "RibbonMotion", kMotionBytes}};
  desc.primitive = gpu::Primitive::Triangles;
  desc.blend = gpu::Blend::PremultipliedAlpha;
  auto pipeline = gpu::Pipeline::create(device, desc);
  if (pipeline) {
    made.pipeline = *pipeline;
  } else {
    base::log("tavio", "map ribbons drawn without the GPU: {}", pipeline.error());
    made.unavailable = true;
  }
  store.insert(std::move(made));
  // Fetched again after the insert because made was moved into the store.
  MapRibbonGpu* stored = store.get<MapRibbonGpu>();
  return stored->unavailable ? nullptr : stored;
}

// The mesh and uniform buffers are made on the first upload of a copy only, and later uploads
// reuse them. The serial is recorded only after the upload succeeds, so a failed upload leaves the
// copy marked stale.
base::Status upload(gpu::Device& device, MapRibbonGpu& ribbons, RibbonCopy& copy, const present::KeptRibbon& kept) {
  if (!copy.mesh) {
    auto mesh = gpu::MeshBuffer::create(device, "tavio-map-ribbon-mesh", kRibbonLayout);
    if (!mesh) return std::move(mesh).take_error();
    auto motion = gpu::Buffer::create_uniform(device, "tavio-map-ribbon-motion", kMotionBytes);
    if (!motion) return std::move(motion).take_error();
    copy.mesh = *mesh;
    copy.motion = *motion;
  }
  const auto& vertices = kept.mesh.vertices;
  const auto& anchors = kept.mesh.anchors;
  // Each anchor serves four consecutive vertices. So 10 vertices need anchors 0 to 2: three
  // anchors give 12, which is enough, but two give 8 and are rejected.
  if (anchors.size() * 4 < vertices.size()) return base::make_error("map ribbon: a vertex without its anchor");
  ribbons.staging.resize(vertices.size());
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    const present::RibbonVertex& rv = vertices[v];
    // Vertex 9, for instance, takes anchor 9 / 4 = 2.
    const present::ScreenPoint a = anchors[v / 4];
    ribbons.staging[v] = {a.x, a.y, rv.x - a.x, rv.y - a.y, {rv.r, rv.g, rv.b, rv.a}};
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(ribbons.staging.data()),
                                            ribbons.staging.size() * sizeof(GpuRibbonVertex));
  if (auto status = copy.mesh->upload(bytes, kept.mesh.indices); !status) return status;
  copy.serial = kept.serial;
  return {};
}

class RibbonCallback final : public platform::PaintCallback {
 public:
  // Holding its own shared pointers keeps the pipeline, mesh and uniform buffer alive until the
  // paint runs, even if the copy is pruned before that.
  RibbonCallback(std::shared_ptr<gpu::Pipeline> pipeline, const RibbonCopy& copy, std::array<float, 8> motion,
                 std::uint32_t skip_first, std::uint32_t skip_count)
      : pipeline_(std::move(pipeline)),
        mesh_(copy.mesh),
        buffer_(copy.motion),
        motion_(motion),
        skip_first_(skip_first),
        skip_count_(skip_count) {}

  // Runs before the render pass and copies the 8 floats (32 bytes) into the uniform buffer that
  // paint binds.
  void prepare(gpu::Device&, platform::ResourceStore&) override {
    std::array<std::uint8_t, kMotionBytes> bytes{};
    std::memcpy(bytes.data(), motion_.data(), kMotionBytes);
    if (auto status = buffer_->write(0, bytes); !status) base::log("tavio", "{}", status.error());
  }
  void paint(gpu::RenderPass& pass, const platform::PaintInfo&, platform::ResourceStore&) override {
    pass.set_pipeline(*pipeline_);
    gpu::BindGroup group;
    group.uniforms = {{0, buffer_}};
    if (auto status = pass.set_bind_group(group); !status) {
      base::log("tavio", "{}", status.error());
      return;
    }
    // With no splice the whole index range is drawn. Otherwise it draws from 0 to skip_first and
    // from skip_first + skip_count to the index count, leaving out the stretch the splice
    // replaces.
    if (skip_count_ == 0) {
      gpu::draw_mesh(pass, *mesh_);
      return;
    }
    gpu::draw_mesh_range(pass, *mesh_, 0, skip_first_);
    gpu::draw_mesh_range(pass, *mesh_, skip_first_ + skip_count_, mesh_->index_count());
  }

 private:
  std::shared_ptr<gpu::Pipeline> pipeline_;
  std::shared_ptr<gpu::MeshBuffer> mesh_;
  std::shared_ptr<gpu::Buffer> buffer_;
  std::array<float, 8> motion_;
  std::uint32_t skip_first_ = 0;
  std::uint32_t skip_count_ = 0;
};

}  // namespace

bool add_kept_ribbon_gpu(gpu::Device& device, platform::GuiWindow& gui, ImDrawList& list, std::uint64_t pane,
                         const std::string& boat, const present::Rect& body, const present::KeptRibbon& kept,
                         const present::RibbonPlacement& placement, const present::PlayheadSplice* splice) {
  MapRibbonGpu* ribbons = ribbon_gpu(device, gui.resources());
  // The negated tests also reject NaN sizes, which would otherwise divide by a non-number in the
  // shader.
  if (ribbons == nullptr || !(body.width > 0) || !(body.height > 0)) return false;
  // operator[] makes an empty copy the first time a pane draws this boat, so the mesh is null and
  // the upload below runs.
  RibbonCopy& copy = ribbons->copies[{pane, boat}];
  if (!copy.mesh || copy.serial != kept.serial) {
    if (auto status = upload(device, *ribbons, copy, kept); !status) {
      base::log("tavio", "map ribbons drawn without the GPU: {}", status.error());
      ribbons->unavailable = true;
      ribbons->copies.clear();
      return false;
    }
  }
  // The slot after the scale ratio is padding that fills out the first vec4. The shift is made
  // relative to the body's corner because the shader measures from the rectangle it is given.
  const std::array<float, 8> motion{placement.c,           placement.s, 1 + placement.grow, 0,
                                    placement.dx - body.x, placement.dy - body.y, body.width, body.height};
  gui.add_paint_callback(&list, ImVec2(body.x, body.y), ImVec2(body.x + body.width, body.y + body.height),
                         std::make_shared<RibbonCallback>(ribbons->pipeline, copy, motion, splice ? splice->skip_first : 0,
                                                          splice ? splice->skip_count : 0));
  return true;
}

void prune_ribbon_gpu(platform::GuiWindow& gui, std::uint64_t pane,
                      const std::map<std::string, std::optional<present::KeptRibbon>>& kept) {
  MapRibbonGpu* ribbons = gui.resources().get<MapRibbonGpu>();
  if (ribbons == nullptr) return;
  // Only this pane's copies are considered. A boat drops out when the cache has no entry for it or
  // its entry holds no ribbon.
  std::erase_if(ribbons->copies, [&](const auto& entry) {
    if (entry.first.first != pane) return false;
    const auto found = kept.find(entry.first.second);
    return found == kept.end() || !found->second;
  });
}

void prune_ribbon_gpu_panes(platform::GuiWindow& gui, const std::vector<std::uint64_t>& live) {
  MapRibbonGpu* ribbons = gui.resources().get<MapRibbonGpu>();
  if (ribbons == nullptr) return;
  // binary_search needs live to be sorted.
  std::erase_if(ribbons->copies,
                [&](const auto& entry) { return !std::binary_search(live.begin(), live.end(), entry.first.first); });
}

}  // namespace tavio
