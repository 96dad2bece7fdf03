/*
 * Searches the recorded search roots for media files that the remaps still leave missing, and
 * records the matches as file remaps. search_missing_media first drops the files already answered.
 * A CandidateWalk then walks each root depth-first under one shared entry budget and deadline,
 * indexing media files by lower-cased name. Each missing file's name finds its candidates:
 * pick_relink_candidate narrows them by shared trailing path components, size and depth, and
 * trusted compares durations before add_file_remap stores the answer. When the budget or the time
 * runs out, no further roots are walked and matching uses what was found so far.
 */
#include "datasource/relink/relink_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "base/ascii_text.h"
#include "base/log.h"
#include "base/unicode_case.h"
#include "base/utf8.h"
#include "datasource/document/stored_path.h"
#include "datasource/media/mediaprobe.h"
#include "datasource/relink/resolve_asset_file.h"

namespace datasource {
namespace {

// Extensions are compared after lower-casing, so every entry here is lower case.
constexpr std::array<std::string_view, 19> kMediaExtensions = {
    "mp4", "mov", "m4v", "avi", "mkv", "mts", "m2ts", "mpg", "mpeg", "webm",
    "3gp", "wav", "m4a", "mp3", "aac", "aif", "aiff", "caf", "flac"};

// Folders of the system that hold no media and never end (or block) a walk.
constexpr std::array<std::string_view, 3> kSystemFolders = {"/proc", "/sys", "/dev"};

// Key of the candidate table: the file name, lossily decoded and Unicode lower-cased, so names
// that differ only in case share one list.
std::string lowered_name(const std::filesystem::path& path) {
  return base::unicode_lower(base::utf8_lossy(path.filename().native()));
}

// True for a folder that is one of these or lies under one, as judged by stored_path_starts_with.
bool is_system_folder(const std::filesystem::path& folder) {
  return std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                     [&](std::string_view system) { return stored_path_starts_with(folder.native(), system); });
}

// A failed probe gives no duration, which trusted treats as unknown rather than as a mismatch.
std::optional<double> probed_duration(const std::filesystem::path& path) {
  auto probe = probe_media_file(path);
  if (!probe) return std::nullopt;
  return probe->duration_seconds;
}

using CandidateTable = std::unordered_map<std::string, std::vector<RelinkCandidate>>;

// One walk over every root, within the shared budget and the time box.
class CandidateWalk {
 public:
  // The deadline is fixed here, so the time box covers all roots together, not each root in turn.
  explicit CandidateWalk(const RelinkSearchServices& services)
      : services_(services),
        files_(*services.files),
        budget_(services.limits.entry_budget),
        deadline_(services.now() + services.limits.time_limit) {}

  // False once the budget or the time is spent: no later root is walked.
  bool walk_root(const std::filesystem::path& root) {
    // A root whose device cannot be read is skipped, but later roots are still walked.
    const std::optional<std::uint64_t> device = files_.device_of(root);
    if (!device || is_system_folder(root)) return true;
    // Depth-first with an explicit stack; each folder carries its depth below the root, and the
    // root is depth 0.
    std::vector<std::pair<std::filesystem::path, std::size_t>> stack{{root, 0}};
    while (!stack.empty()) {
      auto [folder, depth] = std::move(stack.back());
      stack.pop_back();
      // Checked before each listing and before each entry; every entry listed, folder or file,
      // costs one unit of budget.
      if (budget_ == 0 || out_of_time()) return false;
      const auto listing = files_.open_dir_listing(folder);
      while (auto entry = listing->next()) {
        if (budget_ == 0 || out_of_time()) return false;
        --budget_;
        if (entry->is_dir) {
          // Folders at max_depth, skipped names, system folders and folders on another device are
          // not entered, so a walk stays on the root's device.
          if (depth < services_.limits.max_depth && enterable(entry->path, *device)) {
            stack.emplace_back(std::move(entry->path), depth + 1);
          }
          continue;
        }
        consider_file(std::move(*entry));
      }
    }
    return true;
  }

