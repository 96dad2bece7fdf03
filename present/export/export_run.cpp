/*
 * Runs one video export and prepares the values the export dialog starts from. run_export refuses
 * an output that is a source, plans the audio, makes the GPU device, a part file and the output
 * target, composes every frame, then finishes the target and commits the part file onto the output
 * path. On failure or cancel it drops the target and removes the part file first.
 * probe_export_chain and scaled_output_size give the dialog the group's picture size, frame rate,
 * rotation and output sizes.
 */
#include "present/export/export_run.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "media-ffmpeg/frame_source.h"
#include "present/export/compose_pass.h"
#include "present/export/readback_target.h"
#include "present/interop/export_compositor.h"
#include "present/media/span_plan.h"

namespace present {
namespace {

std::uint32_t scaled_side(std::uint32_t side, double factor) {
  // Rounds, keeps at least 2, then clears the low bit: 1921 × 0.5 = 960.5 rounds to 961 and
  // becomes 960, and 3 × 0.5 rounds to 2.
  double v = std::max(std::round(side * factor), 2.0);
  // The clamp keeps the cast to 32 bits in range.
  v = std::clamp(v, 0.0, 4294967295.0);
  const auto even = static_cast<std::uint32_t>(v) & ~std::uint32_t{1};
  return even < 3 ? 2 : even;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> scaled_output_size(std::uint8_t preset, std::uint32_t width,
                                                           std::uint32_t height) {
  // Any preset other than 1 or 2 keeps the full size.
  const double factor = preset == 1 ? 0.5 : preset == 2 ? 0.25 : 1.0;
  return {scaled_side(width, factor), scaled_side(height, factor)};
}

SpanRotations collect_span_rotations(const std::vector<MediaSpan>& spans, const datasource::Document* document) {
  SpanRotations rotations;
  scan_span_projections(spans, document, rotations);
  return rotations;
}

SpanRotations span_rotations_for_plan(const MediaGroupPlan& plan, const datasource::Document* document) {
  return collect_span_rotations(plan.spans, document);
}

std::optional<ExportProbe> probe_export_chain(const MediaGroupPlan& plan, const datasource::Document* document) {
  struct Stream {
    std::size_t span = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
  };
  ExportProbe probe;
  probe.rotations = collect_span_rotations(plan.spans, document);
  std::optional<Stream> largest;
  bool any = false;
  // A span whose file does not open is skipped, and every video track of every opened file is
  // counted.
  for (std::size_t i = 0; i < plan.spans.size(); ++i) {
    auto decoder = media::open_decoder(plan.spans[i].path.string());
    if (!decoder) continue;
    for (const media::TrackInfo& track : (*decoder)->tracks()) {
      if (track.kind != media::TrackKind::Video) continue;
      any = true;
      // Only finite frame rates count, and the highest one wins.
      if (std::isfinite(track.frame_rate)) probe.fps = std::max(probe.fps, track.frame_rate);
      // Computing the area in 64 bits keeps the product of two 32-bit sides from overflowing.
      // Because of the strict comparison, the first track wins when areas tie.
      const std::uint64_t area = std::uint64_t{track.width} * track.height;
      if (!largest || area > std::uint64_t{largest->width} * largest->height) {
        largest = Stream{i, track.width, track.height};
      }
    }
  }
  // `largest` is set whenever `any` is, so the dereference holds. A zero side still gives none.
  if (!any || largest->width == 0 || largest->height == 0) return std::nullopt;
  const MediaSpan& span = plan.spans[largest->span];
  // The rotation is looked up by group and asset index, and a span without an entry counts as 0.
  const auto found = probe.rotations.find({span.group_index, span.asset_index});
  probe.rotation = found == probe.rotations.end() ? 0 : found->second;
  // Quarter turns swap the sides: a 1920×1080 stream at 90 gives a 1080×1920 probe.
  const bool turned = probe.rotation == 90 || probe.rotation == 270;
  probe.width = turned ? largest->height : largest->width;
  probe.height = turned ? largest->width : largest->height;
  return probe;
}

base::Result<std::unique_ptr<ReportingTarget>> open_mp4_output(gpu::Device& device, const ExportSettings& settings,
                                                               std::optional<AudioPlan> audio,
                                                               const std::filesystem::path& file) {
  auto target = open_readback_target(device, settings, std::move(audio), file);
  if (!target) return std::move(target).take_error();
  return std::unique_ptr<ReportingTarget>(std::make_unique<ReadbackTarget>(std::move(*target)));
}

base::Status check_output_is_no_source(const ExportSettings& settings, const MediaGroupPlan& plan) {
  // An output with no identity is taken as a new file, which cannot be any source.
  const std::optional<FileIdentity> output = file_identity(settings.output_path);
  if (!output) return {};  // a new file cannot be a source
  std::vector<std::filesystem::path> sources;
  if (!settings.document_path.empty()) sources.push_back(settings.document_path);
  for (const MediaSpan& span : plan.spans) {
    sources.push_back(span.path);
    // A span's partner file is also a source.
    if (const auto partner = plan_span_media(span).partner) sources.push_back(partner->path);
  }
  for (const std::filesystem::path& source : sources) {
    // File identities are compared, not path text.
    if (file_identity(source) == output) {
      return base::make_error(fmt::format("export: {} is one of this export's sources; choose another file",
                                          base::utf8_lossy(settings.output_path.string())));
    }
  }
  return {};
}

base::Result<ExportReport> run_export(const ExportSettings& settings, const MediaGroupPlan& plan,
                                      AnalysisModel& analysis, ExportProgress& progress,
                                      const PartFileSlot& part_files, const OpenExportOutput& open_output) {
  // The total is set before any check, so progress has it even when the run is refused.
  progress.set_total_frames(export_total_frames(settings.start, settings.end, settings.fps));
  // The refusal comes before any device, part file or target exists.
  if (base::Status refused = check_output_is_no_source(settings, plan); !refused) {
    return std::move(refused).take_error();
  }
  auto audio = plan_export_audio(settings, plan);
  if (!audio) return std::move(audio).take_error();
  // Declared in this order so that the output goes before its temporary, and both before the
  // device they were made on.
  auto gpu = create_export_gpu();
  if (!gpu) return std::move(gpu).take_error();
  auto part = PartFile::create(settings.output_path, part_files);
  if (!part) return std::move(part).take_error();
  // The target writes into the part file's path, not the output path.
  auto target = open_output(*gpu->device, settings, std::move(*audio), part->path());
  if (!target) return std::move(target).take_error();

  auto composed = compose_export(*gpu, settings, plan.spans, analysis, progress, **target);
  // On failure or cancel the report is built while the target still exists, since its audio
  // statistics and timings come from it.
  if (!composed || composed->cancelled) {
    std::optional<ExportReport> cancelled;
    if (composed) cancelled = ExportReport{*composed, (*target)->audio_stats(), (*target)->timings()};
    target->reset();  // abandoned unfinished
    part->remove();
    progress.set_phase(composed ? ExportPhase::Cancelled : ExportPhase::Failed);
    // The error is returned only after the target is dropped and the part file removed.
    if (!composed) return std::move(composed).take_error();
    return *cancelled;
  }

  progress.set_phase(ExportPhase::Finishing);
  auto finished = (*target)->finish_reporting();
  target->reset();
  // The part file is committed only when finishing succeeded.
  base::Status committed = finished ? part->commit(settings.output_path) : base::Status{};
  if (!finished || !committed) {
    part->remove();
    progress.set_phase(ExportPhase::Failed);
    // Returns the error of the step that failed: finishing, or else the commit.
    return finished ? std::move(committed).take_error() : std::move(finished).take_error();
  }
  progress.set_phase(ExportPhase::Done);
  // The report carries the committed file's identity, so a later cancel can remove exactly that
  // file.
  return ExportReport{*composed, finished->first, finished->second, part->identity()};
}

}  // namespace present
