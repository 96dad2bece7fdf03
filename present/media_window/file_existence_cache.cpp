/*
 * Keeps the disk's existence answers in a list ordered by last check, with a hash index by native
 * path. exists fills it, refresh rechecks from the front and moves each rechecked answer to the
 * back, and forget_unasked prunes by the asked flag.
 */
#include "present/media_window/file_existence_cache.h"

namespace present {

FileExistenceCache::FileExistenceCache(const datasource::FileSystem& disk) : disk_(&disk) {}

bool FileExistenceCache::refresh(Instant now) {
  now_ = now;
  bool changed = false;
  std::size_t budget = kRechecksPerPass;
  while (!answers_.empty()) {
    const auto oldest = answers_.begin();
    const auto age = now - oldest->checked;
    // Stops at the first answer younger than a second; once the 64 rechecks are spent, goes on
    // only past three seconds. With 100 answers all 2 s old, 64 are rechecked and 36 wait.
    if (age < kTrustedFor || (budget == 0 && age <= kLongestKept)) break;
    if (budget > 0) --budget;
    const bool exists = disk_->exists(oldest->path);
    changed = changed || exists != oldest->exists;
    oldest->exists = exists;
    oldest->checked = now;
    // Moving it to the back keeps the list ordered by check time, so the front is always the
    // oldest.
    answers_.splice(answers_.end(), answers_, oldest);
  }
  return changed;
}

void FileExistenceCache::forget_unasked() {
  for (auto answer = answers_.begin(); answer != answers_.end();) {
    if (answer->asked) {
      // Cleared so the next call forgets it unless it is asked for again first.
      answer->asked = false;
      ++answer;
    } else {
      index_.erase(answer->path);
      answer = answers_.erase(answer);
    }
  }
}

void FileExistenceCache::forget_all() {
  answers_.clear();
  index_.clear();
}

bool FileExistenceCache::exists(const std::filesystem::path& path) const {
  if (const auto found = index_.find(path.native()); found != index_.end()) {
    found->second->asked = true;
    return found->second->exists;
  }
  const bool exists = disk_->exists(path);
  // Checked now, as far as the order of the checks goes: `now_` is the latest instant seen.
  answers_.push_back(Answer{path.native(), exists, now_, true});
  index_.emplace(path.native(), std::prev(answers_.end()));
  return exists;
}

bool FileExistenceCache::is_dir(const std::filesystem::path& path) const { return disk_->is_dir(path); }

std::unique_ptr<datasource::DirListing> FileExistenceCache::open_dir_listing(const std::filesystem::path& folder) const {
  return disk_->open_dir_listing(folder);
}

std::optional<std::uint64_t> FileExistenceCache::device_of(const std::filesystem::path& path) const {
  return disk_->device_of(path);
}

std::optional<std::uint64_t> FileExistenceCache::regular_file_size(const std::filesystem::path& path) const {
  return disk_->regular_file_size(path);
}

}  // namespace present
