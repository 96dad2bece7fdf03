/*
 * Exports photos from a media group as JPEG stills carrying the overlay: the one photo under the
 * playhead to a chosen file, or every photo of a group into a folder. Each photo is decoded,
 * composed as a one-frame export into a memory target, encoded with its time as an EXIF stamp, and
 * written through a PartFile that is synced before it is committed. The folder export decodes the
 * next photo ahead while the current one is composed and written, and draws names from a set
 * seeded with the folder's listing so that no existing file is replaced.
 */
#include "present/export/photo_export.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <set>

#include <fmt/format.h>

#include "base/time/zones.h"
#include "base/utf8.h"
#include "engine/still/encode_jpeg.h"
#include "present/export/compose_pass.h"
#include "present/export/memory_target.h"
#include "present/export/output_names.h"
#include "present/export/read_ahead.h"

namespace present {
namespace {

std::string shown(const std::filesystem::path& path) { return base::utf8_lossy(path.string()); }

std::uint32_t scaled_side(std::uint32_t side, double factor) {
  // e.g. side 4000 at factor 0.5 gives 2000; the clamp keeps the cast within uint32 range and the
  // floor of 1 keeps a tiny factor from making a side of 0.
  const double v = std::clamp(std::round(side * factor), 0.0, 4294967295.0);
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(v));
}

// A fraction of the picture for the overlay's corner: clamped to [0, 1], not a number is 0.
float origin_fraction(float f) { return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f; }

base::Error cannot_write(const std::filesystem::path& path, const std::string& error) {
  return base::make_error(fmt::format("export: cannot write {}: {}", shown(path), error));
}

// The photo decoded, or none when this build cannot decode it (an error, or a side of 0).
struct DecodedPhoto {
  std::optional<engine::StillSource> source;
  std::string error;  // "cannot read" when the decode failed
};
DecodedPhoto decode_photo(const MediaSpan& photo, const PhotoExportSettings& settings) {
  // A photo written downscaled is decoded no larger than it needs to be (JPEGs at a reduced
  // scale), which saves most of the decoding time and memory of a camera-sized picture.
  const std::uint32_t drawn_longest = settings.photo_downscale ? settings.photo_max_side : 0;
  auto loaded = engine::load_still_image(photo.path, drawn_longest);
  if (!loaded) return {std::nullopt, fmt::format("export: cannot read {}: {}", shown(photo.path), loaded.error().display())};
  const engine::StillSize size = engine::still_dimensions(*loaded);
  // A loaded picture with a zero side is reported as not decodable by this build, apart from a
  // failed read.
  if (size.width == 0 || size.height == 0) {
    return {std::nullopt, fmt::format("export: this build cannot decode {}", shown(photo.path))};
  }
  return {std::move(*loaded), {}};
}

// Moves the complete photo to the first free name for `name` in the folder; false when every
// name is taken.
base::Result<bool> write_new_photo(const std::filesystem::path& folder, const std::string& name,
                                   const std::vector<std::uint8_t>& jpeg, std::set<std::string>& taken,
                                   const PartFileSlot& temporaries) {
  std::optional<std::string> free = unique_file_name_in(name, taken);
  if (!free) return false;
  // The temporary sits beside the first free name and is written and synced once; a retry below
  // only renames it.
  auto part = PartFile::create_at(photo_part_file_path(folder / *free), temporaries);
  if (!part) return base::make_error(fmt::format("export: cannot write {}", part.error()));
  if (base::Status written = part->write_and_sync(jpeg); !written) return cannot_write(folder / *free, written.error());
  // Another process can create the chosen name after the listing; commit_without_replacing then
  // returns false and the same temporary is tried under the next free name.
  while (free) {
    auto committed = part->commit_without_replacing(folder / *free);
    if (!committed) return cannot_write(folder / *free, committed.error());
    if (*committed) return true;
    free = unique_file_name_in(name, taken);
  }
  // With no name left, the temporary is removed by PartFile's destructor as part goes out of
  // scope.
  return false;
}

}  // namespace

std::string stamped_photo_name(const std::filesystem::path& path, const std::string& stamp) {
  const std::string stem = path.stem().string();
  const bool usable = !stem.empty() && base::is_valid_utf8(stem);
  // e.g. "/x/IMG_0042.HEIC" with stamp S gives "IMG_0042 S.jpg"; an empty or non-UTF-8 stem gives
  // "photo S.jpg".
  return fmt::format("{} {}.jpg", usable ? stem : "photo", stamp);
}

