#pragma once
// How a video file's decoded pixels map onto the viewing sphere, decided from the container's
// metadata alone (never its pixels): Insta360 and DJI lens calibrations, Garmin VIRB and GoPro
// lens facts, spherical-video metadata in XML and box form, and finally the frame shape and the
// camera maker. The first source that applies decides.
//
// Keeps no state between calls and never fails: an unreadable file is drawn flat.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "datasource/sphere/container_summary.h"
#include "datasource/sphere/lens.h"
#include "datasource/sphere/partner_file.h"

namespace datasource {

enum class ProjectionKind : std::uint8_t {
  Flat = 0,             // an ordinary picture
  Equirectangular = 1,  // one frame of the whole sphere
  Cubemap = 2,          // a spherical-video cube map
  DualHemisphere = 3,   // two video tracks of a recognised 360 camera whose layout is not modelled
  GoproEac = 4,         // GoPro equi-angular cubemap spread over two video tracks
  Fisheye = 5,          // one lens; the first lens holds its calibration when one was accepted
  FisheyePair = 6,      // two calibrated lenses forming a sphere
};

// The kinds whose pictures map onto the whole viewing sphere: levelled, and never turned by a
// track header.
bool is_spherical(ProjectionKind kind);

// The kind's display name in logs, span descriptions and statistics ("flat", "gopro-eac", …).
std::string_view projection_word(ProjectionKind kind);

struct ProjectionInfo {
  std::optional<FisheyeLens> first_lens;   // of the first video track, or of this file
  std::optional<FisheyeLens> second_lens;  // of the second video track, or of the partner file
  std::optional<PartnerFile> partner;      // the other file of a dual-file recording
  std::optional<std::uint32_t> track_rotation;  // first video track's header turn: 0, 90, 180, 270
  ProjectionKind kind = ProjectionKind::Flat;

  bool operator==(const ProjectionInfo&) const = default;
};

struct ProjectionInput {
  ContainerSummary own;
  // The lens of the file's own partner key; set only with a readable partner, else 0.
  std::uint8_t own_lens_index = 0;
  std::optional<ContainerSummary> partner;
};

// The decision over the summaries; leaves `partner` empty.
ProjectionInfo decide_projection(const ProjectionInput& input);

// Reads the file (and the partner file of a dual-file recording) and decides. An unreadable
// file gives kind flat and nothing else.
ProjectionInfo probe_projection(const std::filesystem::path& path);

}  // namespace datasource