  CandidateTable take() && { return std::move(table_); }

 private:
  bool out_of_time() {
    // timed_out_ latches, so the message is logged once and later checks skip the clock.
    if (!timed_out_ && services_.now() >= deadline_) {
      timed_out_ = true;
      base::log("tavio", "relink search stopped after {} s; matching the files found so far",
                std::chrono::duration_cast<std::chrono::seconds>(services_.limits.time_limit).count());
    }
    return timed_out_;
  }

  bool enterable(const std::filesystem::path& folder, std::uint64_t root_device) const {
    if (is_skipped_search_dir(base::utf8_lossy(folder.filename().native()))) return false;
    if (is_system_folder(folder)) return false;
    return files_.device_of(folder) == root_device;
  }

  void consider_file(DirListingEntry entry) {
    // A path that is not UTF-8 could never be stored as an answer.
    if (!has_media_extension(entry.path) || !base::is_valid_utf8(entry.path.native())) return;
    // Only files with a regular-file size count; the size later tells apart files that share a
    // name.
    const std::optional<std::uint64_t> size = files_.regular_file_size(entry.path);
    if (!size) return;
    std::vector<RelinkCandidate>& list = table_[lowered_name(entry.path)];
    // A path already listed under this name, by stored-path equality, is not added a second time.
    const bool known = std::any_of(list.begin(), list.end(), [&](const RelinkCandidate& c) {
      return stored_paths_equal(c.path.native(), entry.path.native());
    });
    if (!known) list.push_back({std::move(entry.path), *size});
  }

  const RelinkSearchServices& services_;
  const FileSystem& files_;
  std::size_t budget_;
  std::chrono::steady_clock::time_point deadline_;
  bool timed_out_ = false;
  CandidateTable table_;
};

// A found file that shares only its name with the expected one may be another recording of
// the same name (cameras reuse names on every card): when both lengths are known and differ,
// it is not the file. Without both lengths there is nothing to tell them apart by, and the
// name decides.
bool trusted(const MissingMedia& missing, const std::filesystem::path& chosen, const RelinkSearchServices& services) {
  // When the parent folder's name matches as well as the file name, the location is trusted
  // without a duration check.
  if (shared_trailing_components(missing.path, chosen.native()) > 1) return true;
  if (!missing.duration_seconds) return true;
  // A probe supplied by the services replaces probing the file. Expected 12.0 s and found 12.3 s
  // passes only when 0.3 is within kDurationTolerance.
  const auto probe = services.probe_duration ? services.probe_duration : probed_duration;
  const std::optional<double> found = probe(chosen);
  return !found || std::abs(*found - *missing.duration_seconds) <= kDurationTolerance;
}

}  // namespace

bool has_media_extension(const std::filesystem::path& path) {
  // Called for every file a relink search walks past: look at the bytes after the last dot
  // and pay for decoding and case folding only when they are not plain ASCII.
  const std::string& native = path.native();
  // Only '/' separates components here, and the name is everything after the last slash.
  const auto slash = native.rfind('/');
  const std::string_view name = std::string_view(native).substr(slash == std::string::npos ? 0 : slash + 1);
  const auto dot = name.rfind('.');
  // A name with its only dot at the start, such as ".mp4", has no extension.
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view raw = name.substr(dot + 1);
  const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  const std::string ext = ascii ? base::ascii_lower(raw) : base::unicode_lower(base::utf8_lossy(raw));
  return std::find(kMediaExtensions.begin(), kMediaExtensions.end(), ext) != kMediaExtensions.end();
}

bool is_skipped_search_dir(std::string_view name) {
  // Hidden folders, whose names start with a dot, are never entered.
  if (name.starts_with('.')) return true;
  const std::string ascii = base::ascii_lower(name);
  // These three names are compared after ASCII lower-casing; the bundle suffixes below use Unicode
  // lower case.
  if (ascii == "library" || ascii == "node_modules" || ascii == "$recycle.bin") return true;
  const std::string lower = base::unicode_lower(name);
  for (std::string_view suffix : {".app", ".photoslibrary", ".bundle", ".framework"}) {
    if (lower.ends_with(suffix)) return true;
  }
  return false;
}

