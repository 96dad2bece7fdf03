// Import and composite of one decoded frame per iteration on the software GL of an EGL
// surfaceless device: the planes are uploaded into new textures, drawn with the compositor
// shader, and the GPU is waited for. Into a 1920 × 1080 pane (as a window draws it), and into
// a 3840 × 2160 export target read back to memory.
//
// Counters: fps, and budget = fps / 30 (at least 1 keeps up with 30 fps footage). The CI
// machine has two cores; `LP_NUM_THREADS=2 taskset -c 0,1 bench_composite` comes close to it.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "gpu/readback.h"
#include "present/interop/export_compositor.h"
#include "present/tests/support/frame_fixtures.h"

namespace {

using namespace present;

enum class Source { Nv12, P010, EacTracks };

// Built once by prepare() and never freed. Every benchmark reads the same frames and draws into
// the same two targets.
struct Fixture {
  ExportGpu gpu;
  std::shared_ptr<media::MfCpuFrame> nv12;  // 3840 × 2160
  std::shared_ptr<media::MfCpuFrame> p010;  // 3840 × 2160, BT.2020 PQ
  std::shared_ptr<media::MfCpuFrame> eac[2];  // 4096 × 1344 each
  std::shared_ptr<gpu::Texture> pane;    // 1920 × 1080
  std::shared_ptr<gpu::Texture> export_target;  // 3840 × 2160
};

// Stays null until prepare() succeeds. main() returns before registering any benchmark if it
// fails, so the benchmark functions can dereference it without a check.
Fixture* fixture = nullptr;

// CPU time of the whole process (the rasteriser's threads included), in milliseconds.
double process_cpu_ms() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Adds user and system time, converting seconds and microseconds to milliseconds. For example, 2
  // s user, 1 s system, 500000 µs and 250000 µs give 3000 + 750 = 3750 ms.
  return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
         (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) * 1e-3;
}

