/*
 * Finds the other file of a dual-file recording in the same folder. find_partner_file lists the
 * folder and narrows the entries with filter_partner_candidates by name, extension and, for keys
 * taken from names, the key in the name. It then opens each survivor with probe_partner_container
 * and keeps those whose key pairs with its own, that hold at most one video track and that share
 * its known frame size. Exactly one such file gives PartnerFound; zero or several give the other
 * outcomes.
 */
#include "datasource/sphere/partner_file.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"

namespace datasource {

namespace {

// The containers dual-file rigs write.
constexpr std::array<std::string_view, 6> kPartnerExtensions = {"insv", "insp", "mp4", "mov", "m4v", "360"};

}  // namespace

std::vector<std::filesystem::path> filter_partner_candidates(const std::vector<DirListingEntry>& entries,
                                                             const std::string& own_file_name,
                                                             const std::optional<std::string>& own_extension,
                                                             const PartnerKey& own_key) {
  std::vector<std::filesystem::path> candidates;
  for (const DirListingEntry& entry : entries) {
    if (entry.is_dir) continue;
    // The file's own name went through the same lossy UTF-8 conversion in find_partner_file, so
    // the comparison skips the file itself.
    if (base::utf8_lossy(entry.path.filename().string()) == own_file_name) continue;
    const auto extension = lowercase_extension(entry.path);
    // Entries without an extension are dropped; if the file itself has no extension, nothing can
    // match.
    if (!extension || extension != own_extension) continue;
    if (std::find(kPartnerExtensions.begin(), kPartnerExtensions.end(), *extension) == kPartnerExtensions.end())
      continue;
    // A key from metadata can only be compared once the candidate is opened.
    if (!own_key.from_metadata) {
      const auto key = partner_key_from_file_name(entry.path);
      if (!key || !key->pairs_with(own_key)) continue;
    }
    candidates.push_back(entry.path);
  }
  return candidates;
}

PartnerSearch find_partner_file(const std::filesystem::path& path, const CameraIdentity& identity) {
  // A file that holds two or more video tracks already carries both lenses, so no partner is
  // looked for.
  if (!identity.partner_key || identity.video_tracks > 1) return PartnerNotApplicable{};
  const PartnerKey& own_key = *identity.partner_key;
  const auto folder = path.parent_path();
  const auto file_name = path.filename();
  if (folder.empty() || file_name.empty()) return PartnerNotApplicable{};

  auto candidates = filter_partner_candidates(list_dir(folder), base::utf8_lossy(file_name.string()),
                                              lowercase_extension(path), own_key);
  std::sort(candidates.begin(), candidates.end());  // component by component
  // The cap counts candidates before any are opened: a folder with 33 or more gives none found and
  // probes nothing.
  if (candidates.size() > kMaxPartnerCandidates) return PartnerNoneFound{};

  std::vector<PartnerFile> matches;
  for (const auto& candidate : candidates) {
    const auto other = probe_partner_container(candidate);
    if (!other || !other->partner_key) continue;
    if (!other->partner_key->pairs_with(own_key)) continue;
    if (other->video_tracks > 1) continue;
    // Both frame sizes must be known and equal; a missing size on either side rejects the
    // candidate.
    if (!identity.frame || !other->frame || *identity.frame != *other->frame) continue;
    matches.push_back(PartnerFile{candidate, other->partner_key->lens_index, other->frame});
  }
  if (matches.empty()) return PartnerNoneFound{};
  if (matches.size() > 1) return PartnerAmbiguous{matches.size()};
  return PartnerFound{std::move(matches.front())};
}

}  // namespace datasource
