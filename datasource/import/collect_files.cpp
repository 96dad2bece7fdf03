/*
 * Gathers the files of an import from the paths the user chose. Chosen paths are first
 * deduplicated by stored-path identity and split into files and folders. A single Walk then visits
 * them in order, expanding folders depth-first. It shares one entry budget, one file budget and
 * one cancellation check across all chosen paths, and stops at the first limit reached. The result
 * lists the unique files sorted by identity, the limits reached, the directly selected files and
 * the folder count, even when the walk stopped early.
 */
#include "datasource/import/collect_files.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/utf8.h"
#include "datasource/document/stored_path.h"

namespace datasource {
namespace {

struct ChosenPath {
  std::filesystem::path path;
  bool is_folder = false;
};

// One walk's running state: what was found, how many entries were examined, which limits
// were reached, and whether it must stop.
class Walk {
 public:
  Walk(const FileSystem& files, ImportLimits limits, const CancelCheck& cancelled)
      : files_(files), limits_(limits), cancelled_(cancelled) {}

  void chosen_file(const std::filesystem::path& path) {
    // A directly chosen file spends one entry of the budget and is deduplicated against files
    // found in folders.
    if (stop_if_cancelled() || !count_entry()) return;
    add_file(path);
  }

  void chosen_folder(const std::filesystem::path& root) {
    // A stack of (folder, depth) pairs gives a depth-first walk, with the chosen folder at depth
    // 0.
    std::vector<std::pair<std::filesystem::path, std::size_t>> stack{{root, 0}};
    while (!stopped_ && !stack.empty()) {
      auto [folder, depth] = std::move(stack.back());
      stack.pop_back();
      if (stop_if_cancelled()) return;
      const auto listing = files_.open_dir_listing(folder);
      while (auto entry = listing->next()) {
        // Every listed entry spends the budget, including hidden names and subfolders.
        if (stop_if_cancelled() || !count_entry()) return;
        const std::string name = base::utf8_lossy(entry->path.filename().native());
        // Hidden entries are neither collected nor descended into.
        if (name.starts_with('.')) continue;
        if (entry->is_dir) {
          // With max_depth 2, folders at depths 1 and 2 are listed, and their subfolders only
          // record the FolderDepth limit.
          if (depth < limits_.max_depth) {
            stack.emplace_back(std::move(entry->path), depth + 1);
          } else {
            reach(ScanLimit::FolderDepth);
          }
          continue;
        }
        // A false return means the file limit was hit, which stops the walk.
        if (!add_file(entry->path)) return;
      }
    }
  }

  bool stopped() { return stopped_ || stop_if_cancelled(); }

  // Rvalue-qualified because it moves the collected state out. Sorting by identity key makes the
  // order independent of listing and stack order.
  CollectedFiles finish(std::vector<std::filesystem::path> selected, std::size_t folder_count) && {
    std::vector<std::pair<std::string, std::filesystem::path>> keyed;
    keyed.reserve(files_found_.size());
    for (auto& path : files_found_) keyed.emplace_back(stored_path_identity(path.native()), std::move(path));
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    CollectedFiles out;
    for (auto& [key, path] : keyed) out.files.push_back(std::move(path));
    // `reach` already keeps limits unique; sorting fixes their order.
    std::sort(limits_reached_.begin(), limits_reached_.end());
    out.limits = std::move(limits_reached_);
    out.selected_files = std::move(selected);
    out.folder_count = folder_count;
    return out;
  }

 private:
  bool stop_if_cancelled() {
    // Cancellation is sticky once seen, and an empty check never cancels.
    if (!stopped_ && cancelled_ && cancelled_()) stopped_ = true;
    return stopped_;
  }

  // Counts one examined entry; false (and the walk stops) when the budget was spent already.
  bool count_entry() {
    // With max_entries N, N entries are examined and the next one records EntryCount and stops.
    if (entries_ >= limits_.max_entries) {
      reach(ScanLimit::EntryCount);
      stopped_ = true;
      return false;
    }
    ++entries_;
    return true;
  }

  // Collects a file unless it was found before; false (and the walk stops) when the file
  // limit was reached already.
  bool add_file(const std::filesystem::path& path) {
    std::string key = stored_path_identity(path.native());
    // A duplicate returns true without touching the file budget.
    if (found_.contains(key)) return true;
    // Exactly max_files files does not record FileCount; only a further new file does.
    if (files_found_.size() >= limits_.max_files) {
      reach(ScanLimit::FileCount);
      stopped_ = true;
      return false;
    }
    found_.insert(std::move(key));
    files_found_.push_back(path);
    return true;
  }

  void reach(ScanLimit limit) {
    if (std::find(limits_reached_.begin(), limits_reached_.end(), limit) == limits_reached_.end()) {
      limits_reached_.push_back(limit);
    }
  }

  const FileSystem& files_;
  ImportLimits limits_;
  const CancelCheck& cancelled_;
  std::unordered_set<std::string> found_;
  std::vector<std::filesystem::path> files_found_;
  std::vector<ScanLimit> limits_reached_;
  std::size_t entries_ = 0;
  bool stopped_ = false;
};

}  // namespace

CollectedFiles walk_import_paths(const std::vector<std::filesystem::path>& chosen, const FileSystem& files,
                                 ImportLimits limits, const CancelCheck& cancelled) {
  Walk walk(files, limits, cancelled);
  std::vector<ChosenPath> kept;
  std::vector<std::filesystem::path> selected;
  std::size_t folder_count = 0;
  std::unordered_set<std::string> seen;
  // The first pass only classifies, so `selected` and `folder_count` describe every distinct
  // chosen path before any walking.
  for (const std::filesystem::path& path : chosen) {
    // Nothing has been counted yet at this point, so only cancellation can stop the walk here.
    if (walk.stopped()) return std::move(walk).finish(std::move(selected), folder_count);
    if (!seen.insert(stored_path_identity(path.native())).second) continue;
    const bool is_folder = files.is_dir(path);
    if (is_folder) {
      ++folder_count;
    } else {
      selected.push_back(path);
    }
    kept.push_back({path, is_folder});
  }
  // Chosen paths are walked in the order given, first occurrence only.
  for (const ChosenPath& path : kept) {
    if (walk.stopped()) break;
    if (path.is_folder) {
      walk.chosen_folder(path.path);
    } else {
      walk.chosen_file(path.path);
    }
  }
  return std::move(walk).finish(std::move(selected), folder_count);
}

CollectedFiles collect_media_files(const std::vector<std::filesystem::path>& chosen, const CancelCheck& cancelled) {
  // Uses the local file system with the standard import limits.
  return walk_import_paths(chosen, local_file_system(), kImportLimits, cancelled);
}

}  // namespace datasource
