/*
 * Builds and caches the compositor's GPU programs and issues the draws that show one pane.
 * `draws_for` maps a pane to a list of program keys with instance counts. `program` compiles a
 * key's shader variant on first request, checks the compiled uniform block's member offsets
 * against the CPU struct, and stores the result in a fixed slot array indexed by `index_of`.
 * `draw` binds each program in turn, sets its clip-distance count, binds the group and draws a
 * four-vertex strip. `create` compiles the flat SDR program up front, so shader errors surface
 * when the pipeline is made.
 */
#include "present/interop/compositor_pipeline.h"

#include <fmt/format.h>

#include "gpu/clip_distances.h"
#include "present/interop/compositor_shader.h"
#include "present/interop/pane_uniform.h"

namespace present {
namespace {

constexpr const char* kBlock = "PaneUniform";

}  // namespace

// Tries the plain member name first, then "member[0]", since a program may report an array member
// only under its first element's name.
std::optional<std::size_t> pane_uniform_offset(const gpu::Pipeline& program, const std::string& member) {
  const std::string name = std::string(kBlock) + "." + member;
  if (auto offset = program.uniform_offset(name)) return offset;
  return program.uniform_offset(name + "[0]");
}

gpu::BindGroupLayout compositor_bind_group_layout(gpu::Device&, std::string label) {
  return {std::move(label),
          {{kBindingY, "y_tex"}, {kBindingCbCr, "cbcr_tex"}, {kBindingY2, "y_tex2"}, {kBindingCbCr2, "cbcr_tex2"}},
          {{kBindingPane, kBlock, kPaneUniformSize}}};
}

namespace {

// Counts of transfer classes (SDR, HLG, PQ) and of fisheye laws; `index_of` and `kKeys` stride by
// these same numbers.
constexpr std::uint32_t kTransfers = 3;
constexpr std::uint32_t kLaws = 3;

bool two_tracks(std::uint32_t projection) {
  return projection == std::uint32_t(ShaderProjection::GoproEac) ||
         projection == std::uint32_t(ShaderProjection::FisheyePair);
}

bool has_lens(std::uint32_t projection) {
  return projection == std::uint32_t(ShaderProjection::Fisheye) ||
         projection == std::uint32_t(ShaderProjection::FisheyePair);
}

// How many clip distances a program's vertex stage writes: a GoPro face's four sides, the one
// seam of a lens pair.
std::uint32_t clip_distances(std::uint32_t projection) {
  if (projection == std::uint32_t(ShaderProjection::GoproEac)) return 4;
  if (projection == std::uint32_t(ShaderProjection::FisheyePair)) return 1;
  return 0;
}

// The law the lens whose rows start at `row` is packed with.
std::uint32_t lens_law(const PaneUniform& pane, std::size_t row) {
  // The selector is a float in the w of the lens's third row. The ranges around 1 and 2 absorb
  // rounding, and anything else, negative or NaN included, falls back to law 0.
  const float selector = pane.lens[row + 2][3];
  if (selector > 0.5f && selector < 1.5f) return 1;
  if (selector >= 1.5f && selector < 2.5f) return 2;
  return 0;
}

}  // namespace

// Within each projection it walks only the tracks and laws that projection uses: two tracks for
// the two-track codes, three laws for the lensed ones, one of each otherwise, and all three
// transfers every time. With five codes, one two-track only, one lensed only and one both, this
// gives 3+3+6+9+18 = 39 keys.
std::vector<CompositorProgramKey> compositor_program_keys() {
  std::vector<CompositorProgramKey> keys;
  for (std::uint32_t projection = 0; projection <= std::uint32_t(ShaderProjection::FisheyePair); ++projection) {
    for (std::uint32_t track = 0; track < (two_tracks(projection) ? 2u : 1u); ++track) {
      for (std::uint32_t law = 0; law < (has_lens(projection) ? kLaws : 1u); ++law) {
        for (std::uint32_t transfer = 0; transfer < kTransfers; ++transfer) {
          keys.push_back({projection, track, law, transfer});
        }
      }
    }
  }
  return keys;
}

std::size_t CompositorPipeline::index_of(const CompositorProgramKey& key) {
  // Mixed-radix index with 2 tracks, 3 laws and 3 transfers per step, so a key with projection ≤
  // 4, track ≤ 1, law ≤ 2 and transfer ≤ 2 gets its own slot below kKeys = 90. Example: {4, 1, 2,
  // 1} gives ((4·2+1)·3+2)·3+1 = 88.
  return ((std::size_t{key.projection} * 2 + key.track) * kLaws + key.law) * kTransfers + key.transfer;
}

base::Result<std::shared_ptr<CompositorPipeline>> CompositorPipeline::create(gpu::Device& device, std::string label,
                                                                             const gpu::BindGroupLayout& layout) {
  // Built with new because the constructor is private, out of std::make_shared's reach.
  std::shared_ptr<CompositorPipeline> pipeline(new CompositorPipeline(device, std::move(label), layout));
  // Compiling the all-zero key (flat, first track, law 0, SDR) now makes a bad shader or an offset
  // mismatch fail creation rather than the first draw.
  if (auto flat = pipeline->program({}); !flat) return std::move(flat).take_error();
  return pipeline;
}

base::Result<const gpu::Pipeline*> CompositorPipeline::program(const CompositorProgramKey& key) const {
  // A reference into the mutable cache: a successful build below fills it, and a failed build
  // leaves it empty, so the next call tries again.
  std::shared_ptr<gpu::Pipeline>& slot = programs_[index_of(key)];
  if (slot) return slot.get();
  gpu::PipelineDesc desc;
  desc.label = label_;
  desc.vertex_source = compositor_vertex_source(key);
  desc.fragment_source = compositor_fragment_source(key);
  desc.textures = layout_.textures;
  // A program reads one track's planes.
  for (gpu::TextureSlot& texture : desc.textures) {
    // Only the planes of the key's own track are required. For track 0 the second-track bindings
    // are optional; for track 1 the first-track ones are.
    const bool second = texture.binding == kBindingY2 || texture.binding == kBindingCbCr2;
    texture.optional = second != (key.track == 1);
  }
  desc.uniforms = layout_.uniforms;
  desc.primitive = gpu::Primitive::TriangleStrip;
  desc.blend = gpu::Blend::Replace;
  auto program = gpu::Pipeline::create(*device_, desc);
  if (!program) return std::move(program).take_error();
  // Every CPU-side member must sit at the offset the compiled block reports. A member the program
  // does not report (no offset) fails as well, shown as "?" in the message.
  for (const PaneUniformMember& member : pane_uniform_members()) {
    const auto offset = pane_uniform_offset(**program, member.name);
    if (offset != member.offset) {
      return base::make_error(fmt::format("gpu: pipeline \"{}\": {} member {} lies at offset {}, {} expected",
                                          desc.label, kBlock, member.name,
                                          offset ? fmt::format("{}", *offset) : std::string("?"), member.offset));
    }
  }
  // Cached only after the offset check has passed.
  slot = std::move(*program);
  return slot.get();
}

std::vector<CompositorPipeline::Draw> CompositorPipeline::draws_for(const PaneUniform& pane) {
  // Codes above the last projection draw as code 0, the same program the default case below picks.
  const std::uint32_t projection = pane.projection <= std::uint32_t(ShaderProjection::FisheyePair) ? pane.projection : 0;
  // The shader takes every transfer class but PQ for HLG.
  const std::uint32_t transfer_class = (pane.color_id >> 4) & 3u;
  // Class 0 maps to program 0, class 2 to 2, and 1 or 3 to 1.
  const std::uint32_t transfer = transfer_class == 2 ? 2 : transfer_class == 0 ? 0 : 1;
  const auto key = [&](std::uint32_t track, std::uint32_t law) {
    return CompositorProgramKey{projection, track, law, transfer};
  };
  switch (ShaderProjection(projection)) {
    // Two draws of three instances each, one instance per cube face: track 0's faces first, then
    // track 1's.
    case ShaderProjection::GoproEac: return {{key(0, 0), 3}, {key(1, 0), 3}};
    // Lens rows 0-7 belong to the first lens and 8-15 to the second, so `lens_law` reads row 2 or
    // row 10.
    case ShaderProjection::Fisheye: return {{key(0, lens_law(pane, 0)), 1}};
    // The second lens first: on the seam itself the first lens is the one left showing.
    case ShaderProjection::FisheyePair: return {{key(1, lens_law(pane, 8)), 1}, {key(0, lens_law(pane, 0)), 1}};
    default: return {{key(0, 0), 1}};
  }
}

base::Status CompositorPipeline::draw(gpu::RenderPass& pass, const PaneUniform& pane,
                                      const gpu::BindGroup& group) const {
  for (const Draw& draw : draws_for(pane)) {
    auto found = program(draw.key);
    if (!found) return std::move(found).take_error();
    pass.set_pipeline(**found);
    // Set after each program is bound: 4 for EAC, 1 for a fisheye pair, 0 otherwise, matching the
    // gl_ClipDistance arrays the vertex stage declares.
    gpu::set_clip_distances(clip_distances(draw.key.projection));
    // A failure returns at once; draws already recorded for this pane stay in the pass.
    if (auto status = pass.set_bind_group(group); !status) return status;
    if (auto status = pass.draw(4, draw.instances); !status) return status;
  }
  return {};
}

std::shared_ptr<gpu::Sampler> create_compositor_sampler(gpu::Device& device) {
  return gpu::Sampler::create(device, gpu::Filter::Linear);
}

gpu::BindGroup create_pane_bind_group(gpu::Device&, const gpu::BindGroupLayout&, const PlaneViews& planes,
                                      const PlaneViews& second, std::shared_ptr<gpu::Sampler> sampler,
                                      std::shared_ptr<gpu::Buffer> uniform) {
  gpu::BindGroup group;
  // The second track's planes always fill bindings 4 and 5, even for programs that mark them
  // optional.
  group.textures = {{kBindingY, planes.y}, {kBindingCbCr, planes.cbcr}, {kBindingY2, second.y},
                    {kBindingCbCr2, second.cbcr}};
  group.uniforms = {{kBindingPane, std::move(uniform)}};
  group.sampler = std::move(sampler);
  return group;
}

}  // namespace present
