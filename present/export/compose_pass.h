#pragma once
// The frames of an export, one at a time: each output frame's time on the group's clock, the
// span that covers it, the picture shown then (decoded on demand, one frame read ahead), drawn
// by the compositor shader into the target's texture with the metrics overlay over it, then
// handed to the target. Runs on the export job's thread with the job's own device.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/result.h"
#include "datasource/geometry/level_rotation.h"
#include "datasource/geometry/leveller.h"
#include "present/analysis/analysis_model.h"
#include "present/export/export_progress.h"
#include "present/export/export_report.h"
#include "present/export/export_settings.h"
#include "present/export/export_target.h"
#include "present/export/read_ahead.h"
#include "present/interop/export_compositor.h"
#include "present/media/media_plans.h"
#include "present/media/span_plan.h"
#include "present/pipeline/span_decoder.h"

namespace present {

// What the span's decoder gave: a frame, the end of its stream (none), or its error.
using ExportDecodeStep = base::Result<std::optional<PairedFrame>>;

// The open span of a pass: its decoder, read a few frames ahead on a thread of its own, with
// the last frame not after the wanted time (`current`) and the first one after it (`pending`).
struct ExportSpanState {
  SpanPlan plan;
  std::shared_ptr<const datasource::Leveller> leveller;  // levelled plans only
  std::unique_ptr<ReadAhead<ExportDecodeStep>> decoded;
  std::optional<PairedFrame> current;
  std::optional<PairedFrame> pending;
  bool ended = false;
  datasource::LevelState level;
  std::size_t index = 0;
  std::uint32_t rotation = 0;  // degrees clockwise, flat pictures only
  bool fallback_logged = false;  // a projection drawn as another is logged once per opening

  // The decoder's next step, in the decoder's order.
  ExportDecodeStep next_frame();
};

// Opens spans[index] at group time `t`; "export: opening {path}: {error}" when it cannot.
base::Result<ExportSpanState> open_export_span(const MediaSpan& span, std::size_t index, double t,
                                               std::uint32_t rotation);

// The same with a decoder already open (a photo decoded before its export was planned).
ExportSpanState export_span_state(const MediaSpan& span, std::size_t index, std::uint32_t rotation,
                                  SpanDecoder decoder);

// How the pass opens a span: `open_export_span`, or a caller's own.
using ExportSpanOpener =
    std::function<base::Result<ExportSpanState>(const MediaSpan& span, std::size_t index, double t,
                                                std::uint32_t rotation)>;

// Draws every frame of the settings' range into `target`. A cancel request stops before the
// next frame and gives the statistics so far with `cancelled` set; any failure gives its text.
base::Result<VideoStats> compose_export(ExportGpu& gpu, const ExportSettings& settings,
                                        const std::vector<MediaSpan>& spans, AnalysisModel& analysis,
                                        ExportProgress& progress, ExportTarget& target,
                                        const ExportSpanOpener& open_span = open_export_span);

}  // namespace present
