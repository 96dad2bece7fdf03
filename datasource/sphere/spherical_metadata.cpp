/*
 * Reads, from movie box bytes already in memory, the per-track facts the projection decision uses.
 * Each trak yields one TrackSphericalInfo built from its tkhd matrix, any spherical-XML uuid
 * child, its mdia hdlr and the sample entries of its stsd. Within a trak the hdlr must be read
 * before the stsd, because visual sample entries are inspected only once the handler type is
 * "vide". Spherical XML is a uuid box whose payload begins with kSphericalV1Uuid, and
 * read_spherical_v1 pulls single values out of that text by plain substring search, not by parsing
 * XML.
 */
#include "datasource/sphere/spherical_metadata.h"

#include <algorithm>

#include <fmt/format.h>

#include "base/unicode_space.h"
#include "datasource/media/isobmff.h"
#include "datasource/media/text.h"

namespace datasource {

namespace {

constexpr std::int32_t kOne = 0x10000;  // 1.0 in 16.16 fixed point

// The rotation a tkhd matrix states, when its 2 × 2 part is one of the four pure turns.
void read_rotation(ByteView tkhd, TrackSphericalInfo& info) {
  // Byte 0 is the full-box version; only versions 0 and 1 have a known layout, so any other
  // version leaves the rotation unrecognised.
  if (tkhd.empty() || tkhd[0] > 1) return;
  // The matrix follows the times, track ID, duration and reserved fields, which are 4 bytes each
  // in version 0 and partly 8 bytes in version 1. That puts it at 40 or 52.
  const std::size_t at = tkhd[0] == 0 ? 40 : 52;
  // The matrix is a, b, u, c, d, …; a, b, c and d end 20 bytes in, so this check keeps every
  // read_u32 dereference below in range.
  if (tkhd.size() < at + 20) return;
  // The cast to signed lets the -1.0 entries (0xFFFF0000) compare equal to -kOne.
  auto fixed = [&](std::size_t offset) { return static_cast<std::int32_t>(*read_u32(tkhd, at + offset)); };
  const std::int32_t a = fixed(0), b = fixed(4), c = fixed(12), d = fixed(16);
  struct Turn {
    std::int32_t a, b, c, d;
    std::uint32_t degrees;
  };
  // Only these four exact matrices count. A scaled, mirrored or skewed matrix matches none, so
  // rotation_recognised stays false and rotation stays 0. For example, a = 0, b = 1.0, c = -1.0, d
  // = 0 gives 90.
  static constexpr Turn kTurns[] = {
      {kOne, 0, 0, kOne, 0}, {0, kOne, -kOne, 0, 90}, {-kOne, 0, 0, -kOne, 180}, {0, -kOne, kOne, 0, 270}};
  for (const Turn& t : kTurns) {
    if (a == t.a && b == t.b && c == t.c && d == t.d) {
      info.rotation_recognised = true;
      info.rotation = t.degrees;
      return;
    }
  }
}

void read_handler(ByteView hdlr, TrackSphericalInfo& info) {
  // The hdlr full box has 4 bytes of version and flags and 4 of pre_defined, so the handler type
  // sits at offset 8. The name starts after 12 reserved bytes, at 24, and needs at least one byte.
  if (hdlr.size() >= 12) info.handler_type = FourCC::at(hdlr.data() + 8);
  if (hdlr.size() >= 25) info.handler_name = trim_nuls_and_space(utf8_lossy(hdlr.subspan(24)));
}

// The svhd metadata source: printable ASCII only, trimmed.
std::optional<std::string> svhd_source(ByteView sv3d) {
  auto svhd = find_box(sv3d, "svhd");
  // The first 4 bytes of svhd are version and flags; the source text follows them.
  if (!svhd || svhd->size() < 4) return std::nullopt;
  const std::string text = utf8_lossy(svhd->subspan(4));
  std::string printable;
  // Filtering keeps bytes 32–126 only. Every byte of a multi-byte character, including any
  // replacement character from utf8_lossy, is 128 or above and is dropped, as is a trailing NUL.
  std::copy_if(text.begin(), text.end(), std::back_inserter(printable), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c >= 32 && c <= 126;
  });
  return std::string(base::trim_unicode_white_space(printable));
}

FourCC projection_box_code(ByteView sv3d) {
  auto proj = find_box(sv3d, "proj");
  if (!proj) return FourCC("    ");
  BoxWalker walker(*proj);
  while (auto child = walker.next())
    if (child->type != FourCC("prhd")) return child->type;
  return FourCC("    ");
}

void read_visual_entry(ByteView entry, TrackSphericalInfo& info) {
  // Width and height sit at offsets 24 and 26 of a visual sample entry. The caller has checked the
  // payload is at least 78 bytes, so both reads are in range.
  const std::uint16_t width = *read_u16(entry, 24), height = *read_u16(entry, 26);
  // The first entry with a non-zero size wins; later entries never overwrite it.
  if (!info.frame_known && width != 0 && height != 0) {
    info.frame_known = true;
    info.width = width;
    info.height = height;
  }
  // The fixed visual fields end at 78; the boxes after them are the entry's extensions.
  BoxWalker children(entry.subspan(78));
  while (auto child = children.next()) {
    if (child->type == FourCC("sv3d")) {
      // A later sv3d replaces what an earlier one stated.
      info.sv3d_present = true;
      info.svhd_source = svhd_source(child->payload);
      info.projection_box_code = projection_box_code(child->payload);
    } else if (child->type == FourCC("st3d")) {
      info.stereo_box_present = true;
    }
  }
}

void read_sample_entries(ByteView stsd, TrackSphericalInfo& info) {
  // stsd carries 4 bytes of version and flags and a 4-byte entry count. The count is not
  // consulted: the walk runs until the entries end.
  BoxWalker entries(tail_from(stsd, 8));
  while (auto entry = entries.next()) {
    if (!info.sample_entry_present) {
      info.sample_entry_present = true;
      info.sample_entry_type = entry->type;
    }
    // This depends on handler_type already being set, which is why read_spherical_v2 reads the
    // hdlr before the stsd.
    if (info.handler_type == FourCC("vide") && entry->payload.size() >= 78) read_visual_entry(entry->payload, info);
  }
}

}  // namespace

