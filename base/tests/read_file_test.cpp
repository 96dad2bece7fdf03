#include "base/read_file.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(ReadFileBytes, ReadsWholeFilesAndNamesThePathOnFailure) {
  const auto dir = std::filesystem::temp_directory_path() / ("read-file-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = dir / "f.bin";
  std::string contents(200000, '\0');
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary) << contents;
  auto bytes = base::read_file_bytes(path);
  ASSERT_TRUE(bytes.ok()) << bytes.error();
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), contents);

  std::ofstream(dir / "empty", std::ios::binary);
  EXPECT_TRUE(base::read_file_bytes(dir / "empty")->empty());
  // Files that report no size still read whole.
  EXPECT_FALSE(base::read_file_bytes("/proc/self/status")->empty());

  EXPECT_EQ(base::read_file_bytes(dir).error(), "read " + dir.string() + ": Is a directory");
  EXPECT_EQ(base::read_file_bytes(dir / "missing").error(),
            "read " + (dir / "missing").string() + ": No such file or directory");
  std::filesystem::remove_all(dir);
}

}  // namespace
