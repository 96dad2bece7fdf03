/*
 * Gathers what the 360-degree geometry needs from one media file, then derives the camera identity
 * from that summary and the file name alone. read_container_summary takes the moov payload and
 * top-level box types first, and gives up when there is no moov. It then reads the file tail,
 * reads a camd payload only when such a box is listed, and records the extension.
 * probe_partner_container chains the two steps for a candidate file.
 */
#include "datasource/sphere/container_summary.h"

#include <algorithm>

#include "base/ascii_text.h"
#include "base/utf8.h"
#include "datasource/media/isobmff.h"
#include "datasource/sphere/garmin_virb.h"
#include "datasource/sphere/spherical_metadata.h"

namespace datasource {

std::optional<std::string> lowercase_extension(const std::filesystem::path& path) {
  const std::string extension = path.filename().extension().string();
  if (extension.empty()) return std::nullopt;
  // substr(1) drops the leading dot, so "a.MP4" gives "mp4"; the bytes are made valid UTF-8 before
  // ASCII lower-casing.
  return base::ascii_lower(base::utf8_lossy(std::string_view(extension).substr(1)));
}

std::optional<ContainerSummary> read_container_summary(const std::filesystem::path& path) {
  auto moov = read_moov(path);
  if (!moov) return std::nullopt;
  ContainerSummary summary;
  summary.moov = std::move(moov->moov);
  summary.box_types = std::move(moov->top_level_types);
  summary.tail = read_file_tail(path, kSummaryTailBytes);
  // The camd box is read only when the top-level list names one, so other files need no extra
  // read.
  if (std::find(summary.box_types.begin(), summary.box_types.end(), FourCC("camd")) != summary.box_types.end())
    summary.camd = read_top_level_box(path, "camd", kSummaryCamdBytes);
  summary.extension = lowercase_extension(path);
  return summary;
}

CameraIdentity camera_identity(const std::filesystem::path& path, const ContainerSummary& summary) {
  CameraIdentity identity;
  identity.partner_key = partner_key_from_file_name(path);
  // A key found in the file name wins; the Garmin VIRB metadata is only consulted when the name
  // yields none.
  if (!identity.partner_key) identity.partner_key = garmin_partner_key(detect_garmin_virb(summary.moov));
  const auto video = collect_video_tracks(collect_track_spherical_info(summary.moov));
  identity.video_tracks = static_cast<std::uint32_t>(video.size());
  // video_tracks counts every video track, but the frame comes only from the first, and only when
  // its size is known.
  if (!video.empty() && video.front().frame_known) identity.frame = std::pair{video.front().width, video.front().height};
  return identity;
}

std::optional<CameraIdentity> probe_partner_container(const std::filesystem::path& path) {
  auto summary = read_container_summary(path);
  if (!summary) return std::nullopt;
  return camera_identity(path, *summary);
}

}  // namespace datasource
