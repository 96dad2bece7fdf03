// Names of exported files: a photo's stamped name and the free-name rule that never replaces a
// file already in the folder.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "datasource/tests/temp_folder.h"
#include "present/export/output_names.h"

namespace present {
namespace {

namespace fs = std::filesystem;

TEST(OutputNames, StampedPhotoNameTakesTheStemOrPhoto) {
  const std::string stamp = "2024-05-01 12-00-00";
  const struct {
    fs::path path;
    std::string want;
  } cases[] = {
      {"/photos/IMG_0012.JPG", "IMG_0012 2024-05-01 12-00-00.jpg"},
      {"/photos/IMG_0012.edited.jpeg", "IMG_0012.edited 2024-05-01 12-00-00.jpg"},
      {"/photos/clip", "clip 2024-05-01 12-00-00.jpg"},
      {"/photos/\xff\xfe.jpg", "photo 2024-05-01 12-00-00.jpg"},
      {"/photos/", "photo 2024-05-01 12-00-00.jpg"},
      {"", "photo 2024-05-01 12-00-00.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(stamped_photo_name(c.path, stamp), c.want) << c.path;
}

TEST(OutputNames, AFreeNameIsRecordedAndATakenOneIsNumbered) {
  TakenNames taken = {"IMG_0012 2024-05-01 12-00-00.jpg"};
  EXPECT_EQ(unique_file_name_in("IMG_0012 2024-05-01 12-00-00.jpg", taken), "IMG_0012 2024-05-01 12-00-00 (2).jpg");
  // The same name again (two photos of one second): the next number, though the folder never held it.
  EXPECT_EQ(unique_file_name_in("IMG_0012 2024-05-01 12-00-00.jpg", taken), "IMG_0012 2024-05-01 12-00-00 (3).jpg");
  EXPECT_EQ(unique_file_name_in("other.jpg", taken), "other.jpg");
  EXPECT_TRUE(taken.count("other.jpg"));
  EXPECT_EQ(unique_file_name_in("other.jpg", taken), "other (2).jpg");
  // Without a dot the whole name is the stem; the comparison is case-sensitive.
  TakenNames clips = {"clip"};
  EXPECT_EQ(unique_file_name_in("clip", clips), "clip (2)");
  EXPECT_EQ(unique_file_name_in("Clip", clips), "Clip");
  EXPECT_EQ(unique_file_name_in("a.b.mp4", clips), "a.b.mp4");
  EXPECT_EQ(unique_file_name_in("a.b.mp4", clips), "a.b (2).mp4");
}

TEST(OutputNames, WhenTheNameAndNinetyEightNumbersAreTakenThereIsNone) {
  TakenNames taken = {"clip.mp4"};
  for (int i = 2; i <= 98; ++i) taken.insert(fmt::format("clip ({}).mp4", i));
  EXPECT_EQ(unique_file_name_in("clip.mp4", taken), "clip (99).mp4");
  const std::size_t before = taken.size();
  EXPECT_EQ(unique_file_name_in("clip.mp4", taken), std::nullopt);
  EXPECT_EQ(taken.size(), before);
}

TEST(OutputNames, FolderNamesAreCollectedExceptThoseThatAreNotText) {
  test_support::TempFolder folder;
  folder.write("a.jpg");
  folder.write("sub/inner.jpg");
  folder.write("\xff.jpg");
  TakenNames taken = {"kept"};
  EXPECT_TRUE(collect_folder_names(folder.path(), taken));
  EXPECT_EQ(taken, (TakenNames{"a.jpg", "kept", "sub"}));
  EXPECT_FALSE(collect_folder_names(folder.path() / "missing", taken));
  EXPECT_EQ(taken.size(), 3u);
}

}  // namespace
}  // namespace present