std::size_t shared_trailing_components(std::string_view a, std::string_view b) {
  const std::vector<std::string> left = stored_path_components(a);
  const std::vector<std::string> right = stored_path_components(b);
  std::size_t shared = 0;
  // Components are compared from the end, ignoring case: "/a/Clips/C001.MP4" and
  // "/b/clips/c001.mp4" share 2.
  while (shared < left.size() && shared < right.size() &&
         base::unicode_lower(left[left.size() - 1 - shared]) == base::unicode_lower(right[right.size() - 1 - shared])) {
    ++shared;
  }
  return shared;
}

std::optional<std::filesystem::path> pick_relink_candidate(std::string_view missing,
                                                           const std::vector<RelinkCandidate>& candidates) {
  if (candidates.empty()) return std::nullopt;
  // A single candidate is returned as it is, with no size check.
  if (candidates.size() == 1) return candidates.front().path;
  std::vector<std::size_t> scores;
  for (const RelinkCandidate& c : candidates) scores.push_back(shared_trailing_components(missing, c.path.native()));
  // Only the candidates with the highest score stay in the running.
  const std::size_t best = *std::max_element(scores.begin(), scores.end());
  std::vector<const RelinkCandidate*> kept;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (scores[i] == best) kept.push_back(&candidates[i]);
  }
  if (kept.size() == 1) return kept.front()->path;
  // Same-named files of different sizes may be different recordings: better none than wrong.
  const std::uint64_t size = kept.front()->size;
  if (std::any_of(kept.begin(), kept.end(), [&](const RelinkCandidate* c) { return c->size != size; })) {
    return std::nullopt;
  }
  // Among equal sizes the shallowest path wins, then the least by stored_path_less, so the choice
  // does not depend on the walk order.
  const auto depth = [](const RelinkCandidate* c) { return stored_path_components(c->path.native()).size(); };
  const RelinkCandidate* winner = *std::min_element(kept.begin(), kept.end(), [&](const auto* x, const auto* y) {
    const std::size_t dx = depth(x), dy = depth(y);
    if (dx != dy) return dx < dy;
    return stored_path_less(x->path.native(), y->path.native());
  });
  return winner->path;
}

std::size_t search_missing_media(RelinkMap& relinks, const std::vector<MissingMedia>& missing,
                                 const RelinkSearchServices& services) {
  // Without roots there is nothing to walk, and no remap is recorded.
  if (relinks.search_roots.empty()) return 0;
  std::vector<const MissingMedia*> still_missing;
  for (const MissingMedia& m : missing) {
    // Files that existing remaps already answer are not searched for.
    if (is_unresolved_by_relinks(relinks, m.path, *services.files)) still_missing.push_back(&m);
  }
  if (still_missing.empty()) return 0;

  CandidateWalk walk(services);
  for (const std::string& root : relinks.search_roots) {
    // A false return means the budget or the time is spent, so the remaining roots are not walked.
    if (!walk.walk_root(root)) break;
  }
  const CandidateTable table = std::move(walk).take();

  std::vector<std::pair<std::string, std::filesystem::path>> hits;
  for (const MissingMedia* m : still_missing) {
    const std::optional<std::string> name = stored_file_name(m->path);
    if (!name) continue;
    // Lower-cased the same way as the table keys, so the name matches in any case.
    const auto found = table.find(base::unicode_lower(*name));
    if (found == table.end()) continue;
    std::optional<std::filesystem::path> chosen = pick_relink_candidate(m->path, found->second);
    if (chosen && trusted(*m, *chosen, services)) hits.emplace_back(m->path, std::move(*chosen));
  }
  std::size_t recorded = 0;
  for (auto& [from, to] : hits) {
    // Only accepted remaps are counted; chosen paths are valid UTF-8, because consider_file
    // required it.
    if (relinks.add_file_remap(from, to.native())) ++recorded;
  }
  return recorded;
}

}  // namespace datasource
