/*
 * Decides how a video file's picture is projected and which calibrated lenses draw it.
 * decide_projection builds Facts once: the tracks, the video tracks, the frame sizes, the VIRB
 * info and the partner's first video frame. decide_kind then tries, in order, calibrated lens
 * records from an Insta360 trailer or a DJI camd box, then single-lens Garmin or GoPro files, then
 * XML spherical metadata, then box spherical metadata. As a last step it decides by track count,
 * camera maker and aspect ratio. probe_projection reads the container, looks for a partner file
 * and passes the partner's summary along, so the second lens and its frame can come from it.
 */
#include "datasource/sphere/projection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/ascii_text.h"
#include "base/unicode_space.h"
#include "datasource/media/dji_metadata.h"
#include "datasource/sphere/camera_vendor.h"
#include "datasource/sphere/garmin_virb.h"
#include "datasource/sphere/gopro_eac.h"
#include "datasource/sphere/insta360_trailer.h"
#include "datasource/sphere/insta_lens.h"
#include "datasource/sphere/spherical_metadata.h"

namespace datasource {
namespace {

// The stitcher whose spherical metadata some cameras write for footage that is not stitched.
constexpr std::string_view kAmbaStitcher = "AMBA Spherical Video";

// Surrounding Unicode white space is trimmed and letter case ignored before the comparison.
bool is_amba(std::string_view text) { return base::ascii_equal_ignore_case(base::trim_unicode_white_space(text), kAmbaStitcher); }

std::optional<CodedFrame> frame_of(const TrackSphericalInfo& track) {
  if (!track.frame_known) return std::nullopt;
  return CodedFrame{track.width, track.height};
}

// What the steps read of the file, worked out once.
struct Facts {
  // Holds a reference, so Facts must not outlive the ProjectionInput it was built from.
  const ProjectionInput& input;
  std::vector<TrackSphericalInfo> tracks;  // every trak, in file order
  std::vector<TrackSphericalInfo> video;   // the video tracks
  std::optional<CodedFrame> first_frame;
  std::optional<CodedFrame> second_frame;
  VirbInfo virb;