// Frame rate, budget = fps / 30, and the process's CPU time per frame (the machine's load
// stretches the wall time, far less this one).
void set_counters(benchmark::State& state, double cpu_start_ms, bool budget) {
  const double frames = double(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  // As a rate, frames / 30 becomes fps / 30; for example, 45 fps gives a budget of 1.5.
  if (budget) state.counters["budget"] = benchmark::Counter(frames / 30.0, benchmark::Counter::kIsRate);
  // Dividing by at least 1 keeps the result finite when no iteration ran.
  state.counters["cpu_ms"] = (process_cpu_ms() - cpu_start_ms) / std::max(frames, 1.0);
}

datasource::FisheyeLens lens() {
  datasource::FisheyeLens lens;
  lens.projection = datasource::KannalaBrandtLaw{-0.02, 0.003, 0, 0, 0, 1200, 1200, 1920, 1080};
  lens.coverage = {95, datasource::CoverageSource::Assumed};
  return lens;
}

bool prepare() {
  auto gpu = create_export_gpu();
  if (!gpu) {
    std::fprintf(stderr, "%s\n", gpu.error().c_str());
    return false;
  }
  // Only the GPU is filled at construction. The frames and textures are assigned below.
  auto* f = new Fixture{std::move(*gpu), {}, {}, {}, {}, {}};
  f->nv12 = testing::make_video_frame(3840, 2160, testing::bt709_video(), testing::smooth_pattern(1));
  f->p010 = testing::make_video_frame(3840, 2160, testing::bt2020_pq(), testing::smooth_pattern(2));
  f->eac[0] = testing::make_video_frame(4096, 1344, testing::bt709_video(), testing::smooth_pattern(3));
  f->eac[1] = testing::make_video_frame(4096, 1344, testing::bt709_video(), testing::smooth_pattern(4));
  gpu::Device& device = *f->gpu.device;
  auto pane = gpu::Texture::create(device, {"pane", 1920, 1080, gpu::TextureFormat::BGRA8, true});
  auto target = gpu::Texture::create(device, {"export", 3840, 2160, gpu::TextureFormat::BGRA8, true});
  if (!pane || !target) return false;
  f->pane = *pane;
  f->export_target = *target;
  // Published only after both textures exist, so a partial fixture is never seen.
  fixture = f;
  return true;
}

// Picks the target and frames once, then in each iteration imports into new planes, draws and
// waits. Import time is therefore part of every frame.
void composite(benchmark::State& state, Source source, ShaderProjection projection, bool to_export) {
  const ExportCompositor& c = fixture->gpu.compositor;
  gpu::Texture& target = to_export ? *fixture->export_target : *fixture->pane;
  const media::MfCpuFrame& first = source == Source::Nv12 ? *fixture->nv12
                                   : source == Source::P010 ? *fixture->p010
                                                            : *fixture->eac[0];
  // A lens pair reads a second picture of the same size; EAC its second track.
  const media::MfCpuFrame* second = source == Source::EacTracks ? fixture->eac[1].get()
                                    : projection == ShaderProjection::FisheyePair ? &first
                                                                                  : nullptr;
  // Color id 0 is only a starting value; each iteration overwrites it with the imported planes'
  // color_id before drawing.
  PaneUniform pane = PaneUniform::fresh(float(target.width()), float(target.height()), 0);
  pane.set_view(std::uint32_t(projection), 25, -10, 90);
  // Fisheye takes one lens, FisheyePair two identical ones. Other projections set no lens.
  if (projection == ShaderProjection::Fisheye) pane.set_lens(lens());
  if (projection == ShaderProjection::FisheyePair) pane.set_lens_pair({lens(), lens()});
  const double cpu_start_ms = process_cpu_ms();
  for (auto _ : state) {
    auto planes = c.importer->import(first, first.width, first.height);
    std::optional<FramePlanes> second_planes;
    if (second != nullptr) {
      auto imported = c.importer->import(*second, second->width, second->height);
      if (imported) second_planes = std::move(*imported);
    }
    // Stops the whole benchmark if the first import fails, or if a needed second import fails.
    if (!planes || (second != nullptr && !second_planes)) {
      state.SkipWithError("import failed");
      return;
    }
    pane.color_id = planes->color_id;
    auto pass = gpu::RenderPass::begin(*c.device, target, std::nullopt);
    // second_views is a named local, so the pointer passed to draw_pane stays valid for the call.
    const PlaneViews second_views = second_planes ? make_plane_views(*second_planes) : PlaneViews{};
    auto drawn = c.draw_pane(*pass, make_plane_views(*planes), second_planes ? &second_views : nullptr, pane, 0, 0,
                             float(target.width()), float(target.height()));
    if (!drawn) {
      state.SkipWithError(drawn.error().c_str());
      return;
    }
    // The export case reads the target back into memory each frame. The pane case only waits on
    // the device with finish().
    if (to_export) {
      auto pixels = gpu::read_pixels(*c.device, target);
      benchmark::DoNotOptimize(pixels);
    } else {
      c.device->finish();
    }
  }
  set_counters(state, cpu_start_ms, true);
}

// The two halves apart: uploading a 4K NV12 frame, and drawing already imported planes.
void import_only(benchmark::State& state) {
  const ExportCompositor& c = fixture->gpu.compositor;
  const double cpu_start_ms = process_cpu_ms();
  for (auto _ : state) {
    auto planes = c.importer->import(*fixture->nv12, 3840, 2160);
    // finish() makes the upload part of the iteration, rather than leaving it queued on the
    // device.
    c.device->finish();
    benchmark::DoNotOptimize(planes);
  }
  set_counters(state, cpu_start_ms, false);
}

void draw_only(benchmark::State& state, ShaderProjection projection) {
  const ExportCompositor& c = fixture->gpu.compositor;
  // The import happens once, outside the loop, so only drawing and finish() are timed. The pane
  // uniform takes the color id of that import.
  auto planes = c.importer->import(*fixture->nv12, 3840, 2160);
  if (!planes) return state.SkipWithError(planes.error().c_str());
  PaneUniform pane = PaneUniform::fresh(1920, 1080, planes->color_id);
  pane.set_view(std::uint32_t(projection), 25, -10, 90);
  const double cpu_start_ms = process_cpu_ms();
  for (auto _ : state) {
    auto pass = gpu::RenderPass::begin(*c.device, *fixture->pane, std::nullopt);
    (void)c.draw_pane(*pass, make_plane_views(*planes), nullptr, pane, 0, 0, 1920, 1080);
    c.device->finish();
  }
  set_counters(state, cpu_start_ms, false);
}

// Registered at run time because the names are built from the case table. main() calls this only
// after the fixture exists.
void register_all() {
  benchmark::RegisterBenchmark("parts/import_nv12_4k", import_only)->UseRealTime()->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("parts/draw_1920x1080_flat", draw_only, ShaderProjection::Flat)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("parts/draw_1920x1080_equirectangular", draw_only, ShaderProjection::Equirectangular)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  struct Case {
    const char* name;
    Source source;
    ShaderProjection projection;
  };
  const Case cases[] = {
      {"nv12_4k/flat", Source::Nv12, ShaderProjection::Flat},
      {"nv12_4k/equirectangular", Source::Nv12, ShaderProjection::Equirectangular},
      {"nv12_4k/fisheye", Source::Nv12, ShaderProjection::Fisheye},
      {"nv12_4k_x2/fisheye_pair", Source::Nv12, ShaderProjection::FisheyePair},
      {"p010_4k_pq/flat", Source::P010, ShaderProjection::Flat},
      {"p010_4k_pq/equirectangular", Source::P010, ShaderProjection::Equirectangular},
      {"eac_4096x1344_x2/gopro_eac", Source::EacTracks, ShaderProjection::GoproEac},
  };
  // Each case is registered twice, with names such as "pane_1920x1080/nv12_4k/flat" and
  // "export_3840x2160/nv12_4k/flat".
  for (bool to_export : {false, true}) {
    for (const Case& c : cases) {
      const std::string name = std::string(to_export ? "export_3840x2160/" : "pane_1920x1080/") + c.name;
      // Captures c and to_export by value, because the loop variables are gone when the benchmark
      // later runs.
      benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        composite(state, c.source, c.projection, to_export);
      })->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!prepare()) return 1;
  register_all();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
