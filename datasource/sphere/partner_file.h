#pragma once
// The search of a file's folder for the other file of a dual-file 360 recording.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "datasource/media/dir_listing.h"
#include "datasource/sphere/container_summary.h"

namespace datasource {

struct PartnerFile {
  std::filesystem::path path;
  std::uint8_t lens_index = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> frame;  // width, height

  bool operator==(const PartnerFile&) const = default;
};

// The outcome of `find_partner_file`; callers use only `Found`.
struct PartnerNotApplicable {
  bool operator==(const PartnerNotApplicable&) const = default;
};
struct PartnerNoneFound {
  bool operator==(const PartnerNoneFound&) const = default;
};
struct PartnerAmbiguous {
  std::size_t matches = 0;
  bool operator==(const PartnerAmbiguous&) const = default;
};
struct PartnerFound {
  PartnerFile file;
  bool operator==(const PartnerFound&) const = default;
};
using PartnerSearch = std::variant<PartnerNotApplicable, PartnerNoneFound, PartnerAmbiguous, PartnerFound>;

// The most candidates probed; a folder with more gives none found.
inline constexpr std::size_t kMaxPartnerCandidates = 32;

// The folder entries that may be the partner: same lower-cased extension (one of the video
// extensions of dual-file rigs), another name, and (for keys taken from the name) a name key
// of the same recording and the other lens.
std::vector<std::filesystem::path> filter_partner_candidates(const std::vector<DirListingEntry>& entries,
                                                             const std::string& own_file_name,
                                                             const std::optional<std::string>& own_extension,
                                                             const PartnerKey& own_key);

PartnerSearch find_partner_file(const std::filesystem::path& path, const CameraIdentity& identity);

}  // namespace datasource
