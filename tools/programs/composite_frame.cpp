// composite-frame [--360] FILE SECONDS WxH YAW PITCH FOV OUT.ppm
//
// Draws the picture FILE shows at SECONDS (a photo, told by its extension, shows its one
// picture) as the playback would: planned from its metadata (`--360` marks it as 360-degree
// footage), decoded, imported and composited on a surfaceless GPU device into a W × H picture
// looking at YAW and PITCH with a vertical field of view FOV (degrees), written as a binary PPM.
// The horizon is not levelled. Exit codes: 0 written, 1 failed, 2 wrong arguments.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "datasource/timestamps/media_analysis.h"
#include "gpu/readback.h"
#include "present/interop/export_compositor.h"
#include "present/media/span_plan.h"
#include "present/pipeline/span_decoder.h"
#include "tavio/app/core/capture.h"

namespace {

constexpr const char* kUsage = "usage: composite-frame [--360] FILE SECONDS WxH YAW PITCH FOV OUT.ppm\n";

struct Arguments {
  bool is_360 = false;
  std::string file;
  double seconds = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  float yaw = 0;
  float pitch = 0;
  float fov = 0;
  std::string out;
};

std::optional<double> number(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<Arguments> parse(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  Arguments a;
  if (!words.empty() && words.front() == "--360") {
    a.is_360 = true;
    words.erase(words.begin());
  }
  if (words.size() != 7) return std::nullopt;
  a.file = words[0];
  a.out = words[6];
  const auto seconds = number(words[1]);
  const auto yaw = number(words[3]);
  const auto pitch = number(words[4]);
  const auto fov = number(words[5]);
  const auto x = words[2].find('x');
  if (!seconds || !yaw || !pitch || !fov || x == std::string::npos) return std::nullopt;
  const auto w = number(words[2].substr(0, x));
  const auto h = number(words[2].substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > 16384 || *h > 16384) return std::nullopt;
  a.seconds = *seconds;
  a.width = static_cast<std::uint32_t>(*w);
  a.height = static_cast<std::uint32_t>(*h);
  a.yaw = static_cast<float>(*yaw);
  a.pitch = static_cast<float>(*pitch);
  a.fov = static_cast<float>(*fov);
  return a;
}

// The frame shown at `seconds`: the last one starting at or before it (the first one when the
// file starts later).
base::Result<present::PairedFrame> frame_at(present::SpanDecoder& decoder, double seconds) {
  std::optional<present::PairedFrame> shown;
  for (;;) {
    auto next = decoder.next_frame();
    if (!next) return std::move(next).take_error();
    if (!next->has_value()) break;
    const engine::MediaTime pts = (**next).frame.pts;
    const double time = pts.timescale == 0 ? 0 : double(pts.value) / pts.timescale;
    if (shown && time > seconds + 1e-6) break;
    shown = std::move(**next);
  }
  if (!shown) return base::make_error("no frame");
  return std::move(*shown);
}

// What can be drawn with the planes at hand: a two-track projection without its second picture
// falls back to one track, a fisheye without its lens to the flat frame.
datasource::ProjectionKind drawable_kind(const present::SpanPlan& plan, bool has_second) {
  using datasource::ProjectionKind;
  ProjectionKind kind = plan.kind;
  if (kind == ProjectionKind::GoproEac && !has_second) kind = ProjectionKind::Flat;
  if (kind == ProjectionKind::FisheyePair && (!has_second || !plan.lens2)) kind = ProjectionKind::Fisheye;
  if ((kind == ProjectionKind::Fisheye || kind == ProjectionKind::FisheyePair) && !plan.lens) {
    kind = ProjectionKind::Flat;
  }
  return kind;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "composite-frame: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const auto args = parse(argc, argv);
  if (!args) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  present::MediaSpan span;
  span.path = args->file;
  span.duration = std::numeric_limits<double>::max();
  span.is_360 = args->is_360;
  span.is_image = datasource::media_kind_from_extension(span.path.filename().string()) == datasource::MediaKind::Image;
  const present::SpanPlan plan = present::plan_span_media(span);

  auto decoder = present::open_span_decoder(span, args->seconds, present::partner_hint_for(plan));
  if (!decoder) return fail(args->file + ": " + decoder.error());
  auto frame = frame_at(*decoder, args->seconds);
  if (!frame) return fail(args->file + ": " + frame.error());

  auto gpu = present::create_export_gpu();
  if (!gpu) return fail(gpu.error());
  const present::ExportCompositor& c = gpu->compositor;
  auto planes = c.importer->import(*frame->frame.storage, frame->frame.width, frame->frame.height);
  if (!planes) return fail(planes.error());
  std::optional<present::FramePlanes> second;
  if (frame->second) {
    auto imported = c.importer->import(*frame->second, frame->second_size.width, frame->second_size.height);
    if (!imported) return fail(imported.error());
    second = std::move(*imported);
  }

  const datasource::ProjectionKind kind = drawable_kind(plan, second.has_value());
  present::PaneUniform pane = present::PaneUniform::fresh(float(args->width), float(args->height), planes->color_id);
  pane.set_view(present::projection_code(kind), args->yaw, args->pitch, args->fov);
  if (kind == datasource::ProjectionKind::Fisheye) pane.set_lens(*plan.lens);
  if (kind == datasource::ProjectionKind::FisheyePair) pane.set_lens_pair({*plan.lens, *plan.lens2});
  if (present::projection_code(kind) == 0) pane.set_user_rotation(plan.rotation);

  auto target = gpu::Texture::create(*c.device, {"composite-frame", args->width, args->height,
                                                 gpu::TextureFormat::BGRA8, true});
  if (!target) return fail(target.error());
  auto pass = gpu::RenderPass::begin(*c.device, **target, gpu::Color{0, 0, 0, 1});
  if (!pass) return fail(pass.error());
  const present::PlaneViews second_views = second ? present::make_plane_views(*second) : present::PlaneViews{};
  if (auto drawn = c.draw_pane(*pass, present::make_plane_views(*planes), second ? &second_views : nullptr, pane, 0, 0,
                               float(args->width), float(args->height));
      !drawn) {
    return fail(drawn.error());
  }
  auto pixels = gpu::read_pixels(*c.device, **target);
  if (!pixels) return fail(pixels.error());
  const auto ppm = tavio::encode_ppm(*pixels, args->width, args->height, std::size_t{args->width} * 4);
  std::ofstream out(args->out, std::ios::binary);
  out.write(reinterpret_cast<const char*>(ppm.data()), std::streamsize(ppm.size()));
  out.close();
  if (!out) return fail(args->out + ": cannot be written");
  return 0;
}