std::optional<MediaSpan> photo_at(const MediaGroupPlan& plan, double t) {
  // Searched from the last span so that where spans overlap the later one wins; each covers
  // [start, start + duration), e.g. t 4.5 with spans 0–5 and 4–8 returns the second.
  for (auto span = plan.spans.rbegin(); span != plan.spans.rend(); ++span) {
    if (span->is_image && span->start <= t && t < span->start + span->duration) return *span;
  }
  return std::nullopt;
}

std::size_t photo_count(const MediaGroupPlan& plan) {
  return static_cast<std::size_t>(
      std::count_if(plan.spans.begin(), plan.spans.end(), [](const MediaSpan& span) { return span.is_image; }));
}

std::pair<std::uint32_t, std::uint32_t> still_output_size(const PhotoExportSettings& settings, const MediaSpan& photo,
                                                          std::uint32_t width, std::uint32_t height) {
  std::uint32_t w = width, h = height;
  const auto turned = settings.span_rotations.find({photo.group_index, photo.asset_index});
  if (turned != settings.span_rotations.end() && (turned->second == 90 || turned->second == 270)) std::swap(w, h);
  const std::uint32_t longest = std::max(width, height);
  if (settings.photo_downscale && settings.photo_max_side != 0 && longest > settings.photo_max_side) {
    const double s = static_cast<double>(settings.photo_max_side) / longest;
    // Both sides scale by one factor, e.g. 6000 × 4000 with max side 2000 gives s = 1/3 and 2000 ×
    // 1333; turned 90°, 1333 × 2000.
    w = scaled_side(w, s);
    h = scaled_side(h, s);
  }
  return {w, h};
}

base::Result<std::vector<std::uint8_t>> compose_still(ExportGpu& gpu, AnalysisModel& analysis,
                                                      const PhotoExportSettings& settings, const MediaSpan& photo,
                                                      const engine::StillSource& decoded) {
  const engine::StillSize size = engine::still_dimensions(decoded);
  const auto [width, height] = still_output_size(settings, photo, size.width, size.height);

  ExportSettings frame;
  frame.settings = settings.settings;
  frame.overlay_metrics = settings.overlay_metrics;
  frame.overlay_boats = settings.overlay_boats;
  frame.view = settings.view;
  frame.span_rotations = settings.span_rotations;
  frame.fit = settings.fit;
  frame.runner_cleans_output = true;
  frame.audio_mode = static_cast<std::uint32_t>(ExportAudioMode::None);
  frame.start = photo.start;
  // One second at 1 frame per second asks for a single frame at the photo's start time.
  frame.end = photo.start + 1;
  frame.fps = 1;
  // The origin is kept as fractions of the picture and turned into pixels of this output, e.g.
  // 0.25 of a 2000-pixel width gives 500.
  frame.overlay_origin = {static_cast<float>(width) * origin_fraction(settings.overlay_origin[0]),
                          static_cast<float>(height) * origin_fraction(settings.overlay_origin[1])};
  frame.width = width;
  frame.height = height;
  frame.codec = 0;
  frame.video_bitrate = 0;

  MemoryTarget target(width, height);
  ExportProgress own_progress(1);  // one frame; the export's cancel does not reach inside it
  // The opener builds the span's source from the frame already decoded instead of opening the
  // photo's file again; decoded is captured by reference and outlives compose_export.
  const ExportSpanOpener already_decoded = [&decoded](const MediaSpan& span, std::size_t index, double,
                                                      std::uint32_t rotation) -> base::Result<ExportSpanState> {
    return export_span_state(span, index, rotation,
                             SpanDecoder(std::make_unique<engine::StillSource>(decoded.frame()), nullptr, 0.0));
  };
  auto composed = compose_export(gpu, frame, {photo}, analysis, own_progress, target, already_decoded);
  if (!composed) return std::move(composed).take_error();
  auto pixels = target.take_frame();
  if (!pixels) return std::move(pixels).take_error();

  // The photo's start time in the chosen zone, formatted as an EXIF stamp and passed to the
  // encoder.
  const std::string stamp = base::format_exif_stamp_in_zone(photo.start, settings.zone);
  auto jpeg = engine::encode_jpeg(*pixels, width, height, kPhotoExportQuality, stamp);
  if (!jpeg) {
    return base::make_error(fmt::format("export: could not encode {}: {}", shown(photo.path), jpeg.error().display()));
  }
  return std::move(jpeg).value();
}

