/*
 * Renders an export frame by frame: for each output time it finds the covering span, keeps one
 * span decoder open and advanced to that time, and either hands a ready picture straight to the
 * target or imports it, draws it into a target texture, paints the metrics overlay on top, checks
 * GL errors and submits. Each span's ExportSpanState holds its plan, optional leveller, a
 * read-ahead decoder thread and the current and pending frames, which advance_decoder and
 * chosen_frame work on in turn. Timings and counts go into VideoStats, and progress is reported
 * and polled for cancellation on every frame.
 */
#include "present/export/compose_pass.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/log.h"
#include "base/utf8.h"
#include "datasource/geometry/levelling_decision.h"
#include "gpu/render_pass.h"
#include "present/export/compose_layout.h"
#include "present/export/direct_frame.h"
#include "present/export/export_overlay.h"
#include "present/interop/pane_uniform.h"
#include "present/media_pane/pane_projection.h"
#include "present/overlay/overlay_rows.h"

namespace present {
namespace {

using Clock = std::chrono::steady_clock;
using datasource::ProjectionKind;

// Elapsed time since start, converted to ExportDuration.
ExportDuration since(Clock::time_point start) {
  return std::chrono::duration_cast<ExportDuration>(Clock::now() - start);
}

// A zero timescale reads as time 0 instead of dividing by zero.
double seconds_of(const engine::MediaTime& time) {
  return time.timescale == 0 ? 0.0 : static_cast<double>(time.value) / time.timescale;
}

// GL errors on the job's device during a frame: the first one fails the frame. The device is
// the job's own, so no other thread's errors land here.
class GlErrorWatch {
 public:
  // The callback captures this, which is why the class cannot be copied and the destructor must
  // replace it; only the first message since the last take is kept.
  explicit GlErrorWatch(gpu::Device& device) : device_(device) {
    device_.set_error_callback([this](std::string_view message) {
      if (!error_) error_ = std::string(message);
    });
  }
  // Puts back a callback that only logs, so no later error reaches a destroyed watch.
  ~GlErrorWatch() {
    device_.set_error_callback([](std::string_view message) { base::log("gpu", "GL error: {}", message); });
  }
  GlErrorWatch(const GlErrorWatch&) = delete;
  GlErrorWatch& operator=(const GlErrorWatch&) = delete;

  // Waits for the device; the first error recorded since the last call, if any.
  std::optional<std::string> finish_and_take() {
    // Finishing first lets errors from queued GPU work arrive before they are read; exchange
    // clears the slot for the next frame.
    device_.finish();
    device_.check_errors("export frame");
    return std::exchange(error_, std::nullopt);
  }

