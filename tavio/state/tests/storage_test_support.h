/*
 * A gtest fixture that gives each test its own folder, made by mkdtemp under the system temp
 * directory, plus helpers that read, overwrite and list state.json and its neighbours there.
 * TearDown gives the owner full rights back before it removes the tree, so a test that narrowed
 * permissions is still cleaned up; errors there are ignored.
 */
#pragma once
// A fresh folder per test, removed afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tavio/state/tests/state_test_support.h"

namespace tavio::testing_support {

class StateFolder : public ::testing::Test {
 protected:
  void SetUp() override { make_folder(std::filesystem::temp_directory_path()); }
  void make_folder(const std::filesystem::path& parent) {
    std::string pattern = (parent / "tavio-state-XXXXXX").string();
    // If mkdtemp fails, ASSERT returns from make_folder early and dir_ stays empty.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path file() const { return dir_ / "state.json"; }
  std::string bytes() const { return file_bytes(file().string()); }
  void put_bytes(const std::string& text) const {
    std::ofstream out(file(), std::ios::binary | std::ios::trunc);
    out << text;
  }
  // Names in the folder other than "state.json", sorted.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      if (e.path().filename() != "state.json") names.push_back(e.path().filename().string());
    }
    // Sorted, so comparisons do not depend on the order the directory lists its entries.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;
};

}  // namespace tavio::testing_support