base::Status export_photo_at_playhead(ExportGpu& gpu, AnalysisModel& analysis, const PhotoExportSettings& settings,
                                      const MediaSpan& photo,
                                      const std::filesystem::path& output, const PartFileSlot& temporaries) {
  // Written in place of the photo itself, the export would lose the original.
  if (const std::optional<FileIdentity> existing = file_identity(output);
      existing && existing == file_identity(photo.path)) {
    return base::make_error(
        fmt::format("export: {} is one of this export's sources; choose another file", shown(output)));
  }
  DecodedPhoto decoded = decode_photo(photo, settings);
  if (!decoded.source) return base::make_error(decoded.error);
  auto jpeg = compose_still(gpu, analysis, settings, photo, *decoded.source);
  if (!jpeg) return std::move(jpeg).take_error();

  auto part = PartFile::create_at(photo_part_file_path(output), temporaries);
  if (!part) return base::make_error(fmt::format("export: cannot write {}", part.error()));
  if (base::Status written = part->write_and_sync(*jpeg); !written) return cannot_write(output, written.error());
  // Unlike the folder export, this commit replaces a file already at the chosen output.
  if (base::Status committed = part->commit(output); !committed) {
    return base::make_error(fmt::format("export: cannot write {}", committed.error()));
  }
  return {};
}

base::Result<PhotoExportOutcome> export_group_photos(ExportGpu& gpu, const MediaGroupPlan& plan,
                                                     AnalysisModel& analysis, const PhotoExportSettings& settings,
                                                     const std::filesystem::path& folder, ExportProgress& progress,
                                                     const PartFileSlot& temporaries) {
  // Each photo adds one frame, exported or skipped, so a run not cut short by cancelling or an
  // error reaches this total.
  progress.set_total_frames(photo_count(plan));
  progress.set_phase(ExportPhase::Rendering);
  std::set<std::string> taken = folder_file_names(folder);  // a folder that cannot be listed: none

  PhotoExportOutcome outcome{folder, 0, 0};
  std::vector<MediaSpan> photos;
  std::copy_if(plan.spans.begin(), plan.spans.end(), std::back_inserter(photos),
               [](const MediaSpan& span) { return span.is_image; });
  // The next photo is decoded while this one is composed and written.
  ReadAhead<DecodedPhoto> decoded_photos("photo-decode", 1,
                                         [photos, settings, next = std::size_t{0}]() mutable -> std::optional<DecodedPhoto> {
                                           if (next >= photos.size()) return std::nullopt;
                                           return decode_photo(photos[next++], settings);
                                         });
  for (const MediaSpan& photo : photos) {
    if (progress.cancel_requested()) break;
    std::optional<DecodedPhoto> decoded = decoded_photos.next();
    // None here means the reader stopped before every photo was delivered; its failure text is
    // reported.
    if (!decoded) return base::make_error(fmt::format("export: decoding the photos stopped: {}", decoded_photos.failure()));
    // A photo that cannot be decoded is counted as skipped and the run goes on, whereas the
    // playhead export fails on it.
    if (!decoded->source) {
      ++outcome.skipped;
      progress.add_frame();
      continue;
    }
    const std::string name =
        stamped_photo_name(photo.path, base::format_file_stamp_in_zone(photo.start, settings.zone));
    auto jpeg = compose_still(gpu, analysis, settings, photo, *decoded->source);
    if (!jpeg) return std::move(jpeg).take_error();
    auto written = write_new_photo(folder, name, *jpeg, taken, temporaries);
    if (!written) return std::move(written).take_error();
    // False from write_new_photo means every variant of the name was taken, which also counts as
    // skipped.
    ++(*written ? outcome.exported : outcome.skipped);
    progress.add_frame();
  }
  progress.set_phase(progress.cancel_requested() ? ExportPhase::Cancelled : ExportPhase::Done);
  return outcome;
}

}  // namespace present
