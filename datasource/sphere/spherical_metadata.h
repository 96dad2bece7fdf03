#pragma once
// Per-track facts of a movie that the 360-degree projection decision reads: handler, frame
// size, track-header rotation, and the spherical-video metadata cameras write, both the
// XML form (a "uuid" box in the trak or the moov) and the box form inside the video sample
// entry ("sv3d" with "svhd" and "proj", and "st3d").
//
// Pure reads of bytes already in memory. Every walk steps through the direct children of one
// payload with `BoxWalker`: a malformed child ends that walk quietly and what was found before
// it stands. Nothing is logged and nothing fails.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datasource/media/bytes.h"

namespace datasource {

// The 16-byte type of the "uuid" box holding spherical-video XML:
// ffcc8263-f855-4a93-8814-587a02521fdd.
inline constexpr std::array<std::uint8_t, 16> kSphericalV1Uuid = {0xff, 0xcc, 0x82, 0x63, 0xf8, 0x55, 0x4a, 0x93,
                                                                  0x88, 0x14, 0x58, 0x7a, 0x02, 0x52, 0x1f, 0xdd};

// The XML keys the projection decision reads.
inline constexpr std::string_view kV1SphericalKey = "GSpherical:Spherical";
inline constexpr std::string_view kV1ProjectionTypeKey = "GSpherical:ProjectionType";
inline constexpr std::string_view kV1StitchingSoftwareKey = "GSpherical:StitchingSoftware";

struct TrackSphericalInfo {
  // First mdia's first hdlr: the name bytes from payload offset 24, NULs and white space trimmed.
  std::string handler_name;
  // The metadata source of the last sv3d's first svhd (printable ASCII only, trimmed).
  std::optional<std::string> svhd_source;
  // The XML of the trak's first "uuid" child that carries the spherical UUID.
  std::optional<std::string> v1_xml;
  bool rotation_recognised = false;
  std::uint32_t rotation = 0;  // 0, 90, 180 or 270 clockwise; meaningful only when recognised
  bool frame_known = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FourCC handler_type{"    "};  // four spaces when there is no hdlr
  bool sample_entry_present = false;
  FourCC sample_entry_type;  // of the first sample entry
  bool sv3d_present = false;
  // The first child of the sv3d's first "proj" that is not "prhd"; four spaces when none.
  FourCC projection_box_code{"    "};
  bool stereo_box_present = false;

  bool operator==(const TrackSphericalInfo&) const = default;
};

// One record per "trak" child of a moov payload, in file order.
std::vector<TrackSphericalInfo> collect_track_spherical_info(ByteView moov);

// The records whose handler type is "vide", in order.
std::vector<TrackSphericalInfo> collect_video_tracks(const std::vector<TrackSphericalInfo>& tracks);

// The facts of one trak payload.
TrackSphericalInfo read_spherical_v2(ByteView trak);

// The XML text of a "uuid" box payload that starts with the spherical UUID (the rest of the
// payload, invalid UTF-8 replaced); nothing for any other uuid box.
std::optional<std::string> spherical_v1_xml(ByteView uuid_payload);

// The XML of the moov's first "uuid" child carrying the spherical UUID.
std::optional<std::string> moov_spherical_v1_xml(ByteView moov);

// The value of `key` in spherical XML, trimmed: the element form <key>value</key> when the
// opening tag occurs, else the attribute form key="value".
std::optional<std::string> read_spherical_v1(std::string_view xml, std::string_view key);

}  // namespace datasource
