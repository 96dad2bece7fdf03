#pragma once
// A column-store instance in a private temporary root, registered for the loaders for the
// length of a test, and the ORVAN_TAVIO_COLSTORE switch set for it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "datasource/colstore/instance.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/tests/room_limit.h"
#include "datasource/tests/temp_folder.h"

namespace test_support {

class ColstoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("ORVAN_TAVIO_COLSTORE");
    auto instance = datasource::open_colstore_instance_at(root_.path() / "colstore");
    ASSERT_TRUE(instance.has_value());
    datasource::set_colstore_instance_dir(instance->folder());
    datasource::park_colstore_instance(std::move(instance));
  }
  void TearDown() override {
    ::unsetenv("ORVAN_TAVIO_COLSTORE");
    datasource::set_colstore_instance_dir(std::nullopt);
    datasource::release_colstore_instance();
  }
  static void store_off() { ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1); }

  // Loads `path` while no file may grow to its size, as in a temporary folder too full for a
  // copy of it (the column store's own, smaller files still fit); `log` gets what was logged.
  static base::Result<datasource::LoadedDocument> load_without_room_for_a_copy(const std::filesystem::path& path,
                                                                               std::string& log) {
    ::testing::internal::CaptureStderr();
    auto doc = [&] {
      RoomLimit no_room(std::filesystem::file_size(path) - 1);
      return datasource::load_document(path);
    }();
    log = ::testing::internal::GetCapturedStderr();
    return doc;
  }

  TempFolder root_;
};

}  // namespace test_support