  explicit Facts(const ProjectionInput& in)
      : input(in), tracks(collect_track_spherical_info(in.own.moov)), video(collect_video_tracks(tracks)),
        virb(detect_garmin_virb(in.own.moov)) {
    if (!video.empty()) first_frame = frame_of(video.front());
    if (video.size() >= 2) {
      // With two video tracks in the file, the second lens is taken to share the first track's
      // frame and the partner is not consulted; a partner moov under 8 bytes cannot hold a box
      // header and is skipped.
      second_frame = first_frame;
    } else if (in.partner && in.partner->moov.size() >= 8) {
      const auto partner_video = collect_video_tracks(collect_track_spherical_info(in.partner->moov));
      if (!partner_video.empty()) second_frame = frame_of(partner_video.front());
    }
  }
  bool several_video_tracks() const { return video.size() >= 2; }
};

bool tail_holds_insta_magic(const Bytes& tail) {
  if (tail.size() < INSTA360_TRAILER_MAGIC.size()) return false;
  const std::string_view text(reinterpret_cast<const char*>(tail.data()), tail.size());
  return text.find(INSTA360_TRAILER_MAGIC) != std::string_view::npos;
}

CameraVendor recognise_vendor(const Facts& facts) {
  const ContainerSummary& own = facts.input.own;
  // The first of "inst" or "camd" in box order wins.
  for (const FourCC& type : own.box_types) {
    if (type == FourCC("inst")) return CameraVendor::Insta360;
    if (type == FourCC("camd")) return CameraVendor::Dji;
  }
  // The order of evidence is box types, trailer magic, VIRB model, each track's sample entry and
  // handler name, and last the extension.
  if (tail_holds_insta_magic(own.tail)) return CameraVendor::Insta360;
  if (facts.virb.model) return CameraVendor::Garmin;
  for (const TrackSphericalInfo& track : facts.tracks) {
    if (track.sample_entry_present) {
      const FourCC entry = track.sample_entry_type;
      if (entry == FourCC("djmd") || entry == FourCC("dbgi")) return CameraVendor::Dji;
      if (entry == FourCC("gpmd")) return CameraVendor::GoPro;
    }
    // Within each track, its sample entry is checked before its handler name, so an earlier track
    // decides before a later one is looked at.
    if (track.handler_name.find("GoPro") != std::string::npos) return CameraVendor::GoPro;
    if (track.handler_name.find("INS.") != std::string::npos) return CameraVendor::Insta360;
  }
  if (own.extension == "360") return CameraVendor::GoPro;
  if (own.extension == "insv" || own.extension == "insp") return CameraVendor::Insta360;
  return CameraVendor::Unknown;
}

// Whether a computed lens may be drawn, by the kind of record it came from.
bool accepted(const FisheyeLens& lens) {
  // Mei19 and KannalaBrandt5 need only land; Simple also needs an assumed, finite, positive
  // coverage; every other kind is refused.
  switch (lens.record_kind) {
    case LensRecordKind::Mei19:
    case LensRecordKind::KannalaBrandt5: return lens.lands;
    case LensRecordKind::Simple:
      return lens.lands && lens.coverage.source == CoverageSource::Assumed && std::isfinite(lens.coverage.angle) &&
             lens.coverage.angle > 0;
    default: return false;
  }
}

std::optional<FisheyeLens> accepted_lens(std::optional<FisheyeLens> lens) {
  if (lens && accepted(*lens)) return lens;
  return std::nullopt;
}

// The lenses a calibration source accepted.
struct LensSource {
  std::optional<FisheyeLens> first;
  std::optional<FisheyeLens> second;
};

bool usable(const InstaLensRecord& record) {
  const auto f = record.values_per_lens;
  // Needs entries for at least two lenses, lens_type 2 or more, and 6, 16 or 19 values per lens.
  return record.per_lens.size() >= 2 && record.lens_type >= 2 && (f == 6 || f == 16 || f == 19);
}

// The record a trailer offers: the first of 19 values per lens, else of 16, else of 6.
std::optional<InstaLensRecord> preferred_record(const Bytes& tail) {
  const auto trailer = parse_insta360_trailer(tail);
  if (!trailer) return std::nullopt;
  // The count is the outer loop, so a 19-value record later in the trailer beats an earlier
  // 16-value one.
  for (std::uint32_t f : {19u, 16u, 6u}) {
    for (const InstaLensRecord& record : trailer->lens_records) {
      if (record.values_per_lens == f && usable(record)) return record;
    }
  }
  return std::nullopt;
}

// The Insta360 trailer of the file, else of its partner; none without a usable record.
std::optional<LensSource> insta360_lenses(const Facts& facts) {
  auto record = preferred_record(facts.input.own.tail);
  // The partner's trailer is read only when the file's own trailer offers no usable record.
  if (!record && facts.input.partner) record = preferred_record(facts.input.partner->tail);
  if (!record) return std::nullopt;
  const std::size_t own = facts.input.own_lens_index;
  LensSource source;
  if (facts.first_frame) source.first = accepted_lens(check_calibration_record(*record, own, *facts.first_frame));
  if (source.first && facts.second_frame) {
    // The other lens's entry: with own index 1, the second lens comes from entry 0.
    source.second = accepted_lens(check_calibration_record(*record, 1 - own, *facts.second_frame));
  }
  return source;
}

// The DJI lens records of the file's camd box; none with fewer than two records.
std::optional<LensSource> dji_lenses(const Facts& facts) {
  const auto metadata = read_dji_metadata(ByteView(facts.input.own.camd));
  // Record 0 always gives the first lens and record 1 the second, whatever own_lens_index says.
  if (!metadata || metadata->lenses.size() < 2) return std::nullopt;
  LensSource source;
  if (facts.first_frame) source.first = accepted_lens(FisheyeLens::from_record(*metadata, 0, *facts.first_frame));
  if (source.first && facts.second_frame) {
    source.second = accepted_lens(FisheyeLens::from_record(*metadata, 1, *facts.second_frame));
  }
  return source;
}

// A file of one track from a Garmin VIRB lens: a fisheye the renderer has no model for.
bool virb_lens_file(const VirbInfo& virb) {
  // Needs a model, a non-empty calp whose first value lies in 90..360, and a lens side other than
  // Stitched.
  return virb.model && !virb.calp.empty() && virb.calp[0] >= 90 && virb.calp[0] <= 360 && virb.vrin &&
         virb.vrin->side != LensSide::Stitched;
}

bool gopro_is_eac(const std::optional<GpmfProjectionSettings>& settings) { return settings && settings->is_eac(); }

// A GoPro file of one lens whose second lens sits about half a turn around.
bool gopro_lens_file(const ContainerSummary& own) {
  const auto calibrations = read_geometry_calibrations(ByteView(own.moov));
  if (!calibrations || gopro_is_eac(read_gpmf_pmod(ByteView(own.moov)))) return false;
  // e.g. angy −175 gives |175 − 180| = 5, accepted; angy 165 gives 15, refused. EAC files never
  // count.
  return std::abs(std::abs(calibrations->angy) - 180) < 10;
}

ProjectionKind kind_of_v1_projection(const std::optional<std::string>& projection) {
  if (projection && base::ascii_equal_ignore_case(*projection, "cubemap")) return ProjectionKind::Cubemap;
  if (projection && base::ascii_equal_ignore_case(*projection, "mesh")) return ProjectionKind::Flat;
  return ProjectionKind::Equirectangular;
}

// Spherical metadata in XML form; none when there is none or its stitcher is set aside.
std::optional<ProjectionKind> spherical_v1(const Facts& facts) {
  std::optional<std::string> xml = moov_spherical_v1_xml(ByteView(facts.input.own.moov));
  // Metadata at moov level comes first, else the first track that carries XML.
  for (auto it = facts.tracks.begin(); !xml && it != facts.tracks.end(); ++it) xml = it->v1_xml;
  if (!xml) return std::nullopt;
  const auto spherical = read_spherical_v1(*xml, kV1SphericalKey);
  // XML that is present but not marked spherical gives Flat outright rather than letting later
  // steps decide.
  if (!spherical || !base::ascii_equal_ignore_case(*spherical, "true")) return ProjectionKind::Flat;
  const auto software = read_spherical_v1(*xml, kV1StitchingSoftwareKey);
  // An AMBA stitcher returns none, so box metadata and the fallbacks decide instead.
  if (software && is_amba(*software)) return std::nullopt;
  return kind_of_v1_projection(read_spherical_v1(*xml, kV1ProjectionTypeKey));
}

// Spherical metadata in box form; none when no video track has it or its source is set aside.
std::optional<ProjectionKind> spherical_v2(const Facts& facts) {
  // An AMBA source on any video track with sv3d vetoes box metadata entirely, before any
  // projection is read.
  for (const TrackSphericalInfo& track : facts.video) {
    if (track.sv3d_present && track.svhd_source && is_amba(*track.svhd_source)) return std::nullopt;
  }
  for (const TrackSphericalInfo& track : facts.video) {
    if (!track.sv3d_present) continue;
    if (track.projection_box_code == FourCC("cbmp")) return ProjectionKind::Cubemap;
    if (track.projection_box_code == FourCC("mshp")) return ProjectionKind::Flat;
    // The first video track with sv3d decides; any other projection code counts as
    // equirectangular.
    return ProjectionKind::Equirectangular;
  }
  return std::nullopt;
}

bool gopro_eac_layout(const Facts& facts) {
  const auto settings = read_gpmf_pmod(ByteView(facts.input.own.moov));
  if (!gopro_is_eac(settings) || !facts.first_frame) return false;
  const CodedFrame frame = *facts.first_frame;
  // Besides a valid EAC layout, the width must be at least three heights: 4032×1344 gives (4032 −
  // 4032)/4 = 0 and passes.
  return check_eac_layout(*settings, 0, frame.width, frame.height, std::nullopt) &&
         (static_cast<double>(frame.width) - 3.0 * frame.height) / 4 >= 0;
}

// By the number of video tracks, the camera maker and the frame shape.
ProjectionKind final_kind(const Facts& facts) {
  if (facts.several_video_tracks()) {
    const CameraVendor vendor = recognise_vendor(facts);
    if (vendor == CameraVendor::GoPro && gopro_eac_layout(facts)) return ProjectionKind::GoproEac;
    // Several video tracks from any recognised maker give DualHemisphere, unless GoPro EAC matched
    // first.
    if (vendor != CameraVendor::Unknown) return ProjectionKind::DualHemisphere;
  }
  if (facts.video.size() == 1 && facts.first_frame && facts.first_frame->height != 0) {
    const double ratio = static_cast<double>(facts.first_frame->width) / facts.first_frame->height;
    // e.g. 3840×1920 gives 2.0 and 3840×1921 gives about 1.99896, both within 0.01, so both count
    // as equirectangular.
    if (std::abs(ratio - 2) < 0.01) return ProjectionKind::Equirectangular;
  }
  return ProjectionKind::Flat;
}

ProjectionKind decide_kind(const Facts& facts, ProjectionInfo& info) {
  // A calibrated lens source decides, unless a file of several tracks got no lens from it.
  std::optional<LensSource> lenses = insta360_lenses(facts);
  if (!lenses) lenses = dji_lenses(facts);
  if (lenses && (lenses->first || !facts.several_video_tracks())) {
    info.first_lens = std::move(lenses->first);
    info.second_lens = std::move(lenses->second);
    // FisheyePair only when a second lens was accepted too.
    return info.second_lens ? ProjectionKind::FisheyePair : ProjectionKind::Fisheye;
  }
  // Single-lens fallbacks apply only to files of one video track.
  if (!facts.several_video_tracks()) {
    if (virb_lens_file(facts.virb)) return ProjectionKind::Fisheye;
    if (gopro_lens_file(facts.input.own)) return ProjectionKind::Fisheye;
  }
  // XML metadata wins over box metadata when both decide.
  if (auto kind = spherical_v1(facts)) return *kind;
  if (auto kind = spherical_v2(facts)) return *kind;
  return final_kind(facts);
}

}  // namespace

bool is_spherical(ProjectionKind kind) {
  return kind == ProjectionKind::Equirectangular || kind == ProjectionKind::GoproEac ||
         kind == ProjectionKind::Fisheye || kind == ProjectionKind::FisheyePair;
}

std::string_view projection_word(ProjectionKind kind) {
  switch (kind) {
    case ProjectionKind::Flat: return "flat";
    case ProjectionKind::Equirectangular: return "equirectangular";
    case ProjectionKind::Cubemap: return "cubemap";
    case ProjectionKind::DualHemisphere: return "dual-hemisphere";
    case ProjectionKind::GoproEac: return "gopro-eac";
    case ProjectionKind::Fisheye: return "fisheye";
    case ProjectionKind::FisheyePair: return "fisheye-pair";
  }
  // Reached only for values outside the named enumerators.
  return "flat";
}

ProjectionInfo decide_projection(const ProjectionInput& input) {
  const Facts facts(input);
  ProjectionInfo info;
  // The rotation is taken from the first video track when recognised, whatever kind is decided.
  if (!facts.video.empty() && facts.video.front().rotation_recognised) {
    info.track_rotation = facts.video.front().rotation;
  }
  info.kind = decide_kind(facts, info);
  return info;
}

ProjectionInfo probe_projection(const std::filesystem::path& path) {
  auto own = read_container_summary(path);
  // An unreadable container gives a default ProjectionInfo.
  if (!own) return {};
  const CameraIdentity identity = camera_identity(path, *own);
  ProjectionInput input{std::move(*own), 0, std::nullopt};
  std::optional<PartnerFile> partner;
  const PartnerSearch search = find_partner_file(path, identity);
  // Only a unique match is used; ambiguous or missing partners leave the file treated alone.
  if (const auto* found = std::get_if<PartnerFound>(&search)) partner = found->file;
  if (partner) {
    // If the partner's summary cannot be read, the partner is still reported in info, but
    // decisions use no partner and own lens index 0.
    if (auto summary = read_container_summary(partner->path)) {
      input.partner = std::move(*summary);
      input.own_lens_index = identity.partner_key ? identity.partner_key->lens_index : 0;
    }
  }
  ProjectionInfo info = decide_projection(input);
  info.partner = std::move(partner);
  return info;
}

}  // namespace datasource