std::optional<std::string> spherical_v1_xml(ByteView uuid_payload) {
  // A payload shorter than the UUID, or one with a different UUID, gives nothing; otherwise
  // everything after the 16 bytes is the XML.
  if (uuid_payload.size() < kSphericalV1Uuid.size() ||
      !std::equal(kSphericalV1Uuid.begin(), kSphericalV1Uuid.end(), uuid_payload.begin()))
    return std::nullopt;
  return utf8_lossy(uuid_payload.subspan(kSphericalV1Uuid.size()));
}

namespace {

std::optional<std::string> first_v1_xml(ByteView parent) {
  BoxWalker walker(parent);
  while (auto box = walker.next()) {
    if (box->type != FourCC("uuid")) continue;
    // Other uuid boxes are skipped, and only direct children of `parent` are looked at, not nested
    // boxes.
    if (auto xml = spherical_v1_xml(box->payload)) return xml;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> moov_spherical_v1_xml(ByteView moov) { return first_v1_xml(moov); }

TrackSphericalInfo read_spherical_v2(ByteView trak) {
  TrackSphericalInfo info;
  if (auto tkhd = find_box(trak, "tkhd")) read_rotation(*tkhd, info);
  info.v1_xml = first_v1_xml(trak);
  auto mdia = find_box(trak, "mdia");
  // Without an mdia the handler type stays four spaces, so collect_video_tracks leaves this track
  // out.
  if (!mdia) return info;
  if (auto hdlr = find_box(*mdia, "hdlr")) read_handler(*hdlr, info);
  if (auto stsd = descend_box_path(*mdia, {"minf", "stbl", "stsd"})) read_sample_entries(*stsd, info);
  return info;
}

std::vector<TrackSphericalInfo> collect_track_spherical_info(ByteView moov) {
  std::vector<TrackSphericalInfo> tracks;
  BoxWalker walker(moov);
  while (auto box = walker.next())
    if (box->type == FourCC("trak")) tracks.push_back(read_spherical_v2(box->payload));
  return tracks;
}

std::vector<TrackSphericalInfo> collect_video_tracks(const std::vector<TrackSphericalInfo>& tracks) {
  std::vector<TrackSphericalInfo> video;
  std::copy_if(tracks.begin(), tracks.end(), std::back_inserter(video),
               [](const TrackSphericalInfo& t) { return t.handler_type == FourCC("vide"); });
  return video;
}

std::optional<std::string> read_spherical_v1(std::string_view xml, std::string_view key) {
  // The element form is tried first. Once "<key>" occurs, a missing closing tag gives nothing, and
  // the attribute form is not tried.
  const std::string open = fmt::format("<{}>", key);
  if (const auto start = xml.find(open); start != std::string_view::npos) {
    const std::size_t value_start = start + open.size();
    const std::string close = fmt::format("</{}>", key);
    const auto end = xml.find(close, value_start);
    if (end == std::string_view::npos) return std::nullopt;
    return std::string(base::trim_unicode_white_space(xml.substr(value_start, end - value_start)));
  }
  // In the attribute form, the value runs from after `key="` to the next quote. For example,
  // `GSpherical:ProjectionType="equirectangular"` gives "equirectangular".
  const std::string attribute = fmt::format("{}=\"", key);
  const auto start = xml.find(attribute);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t value_start = start + attribute.size();
  const auto end = xml.find('"', value_start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(base::trim_unicode_white_space(xml.substr(value_start, end - value_start)));
}

}  // namespace datasource
