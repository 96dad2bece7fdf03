#pragma once
// What the 360-degree geometry reads of one media file's container: the moov payload, the
// top-level box types, the tail where an Insta360 trailer lives and a DJI "camd" payload; and
// the camera identity derived from it (partner key, video tracks, first video frame).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "datasource/media/bytes.h"
#include "datasource/sphere/partner_key.h"

namespace datasource {

// The bytes of a file's end that are kept, and the most of a camd payload that is read.
inline constexpr std::uint64_t kSummaryTailBytes = 65'536;
inline constexpr std::uint64_t kSummaryCamdBytes = 131'072;

struct ContainerSummary {
  Bytes moov;                       // payload of the first top-level "moov"
  std::vector<FourCC> box_types;    // every top-level box, in file order
  Bytes tail;                       // the last 64 KiB (the whole file when smaller)
  Bytes camd;                       // first 128 KiB of the first top-level "camd", when one exists
  std::optional<std::string> extension;  // lower-cased ASCII letters
};

struct CameraIdentity {
  std::optional<PartnerKey> partner_key;
  std::uint32_t video_tracks = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> frame;  // width, height of the first video track

  bool operator==(const CameraIdentity&) const = default;
};

// Nothing when the file cannot be opened or holds no moov box.
std::optional<ContainerSummary> read_container_summary(const std::filesystem::path& path);

// The key from the file name, else from the Garmin VIRB metadata; the video tracks and frame.
CameraIdentity camera_identity(const std::filesystem::path& path, const ContainerSummary& summary);

// `read_container_summary` then `camera_identity`, for a candidate partner file.
std::optional<CameraIdentity> probe_partner_container(const std::filesystem::path& path);

// The extension without its dot, ASCII letters lower-cased; nothing when there is none.
std::optional<std::string> lowercase_extension(const std::filesystem::path& path);

}  // namespace datasource
