#pragma once
// Whether media files exist, for a media window that lists thousands of them and is drawn up to
// sixty times a second. The disk's answers are kept: an answer is trusted for a second; older
// ones are asked again at the start of a pass, oldest first and at most a few dozen per pass so
// that no pass stalls, and every answer older than three seconds is asked again whatever the
// count (the first pass after the window sat idle). So a file that appears or goes away shows
// within a few seconds while the window is drawn, and at once in the first pass after a pause.
// Used on one thread only.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <list>
#include <string>
#include <unordered_map>

#include "datasource/import/file_system.h"

namespace present {

class FileExistenceCache final : public datasource::FileSystem {
 public:
  using Instant = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kTrustedFor{1000};
  static constexpr std::chrono::milliseconds kLongestKept{3000};
  static constexpr std::size_t kRechecksPerPass = 64;

  explicit FileExistenceCache(const datasource::FileSystem& disk = datasource::local_file_system());
  // Moved, never copied: the index points into the list of answers.
  FileExistenceCache(FileExistenceCache&&) = default;
  FileExistenceCache& operator=(FileExistenceCache&&) = default;

  // Starts a pass at `now`: asks the disk again about the answers that are due. True when one
  // of them changed.
  bool refresh(Instant now);
  // Forgets the answers that were not asked for since the previous call, so that only the
  // files still listed are kept and checked.
  void forget_unasked();
  // Forgets every answer: the next ones come from the disk.
  void forget_all();
  std::size_t kept() const { return answers_.size(); }

  // The kept answer; a path not asked about before is asked now.
  bool exists(const std::filesystem::path& path) const override;
  // Everything else goes straight to the disk.
  bool is_dir(const std::filesystem::path& path) const override;
  std::unique_ptr<datasource::DirListing> open_dir_listing(const std::filesystem::path& folder) const override;
  std::optional<std::uint64_t> device_of(const std::filesystem::path& path) const override;
  std::optional<std::uint64_t> regular_file_size(const std::filesystem::path& path) const override;

 private:
  struct Answer {
    std::string path;
    bool exists = false;
    Instant checked;
    bool asked = true;
  };

  const datasource::FileSystem* disk_;
  Instant now_{};
  // Oldest check first; the index finds a path's answer.
  mutable std::list<Answer> answers_;
  mutable std::unordered_map<std::string, std::list<Answer>::iterator> index_;
};

}  // namespace present