 private:
  gpu::Device& device_;
  std::optional<std::string> error_;
};

// Moves the span's decoder up to `local`: frames not after it become `current`, the first
// one after it waits as `pending`.
base::Status advance_decoder(ExportSpanState& state, double local) {
  // Example with frames at 0, 0.033 and 0.067: local 0.05 makes 0.033 current and leaves 0.067
  // pending; the next call reconsiders that pending frame first.
  while (true) {
    std::optional<PairedFrame> frame;
    if (state.pending) {
      frame = std::move(state.pending);
      // A moved-from optional still holds a value, so pending is cleared explicitly.
      state.pending.reset();
    } else if (state.ended) {
      return {};
    } else {
      auto next = state.next_frame();
      if (!next) return base::make_error(next.error());
      // A successful step without a frame marks the stream's end; later calls stop asking the
      // decoder.
      if (!*next) {
        state.ended = true;
        return {};
      }
      frame = std::move(**next);
    }
    if (local < seconds_of(frame->frame.pts)) {
      state.pending = std::move(frame);
      return {};
    }
    state.current = std::move(frame);
  }
}

// The frame shown at `local`, or none when the span has nothing to show any more.
const PairedFrame* chosen_frame(const ExportSpanState& state, const MediaSpan& span, double local,
                                double frame_step) {
  const PairedFrame* chosen = state.current ? &*state.current : state.pending ? &*state.pending : nullptr;
  // Before the first frame's time the pending first frame is shown; while the stream goes on, the
  // latest frame is.
  if (chosen == nullptr || !state.ended || state.pending) return chosen;
  // The stream has ended: a still keeps showing for its span, the last video frame for one
  // output frame period after its own time.
  if (span.is_image && std::isfinite(span.duration)) return chosen;
  // Example at 30 fps: a last frame at 9.98 still shows at local 10.0 but not at 10.05; with an
  // unknown rate frame_step is 0, so it shows only up to its own time.
  return seconds_of(chosen->frame.pts) + frame_step >= local ? chosen : nullptr;
}

// The picture of a frame imported and its pane filled in, with the rectangle it takes.
struct PreparedPicture {
  FramePlanes planes;
  // The imported second picture of a paired frame, absent otherwise.
  std::optional<FramePlanes> second;
  PaneUniform pane;
  PictureRect rect;
};

base::Result<PreparedPicture> prepare_picture(ExportCompositor& compositor, const ExportSettings& settings,
                                              ExportSpanState& state, const PairedFrame& frame, double local) {
  // Both pictures are imported before anything else, and either import failing fails the frame.
  auto planes = compositor.importer->import(*frame.frame.storage, frame.frame.width, frame.frame.height);
  if (!planes) return std::move(planes).take_error();
  std::optional<FramePlanes> second;
  if (frame.second) {
    auto imported = compositor.importer->import(*frame.second, frame.second_size.width, frame.second_size.height);
    if (!imported) return std::move(imported).take_error();
    second = std::move(*imported);
  }

  const SpanPlan& plan = state.plan;
  const ProjectionKind drawn =
      effective_projection({plan.kind, second.has_value(), plan.lens.has_value(), plan.lens2.has_value()});
  // A projection drawn differently from the detected one is logged once per span through
  // fallback_logged.
  if (drawn != plan.kind && !state.fallback_logged) {
    state.fallback_logged = true;
    base::log("export", "span {}: drawn={} (detected {})", state.index, datasource::projection_word(drawn),
              datasource::projection_word(plan.kind));
  }
  // A code of 0 means a flat picture; any other is drawn as spherical.
  const std::uint32_t code = projection_code(drawn);
  const bool spherical = code != 0;

  // A picture turned by 90 or 270 degrees swaps width and height in the layout.
  const bool turned = state.rotation % 180 == 90;
  const std::uint32_t ew = turned ? frame.frame.height : frame.frame.width;
  const std::uint32_t eh = turned ? frame.frame.width : frame.frame.height;
  const PictureRect rect = export_picture_rect(settings.width, settings.height, ew, eh, spherical, settings.fit);

  PaneUniform pane = PaneUniform::fresh(rect.width, rect.height, planes->color_id);
  pane.set_view(code, settings.view.yaw, settings.view.pitch, settings.view.fov);
  // Levelling applies only to spherical frames of spans with a leveller; resolve_levelling decides
  // from the view's horizon choice and the camera whether the gravity horizon is used, and the
  // level state is advanced either way.
  if (spherical && state.leveller) {
    const datasource::CameraLevellingInfo camera{state.leveller->provenance(), state.leveller->camera_model()};
    const datasource::LevellingDecision decision =
        datasource::resolve_levelling(horizon_choice(settings.view.horizon), camera);
    if (const auto rotation = level_export_frame(state.level, local, state.leveller->gravity_at(local),
                                                 decision.horizon == datasource::kHorizonGravity)) {
      pane.set_levelling(*rotation);
    }
  }
  if (drawn == ProjectionKind::Fisheye) pane.set_lens(*plan.lens);
  if (drawn == ProjectionKind::FisheyePair) pane.set_lens_pair({*plan.lens, *plan.lens2});
  // User rotation applies to flat pictures only; spherical ones are oriented through the view.
  if (!spherical) pane.set_user_rotation(state.rotation);
  return PreparedPicture{std::move(*planes), std::move(second), pane, rect};
}

}  // namespace

namespace {

// Frames decoded ahead of the pass: enough to keep the decoder busy while a frame is drawn and
// encoded, few enough to hold little memory (a 4K frame is 12 MB).
constexpr std::size_t kFramesDecodedAhead = 3;

// The decoder's steps up to and including its end or first error, made on a thread of its own.
std::unique_ptr<ReadAhead<ExportDecodeStep>> decode_ahead(SpanDecoder decoder) {
  // The read-ahead keeps up to kFramesDecodedAhead steps queued; the decoder is moved into a
  // shared_ptr that the producer lambda holds.
  return std::make_unique<ReadAhead<ExportDecodeStep>>(
      "export-decode", kFramesDecodedAhead,
      [decoder = std::make_shared<SpanDecoder>(std::move(decoder)), done = false]() mutable
      -> std::optional<ExportDecodeStep> {
        if (done) return std::nullopt;
        ExportDecodeStep step = decoder->next_frame();
        // done is set after an error or the end-of-stream step, so that step is still delivered
        // and the decoder is never asked again.
        done = !step || !*step;
        return step;
      });
}

ExportSpanState span_state(SpanPlan plan, const MediaSpan& span, std::size_t index, std::uint32_t rotation,
                           SpanDecoder decoder) {
  std::shared_ptr<const datasource::Leveller> leveller;
  // The leveller is loaded from the span's file only when the plan asks for levelling.
  if (plan.levelled) leveller = datasource::Leveller::from_file(span.path);
  return ExportSpanState{std::move(plan), std::move(leveller), decode_ahead(std::move(decoder)), std::nullopt,
                         std::nullopt, false, {}, index, rotation, false};
}

}  // namespace

ExportDecodeStep ExportSpanState::next_frame() {
  std::optional<ExportDecodeStep> step = decoded->next();
  // No step means the read-ahead stopped producing; its failure text goes into the error.
  if (!step) return base::make_error(fmt::format("export: decoding span {} stopped: {}", index, decoded->failure()));
  return std::move(*step);
}

base::Result<ExportSpanState> open_export_span(const MediaSpan& span, std::size_t index, double t,
                                               std::uint32_t rotation) {
  SpanPlan plan = plan_span_media(span);
  // The decoder opens at the time into the span, never before its start.
  const double local = std::max(t - span.start, 0.0);
  auto decoder = open_span_decoder(span, local, partner_hint_for(plan));
  if (!decoder) {
    return base::make_error(
        fmt::format("export: opening {}: {}", base::utf8_lossy(span.path.string()), decoder.error()));
  }
  return span_state(std::move(plan), span, index, rotation, std::move(*decoder));
}

ExportSpanState export_span_state(const MediaSpan& span, std::size_t index, std::uint32_t rotation,
                                  SpanDecoder decoder) {
  return span_state(plan_span_media(span), span, index, rotation, std::move(decoder));
}

base::Result<VideoStats> compose_export(ExportGpu& gpu, const ExportSettings& settings,
                                        const std::vector<MediaSpan>& spans, AnalysisModel& analysis,
                                        ExportProgress& progress, ExportTarget& target,
                                        const ExportSpanOpener& open_span) {
  const auto pass_start = Clock::now();
  gpu::Device& device = *gpu.device;
  ExportCompositor& compositor = gpu.compositor;
  VideoStats stats;

  // The frame count fixes how many times the loop runs and the total that progress reports
  // against.
  const std::uint64_t total = export_total_frames(settings.start, settings.end, settings.fps);
  progress.set_total_frames(total);
  stats.hardware = target.hardware();
  // The overlay is drawn only when the environment switch allows it and there is at least one boat
  // and one metric.
  const bool overlay_on =
      export_overlay_enabled() && !settings.overlay_boats.empty() && !settings.overlay_metrics.empty();
  stats.overlay_drawn = overlay_on;

  const std::uint32_t width = settings.width;
  const std::uint32_t height = settings.height;
  const auto [origin_x, origin_y] = settings.overlay_origin;
  OverlayPlacement placement = place_export_overlay(width, height, origin_x, origin_y,
                                                    settings.settings.overlay_scale, settings.overlay_metrics.size());
  auto overlay = ExportOverlay::create(device, width, height);
  if (!overlay) return std::move(overlay).take_error();
  auto rows_at = [&](double t) {
    return build_overlay_rows(analysis, settings.overlay_boats, settings.overlay_metrics, t,
                              settings.settings.value_sampling, settings.settings.boat_colors);
  };
  // The overlay is measured once with the rows at the start time, and the resulting position is
  // used for every frame.
  if (overlay_on) {
    const auto measure_start = Clock::now();
    const auto [ow, oh] = overlay->measure(placement, rows_at(settings.start));
    keep_overlay_inside(placement, width, height, origin_x, origin_y, ow, oh);
    stats.overlay_wall += since(measure_start);
  }
  // An unknown or non-positive rate gives frame_step 0, which stops a finished video at its last
  // frame's own time.
  const bool step_known = std::isfinite(settings.fps) && settings.fps > 0;
  const double frame_step = step_known ? 1.0 / settings.fps : 0.0;

  GlErrorWatch errors(device);
  std::optional<ExportSpanState> open;
  progress.set_phase(ExportPhase::Rendering);

  for (std::uint64_t i = 0;; ++i) {
    if (i >= total) break;
    if (progress.cancel_requested()) {
      stats.cancelled = true;
      break;
    }
    // Each time comes from the index rather than by adding steps, so rounding does not accumulate
    // over long exports.
    const double t = settings.start + static_cast<double>(i) / settings.fps;
    const std::optional<ExportSpanAt> at = export_span_at(spans, t);
    // A new decoder is opened only when the covering span changes; through gaps the previous span
    // stays open.
    if (at && (!open || open->index != at->index)) {
      const MediaSpan& span = spans[at->index];
      // The rotation is looked up by the span's group and asset index, 0 when none is set.
      const auto found = settings.span_rotations.find({span.group_index, span.asset_index});
      const std::uint32_t rotation = found == settings.span_rotations.end() ? 0 : found->second;
      open.reset();  // one decoder at a time
      // open_span gets the output time so the decoder starts at the matching point of the span; an
      // open failure ends the export.
      auto opened = open_span(span, at->index, t, rotation);
      if (!opened) return std::move(opened).take_error();
      open = std::move(*opened);
      ++stats.spans_opened;
    }

    const auto decode_start = Clock::now();
    const PairedFrame* picture = nullptr;
    if (at) {
      // Each frame moves the decoder forward; a decode error ends the export.
      if (base::Status advanced = advance_decoder(*open, at->local); !advanced) return std::move(advanced).take_error();
      picture = chosen_frame(*open, spans[at->index], at->local, frame_step);
      if (picture && !picture->frame.storage) {
        return base::make_error("export: decoded frame carries no pixel storage");
      }
    }
    // A frame with no picture, from a gap or a finished span, is counted as a gap and comes out
    // black.
    if (!picture) ++stats.gap_frames;
    stats.decode_wall += since(decode_start);

    // A picture that already is what drawing it would give (or a black frame) goes to the
    // target as it is, with the overlay layer painted on the CPU.
    if (target.takes_pictures()) {
      std::shared_ptr<const media::MfCpuFrame> as_is =
          picture ? directly_stored_picture(*picture, open->plan, open->rotation, width, height) : nullptr;
      // With no picture, or when directly_stored_picture returns one, the GPU path is skipped
      // entirely; the index i tells the target which frame it is.
      if (!picture || as_is) {
        const auto overlay_start = Clock::now();
        std::shared_ptr<const OverlayLayer> layer = overlay_on ? overlay->layer(placement, rows_at(t)) : nullptr;
        stats.overlay_wall += since(overlay_start);
        const auto write_start = Clock::now();
        if (base::Status written = target.write_picture(DirectFrame{std::move(as_is), std::move(layer)}, i); !written) {
          return std::move(written).take_error();
        }
        stats.submit_wall += since(write_start);
        progress.add_frame();
        ++stats.frames_encoded;
        continue;
      }
    }

    const auto target_start = Clock::now();
    // The GPU path's wall time starts here and covers view, import, draw and overlay; import and
    // overlay are subtracted later.
    auto view = target.target_view(device);
    if (!view) return std::move(view).take_error();

    const auto import_start = Clock::now();
    std::optional<PreparedPicture> prepared;
    if (picture) {
      auto made = prepare_picture(compositor, settings, *open, *picture, at->local);
      if (!made) return std::move(made).take_error();
      prepared = std::move(*made);
    }
    const ExportDuration import_time = since(import_start);
    stats.import_wall += import_time;

    {
      // The pass clears to opaque black and lives in its own block so it ends before the overlay
      // is drawn into the same texture.
      auto pass = gpu::RenderPass::begin(device, *view->texture, gpu::Color{0, 0, 0, 1});
      if (!pass) return std::move(pass).take_error();
      if (prepared) {
        const PlaneViews second = prepared->second ? make_plane_views(*prepared->second) : PlaneViews{};
        if (base::Status drawn =
                compositor.draw_pane(*pass, make_plane_views(prepared->planes), prepared->second ? &second : nullptr,
                                     prepared->pane, prepared->rect.x, prepared->rect.y, prepared->rect.width,
                                     prepared->rect.height);
            !drawn) {
          return std::move(drawn).take_error();
        }
      }
    }

    ExportDuration overlay_time{0};
    if (overlay_on) {
      const auto overlay_start = Clock::now();
      if (base::Status drawn = overlay->draw(device, *view->texture, placement, rows_at(t)); !drawn) {
        return std::move(drawn).take_error();
      }
      overlay_time = since(overlay_start);
      stats.overlay_wall += overlay_time;
    }

    // finish waits for all of the frame's drawing before errors are read, so an error in any step
    // fails this frame.
    if (std::optional<std::string> failed = errors.finish_and_take()) {
      return base::make_error(fmt::format("export poll: {}", *failed));
    }
    // Separate clock readings can make this remainder negative, so only a positive one is added.
    const ExportDuration composite = since(target_start) - overlay_time - import_time;
    if (composite > ExportDuration::zero()) stats.composite_wall += composite;

    const auto write_start = Clock::now();
    // The view is handed over to the target together with the frame index.
    if (base::Status written = target.write_frame(device, std::move(*view), i); !written) return std::move(written).take_error();
    stats.submit_wall += since(write_start);

    progress.add_frame();
    ++stats.frames_encoded;
  }

  // Total wall time, including the overlay measurement made before the loop.
  stats.wall = since(pass_start);
  return stats;
}

}  // namespace present
