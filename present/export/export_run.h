#pragma once
// One video export from settings to file, on the export job's thread: the audio plan, the
// job's own GPU device, the MP4 output written to a temporary beside the output, the compose
// pass, then the finalised file renamed onto the output. Also the output-size presets and the
// probe of a media group that the export dialog starts from.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "base/result.h"
#include "datasource/document/document.h"
#include "present/analysis/analysis_model.h"
#include "present/export/export_audio.h"
#include "present/export/export_progress.h"
#include "present/export/export_report.h"
#include "present/export/export_settings.h"
#include "present/export/export_target.h"
#include "present/export/output_files.h"
#include "present/media/media_plans.h"
#include "present/media/span_rotations.h"

namespace present {

// Each side times 1, 0.5 or 0.25 for presets 0, 1 and 2 (others count as 0), rounded, made
// even and at least 2.
std::pair<std::uint32_t, std::uint32_t> scaled_output_size(std::uint8_t preset, std::uint32_t width,
                                                           std::uint32_t height);

// The rotation every span of the group is drawn with.
SpanRotations collect_span_rotations(const std::vector<MediaSpan>& spans, const datasource::Document* document);
SpanRotations span_rotations_for_plan(const MediaGroupPlan& plan, const datasource::Document* document);

// What the group's video looks like: its largest picture (turned as it is drawn), its highest
// frame rate and the largest picture's rotation.
struct ExportProbe {
  SpanRotations rotations;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double fps = 0;
  std::uint32_t rotation = 0;
};
// None when no file of the group opens with a video stream of known size.
std::optional<ExportProbe> probe_export_chain(const MediaGroupPlan& plan, const datasource::Document* document);

// Where a run writes its frames: the MP4 file, or whatever a test puts around it.
using OpenExportOutput = std::function<base::Result<std::unique_ptr<ReportingTarget>>(
    gpu::Device& device, const ExportSettings& settings, std::optional<AudioPlan> audio,
    const std::filesystem::path& file)>;
base::Result<std::unique_ptr<ReportingTarget>> open_mp4_output(gpu::Device& device, const ExportSettings& settings,
                                                               std::optional<AudioPlan> audio,
                                                               const std::filesystem::path& file);

// Refuses an output that is the open document or one of the files the export reads.
base::Status check_output_is_no_source(const ExportSettings& settings, const MediaGroupPlan& plan);

// Runs one export into `settings.output_path`. The file appears there only complete: failures
// and cancels leave neither it nor the temporary (recorded in `part_files` while it exists).
// A cancelled run gives its report with `video.cancelled` set.
base::Result<ExportReport> run_export(const ExportSettings& settings, const MediaGroupPlan& plan,
                                      AnalysisModel& analysis, ExportProgress& progress,
                                      const PartFileSlot& part_files = {},
                                      const OpenExportOutput& open_output = open_mp4_output);

}  // namespace present
