#include "tools/sample_race/camera_metadata.h"

#include <fstream>
#include <string_view>

#include "base/read_file.h"
#include "datasource/media/isobmff.h"
#include "datasource/sphere/spherical_metadata.h"

namespace tools {
namespace {

using datasource::Box;
using datasource::BoxWalker;
using datasource::Bytes;
using datasource::ByteView;
using datasource::FourCC;

void put_u32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void put(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
void put(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

Bytes box(std::string_view type, ByteView payload) {
  Bytes out;
  put_u32(out, static_cast<std::uint32_t>(payload.size() + 8));
  put(out, type);
  put(out, payload);
  return out;
}

// The movie's metadata as QuickTime writes it: a handler of type "mdta", the key names and one
// text item per key.
Bytes creation_date_meta(std::string_view date) {
  constexpr std::string_view kKey = "com.apple.quicktime.creationdate";
  Bytes hdlr(8, 0);  // version, flags, pre-defined
  put(hdlr, std::string_view("mdta"));
  hdlr.resize(hdlr.size() + 13, 0);  // reserved, and an empty name
  Bytes keys(4, 0);
  put_u32(keys, 1);
  put_u32(keys, static_cast<std::uint32_t>(8 + kKey.size()));
  put(keys, std::string_view("mdta"));
  put(keys, kKey);
  Bytes data;
  put_u32(data, 1);  // UTF-8 text
  put_u32(data, 0);  // no locale
  put(data, date);
  Bytes item;
  put_u32(item, static_cast<std::uint32_t>(8 + 8 + data.size()));
  put_u32(item, 1);  // the first key
  put(item, box("data", data));
  Bytes meta = box("hdlr", hdlr);
  put(meta, box("keys", keys));
  put(meta, box("ilst", item));
  return box("meta", meta);
}

// Spherical-video XML as 360 cameras and their stitching software write it.
Bytes equirectangular_uuid() {
  constexpr std::string_view kXml =
      "<?xml version=\"1.0\"?><rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
      "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
      "<GSpherical:Spherical>true</GSpherical:Spherical>"
      "<GSpherical:Stitched>true</GSpherical:Stitched>"
      "<GSpherical:StitchingSoftware>make-sample-race</GSpherical:StitchingSoftware>"
      "<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
      "</rdf:SphericalVideo>";
  Bytes payload(datasource::kSphericalV1Uuid.begin(), datasource::kSphericalV1Uuid.end());
  put(payload, kXml);
  return box("uuid", payload);
}

bool is_video_track(ByteView trak) {
  const auto media = datasource::track_media_box(trak);
  return media && media->handler_type == FourCC("vide");
}

}  // namespace

base::Status add_camera_metadata(const std::filesystem::path& path, const CameraMetadata& metadata) {
  auto file = base::read_file_bytes(path);
  if (!file.ok()) return std::move(file).take_error();
  const ByteView bytes(*file);
  // The movie box must be the file's last box, with a 32-bit size.
  std::optional<Box> last;
  BoxWalker top(bytes);
  while (auto next = top.next()) last = next;
  const bool moov_last = last && last->type == FourCC("moov") && last->payload.data() + last->payload.size() ==
                                                                     bytes.data() + bytes.size();
  const std::size_t moov_at = moov_last ? static_cast<std::size_t>(last->payload.data() - bytes.data()) - 8 : 0;
  if (!moov_last || datasource::read_u32(bytes, moov_at) != last->payload.size() + 8) {
    return base::make_error(path.string() + ": the movie box is not the file's last box");
  }

  Bytes moov;
  BoxWalker children(last->payload);
  while (auto child = children.next()) {
    Bytes payload(child->payload.begin(), child->payload.end());
    if (metadata.equirectangular && child->type == FourCC("trak") && is_video_track(child->payload)) {
      put(payload, equirectangular_uuid());
    }
    put(moov, box(child->type.text(), payload));
  }
  if (!metadata.creation_date.empty()) put(moov, creation_date_meta(metadata.creation_date));
  const Bytes rewritten = box("moov", moov);

  std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
  out.seekp(static_cast<std::streamoff>(moov_at));
  out.write(reinterpret_cast<const char*>(rewritten.data()), static_cast<std::streamsize>(rewritten.size()));
  out.close();
  if (!out) return base::make_error(path.string() + ": could not be written");
  return {};
}

}  // namespace tools
