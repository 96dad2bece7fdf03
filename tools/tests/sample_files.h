#pragma once
// The sample race, simulated once per test program, and both its files (.tvd3 and .tvd2)
// written once per test suite into a private folder, with a column-store instance per test.

#include <filesystem>

#include "datasource/tests/loading/colstore_fixture.h"
#include "tools/sample_race/race_simulation.h"
#include "tools/sample_race/sample_writer.h"

namespace test_support {

inline const tools::SimRegatta& regatta() {
  static const tools::SimRegatta r = tools::simulate_regatta();
  return r;
}

class SampleFilesTest : public ColstoreTest {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    ASSERT_TRUE(tools::write_sample_tvd3(regatta(), file("race.tvd3")).ok());
    ASSERT_TRUE(tools::write_sample_tvd2(regatta(), file("race.tvd2")).ok());
  }
  static void TearDownTestSuite() { delete folder_; }
  static std::filesystem::path file(const char* name) { return folder_->path() / name; }

  static inline TempFolder* folder_ = nullptr;
};

}  // namespace test_support
