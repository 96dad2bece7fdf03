#pragma once
// A disk that knows only which files exist (a set that the test changes) and counts how often it
// was asked, for checking what is kept instead of asked again.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "datasource/import/file_system.h"

namespace present::testing {

class CountingFileSystem final : public datasource::FileSystem {
  struct NoEntries final : datasource::DirListing {
    std::optional<datasource::DirListingEntry> next() override { return std::nullopt; }
  };

 public:
  std::set<std::string> files;
  mutable std::size_t asked = 0;

  bool exists(const std::filesystem::path& path) const override {
    ++asked;
    return files.count(path.native()) > 0;
  }
  bool is_dir(const std::filesystem::path&) const override { return false; }
  std::unique_ptr<datasource::DirListing> open_dir_listing(const std::filesystem::path&) const override {
    return std::make_unique<NoEntries>();
  }
  std::optional<std::uint64_t> device_of(const std::filesystem::path&) const override { return std::nullopt; }
  std::optional<std::uint64_t> regular_file_size(const std::filesystem::path&) const override {
    return std::nullopt;
  }
};

}  // namespace present::testing
