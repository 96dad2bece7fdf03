// An export's temporary: made new beside the output, never through a link; it becomes the
// output only when committed and is otherwise removed, and only while it is still itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fmt/format.h>

#include <fstream>

#include "media-ffmpeg/tests/fixtures.h"
#include "present/export/output_files.h"

namespace present {
namespace {

namespace fs = std::filesystem;

// The folder starts empty, so the counts of its entries in these tests are exact.
fs::path folder(const std::string& name) {
  const fs::path dir = fs::path(media::test::scratch_dir()) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// Reads the whole file. A path that cannot be opened yields an empty string.
std::string content(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary keeps the output's full name, followed by ".part-", the process id and the job
// number, in the same folder.
TEST(PartFiles, NamedBesideTheOutput) {
  EXPECT_EQ(part_file_path("/videos/race day.mp4", 7),
            fs::path(fmt::format("/videos/race day.mp4.part-{}-7", ::getpid())));
}

// Any output name the file system takes can have its temporaries: the output's name gives way
// to the suffix, cut before a character that would not fit whole.
TEST(PartFiles, ALongOutputNameGivesWayToTheSuffix) {
  // The names are sized against a 255-byte limit; each output name is 250 bytes. The shorter photo
  // suffix leaves more of the name in place. filler stops one byte short of the video's room, so
  // the two-byte character after it cannot fit whole and is dropped entirely.
  const fs::path dir = folder("long-names");
  const std::string e = "\xC3\xA9";
  const std::string video_suffix = fmt::format(".part-{}-12", ::getpid());
  const std::string photo_suffix = fmt::format(".part-{}", ::getpid());
  const std::string filler = std::string(255 - video_suffix.size() - 1, 'v');
  const std::string straddling = filler + e + std::string(250 - filler.size() - 6, 'w') + ".jpg";
  struct Case {
    std::string output;
    std::string video;  // what the video's temporary holds of the output's name
    std::string photo;  // and the photo's
  };
  const Case cases[] = {
      {"race day.mp4", "race day.mp4", "race day.mp4"},
      {std::string(246, 'v') + ".mp4", std::string(255 - video_suffix.size(), 'v'),
       std::string(255 - photo_suffix.size(), 'v')},
      // The two-byte character would straddle the video's limit.
      {straddling, filler, straddling.substr(0, 255 - photo_suffix.size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.size());
    const fs::path output = dir / c.output;
    EXPECT_EQ(part_file_path(output, 12), dir / (c.video + video_suffix));
    EXPECT_EQ(photo_part_file_path(output), dir / (c.photo + photo_suffix));
    // Both temporaries are really created, which shows the shortened names are accepted by the
    // file system. Committing the photo's temporary makes the output appear.
    auto video = PartFile::create(output, {12, nullptr});
    ASSERT_TRUE(video.ok()) << video.error();
    auto photo = PartFile::create_at(photo_part_file_path(output), {0, nullptr});
    ASSERT_TRUE(photo.ok()) << photo.error();
    ASSERT_TRUE(photo->commit(output).ok());
    EXPECT_TRUE(fs::exists(output));
  }
}

// Creating a temporary adds a registry entry, and committing removes it. The commit replaces the
// earlier "reserved" file.
TEST(PartFiles, CommittedOntoTheOutput) {
  const fs::path dir = folder("commit");
  const fs::path output = dir / "out.mp4";
  std::ofstream(output) << "reserved";
  auto registry = std::make_shared<PartFileRegistry>();
  {
    auto part = PartFile::create(output, {3, registry});
    ASSERT_TRUE(part.ok()) << part.error();
    EXPECT_EQ(registry->size(), 1u);
    std::ofstream(part->path()) << "video";
    ASSERT_TRUE(part->commit(output).ok());
    EXPECT_EQ(registry->size(), 0u);
  }
  EXPECT_EQ(content(output), "video");
  // Exactly one entry remains: the temporary was moved onto the output, not copied.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
}

TEST(PartFiles, RemovedWhenDropped) {
  const fs::path dir = folder("drop");
  { ASSERT_TRUE(PartFile::create(dir / "out.mp4", {1, nullptr}).ok()); }
  EXPECT_TRUE(fs::is_empty(dir));
}

// Creation fails when the temporary's name is already taken, by a regular file or by a symlink.
// The squatter's content and the link's target both stay unchanged.
TEST(PartFiles, NeverOverAnExistingFileOrThroughALink) {
  const fs::path dir = folder("exclusive");
  const fs::path output = dir / "out.mp4";
  std::ofstream(part_file_path(output, 1)) << "someone's";
  auto taken = PartFile::create(output, {1, nullptr});
  ASSERT_FALSE(taken.ok());
  EXPECT_EQ(content(part_file_path(output, 1)), "someone's");

  const fs::path target = dir / "target";
  std::ofstream(target) << "precious";
  fs::create_symlink(target, part_file_path(output, 2));
  EXPECT_FALSE(PartFile::create(output, {2, nullptr}).ok());
  EXPECT_EQ(content(target), "precious");
}

// Another file now sits at the temporary's path. Commit is expected to refuse, leaving that file
// in place and creating no output.
TEST(PartFiles, AReplacedTemporaryIsLeftAlone) {
  const fs::path dir = folder("replaced");
  const fs::path output = dir / "out.mp4";
  auto part = PartFile::create(output, {1, nullptr});
  ASSERT_TRUE(part.ok());
  const fs::path path = part->path();
  fs::remove(path);
  std::ofstream(path) << "another file";
  EXPECT_FALSE(part->commit(output).ok());
  EXPECT_FALSE(fs::exists(output));
  EXPECT_EQ(content(path), "another file");
}

// remove(1) deletes only job 1's temporary and remove_all deletes the rest. The later resets drop
// objects whose files are already gone.
TEST(PartFiles, TheRegistryRemovesWhatJobsLeft) {
  const fs::path dir = folder("registry");
  auto registry = std::make_shared<PartFileRegistry>();
  std::optional<PartFile> a(*PartFile::create(dir / "a.mp4", {1, registry}));
  std::optional<PartFile> b(*PartFile::create(dir / "b.mp4", {2, registry}));
  registry->remove(1);
  EXPECT_FALSE(fs::exists(a->path()));
  EXPECT_TRUE(fs::exists(b->path()));
  registry->remove_all();
  EXPECT_TRUE(fs::is_empty(dir));
  a.reset();
  b.reset();
}

// A taken name makes commit_without_replacing return false rather than an error. The temporary and
// its bytes stay, so another name can be tried. The second call moves it, leaving only a.jpg and
// b.jpg.
TEST(PartFiles, APhotoTemporaryIsWrittenAndTakesOnlyAFreeName) {
  const fs::path dir = folder("no-replace");
  const fs::path taken = dir / "a.jpg";
  std::ofstream(taken) << "older";
  EXPECT_EQ(photo_part_file_path(taken), dir / fmt::format("a.jpg.part-{}", ::getpid()));
  auto part = PartFile::create_at(photo_part_file_path(taken), {0, nullptr});
  ASSERT_TRUE(part.ok()) << part.error();
  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  ASSERT_TRUE(part->write_and_sync(bytes).ok());
  auto refused = part->commit_without_replacing(taken);
  ASSERT_TRUE(refused.ok()) << refused.error();
  EXPECT_FALSE(*refused);
  EXPECT_EQ(content(taken), "older");
  EXPECT_EQ(content(part->path()), "new");
  auto moved = part->commit_without_replacing(dir / "b.jpg");
  ASSERT_TRUE(moved.ok()) << moved.error();
  EXPECT_TRUE(*moved);
  EXPECT_EQ(content(dir / "b.jpg"), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 2);
}

// file_identity follows a link, so the link and the file compare equal. remove_if_same_file judges
// the named path itself, so the link is refused. With true the file must also still be empty; with
// false identity alone decides.
TEST(PartFiles, RemovalComparesTheFileItself) {
  const fs::path dir = folder("identity");
  const fs::path file = dir / "clip.mp4";
  // Flushing creates the file empty, so its identity is taken before any content.
  std::ofstream(file).flush();
  const FileIdentity id = *file_identity(file);
  const fs::path link = dir / "link.mp4";
  fs::create_symlink(file, link);
  EXPECT_EQ(file_identity(link), id);
  EXPECT_FALSE(remove_if_same_file(link, id, true));  // a link to the file is not the file
  std::ofstream(file) << "x";
  EXPECT_FALSE(remove_if_same_file(file, id, true));  // no longer empty
  EXPECT_TRUE(remove_if_same_file(file, id, false));
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace present
