#pragma once
// The photo export: the photo under the playhead, or every photo of a media group, drawn with
// the metrics overlay as a one-frame export and written as a JPEG that carries the time the
// photo was taken. Runs on the photo export's thread with a device of its own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "engine/still/still_source.h"
#include "present/analysis/analysis_model.h"
#include "present/export/export_progress.h"
#include "present/export/export_settings.h"
#include "present/export/photo_export_outcome.h"
#include "present/export/output_files.h"
#include "present/interop/export_compositor.h"
#include "present/media/media_plans.h"

namespace present {

// "{stem} {stamp}.jpg": the path's file stem (its name without the last extension) when it has
// one that is valid UTF-8, else "photo".
std::string stamped_photo_name(const std::filesystem::path& path, const std::string& stamp);

// The JPEG quality of exported photos.
inline constexpr float kPhotoExportQuality = 0.9f;

// The size a decoded w × h photo is written at: turned a quarter when its rotation is 90 or
// 270, then, with downscaling and a longest side above the limit, scaled to that side
// (rounded, at least 1).
std::pair<std::uint32_t, std::uint32_t> still_output_size(const PhotoExportSettings& settings, const MediaSpan& photo,
                                                          std::uint32_t width, std::uint32_t height);

// The photo shown at t: of the group's photos covering it (start ≤ t < start + duration), the
// last in the span list.
std::optional<MediaSpan> photo_at(const MediaGroupPlan& plan, double t);

// The number of photos of the group.
std::size_t photo_count(const MediaGroupPlan& plan);

// One frame at the photo's own time through the compose pass into memory, then the JPEG
// bytes stamped with that time in the settings' zone (UTC without one).
base::Result<std::vector<std::uint8_t>> compose_still(ExportGpu& gpu, AnalysisModel& analysis,
                                                      const PhotoExportSettings& settings, const MediaSpan& photo,
                                                      const engine::StillSource& decoded);

// Writes the photo to `output`, replacing what is there only once the new file is complete on
// disk: the bytes go to a temporary beside it (recorded in `temporaries` while it exists) that
// is then renamed onto it. Refuses an output that is the photo itself.
base::Status export_photo_at_playhead(ExportGpu& gpu, AnalysisModel& analysis, const PhotoExportSettings& settings,
                                      const MediaSpan& photo,
                                      const std::filesystem::path& output, const PartFileSlot& temporaries = {});

// Writes every photo of the plan into `folder` under "{stem} {stamp}.jpg", or the first free
// numbered variant: a name is taken only by a complete file, and nothing is replaced. Photos
// that cannot be decoded, or that find no free name, are skipped. The cancel flag is read
// before each photo; the progress counts photos.
base::Result<PhotoExportOutcome> export_group_photos(ExportGpu& gpu, const MediaGroupPlan& plan,
                                                     AnalysisModel& analysis, const PhotoExportSettings& settings,
                                                     const std::filesystem::path& folder, ExportProgress& progress,
                                                     const PartFileSlot& temporaries = {});

}  // namespace present
