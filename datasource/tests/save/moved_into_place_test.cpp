// Another program's version of a document renamed over it while a save writes its temporary
// file: the caller's check right before the replace sees it, and a save it vetoes replaces
// nothing, leaves no temporary file (nor a descriptor holding its lock) behind and keeps the
// document as it was, so that the same save can be made once the user has chosen.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "base/file_version.h"
#include "base/json/writer.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "datasource/tests/loading/colstore_fixture.h"
#include "datasource/tests/save/save_test_support.h"
#include "datasource/tests/segments/segment_archive.h"

namespace datasource {
namespace {
namespace moved_into_place_test {

namespace fs = std::filesystem;
using save_testing::entries_of;
using save_testing::read_all;
using save_testing::write_all;

// The system's file operations, with `other` renamed over `target` as the save writes its
// first bytes, whichever way it writes them.
class MovingInOps : public FileOps {
 public:
  MovingInOps(fs::path other, fs::path target) : other_(std::move(other)), target_(std::move(target)) {}
  ssize_t write(int fd, const void* data, std::size_t size) const override {
    move_in();
    return FileOps::write(fd, data, size);
  }
  ssize_t write_at(int fd, const void* data, std::size_t size, std::uint64_t offset) const override {
    move_in();
    return FileOps::write_at(fd, data, size, offset);
  }
  ssize_t copy_range(int from_fd, std::uint64_t from_offset, int to_fd, std::size_t size) const override {
    move_in();
    return FileOps::copy_range(from_fd, from_offset, to_fd, size);
  }
  bool moved() const { return moved_; }

 private:
  void move_in() const {
    if (moved_) return;
    moved_ = true;
    fs::rename(other_, target_);
  }
  fs::path other_;
  fs::path target_;
  mutable bool moved_ = false;
};

std::optional<base::FileVersion> version_at(const fs::path& path) {
  auto version = base::file_version_at(path);
  return version.ok() ? *version : std::nullopt;
}

// Whether this process holds a descriptor of a save's temporary file.
bool holds_a_temporary() {
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code unknown;
    if (fs::read_symlink(entry.path(), unknown).string().find(".orvansave-") != std::string::npos) return true;
  }
  return false;
}

class MovedIntoPlace : public test_support::ColstoreTest {
 protected:
  fs::path write_race(const fs::path& path, const std::string& note) {
    test_support::ArchiveBuilder b;
    b.add_text(".orvantavio_version", "3");
    b.add_text("document.json", R"({"version":"3","boats":[{"key":"B","name":"Bee"}]})");
    b.add_segment("data/B/2024-05-01/0800Z/full/", 1, {1.7e12 + 1000, 1.7e12 + 2000}, {{"SOG", false, {1, 2}}});
    b.add_text("notes.txt", note);
    const auto& bytes = b.bytes();
    write_all(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }
};

TEST_F(MovedIntoPlace, AVersionRenamedOverTheDocumentWhileItIsSavedIsNotReplacedUnasked) {
  const fs::path path = write_race(root_.path() / "race.tvd3", "ours");
  auto loaded = load_document(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  LoadedDocument& doc = *loaded;
  const std::optional<base::FileVersion> read = doc.file_version;
  ASSERT_TRUE(read);
  doc.body.as_object().set("title", "Edited");
  const std::string body = base::json::to_compact(doc.body);

  // As the caller checks: the target must still be the version the document was read from, or
  // the one the user chose to save over.
  std::optional<base::FileVersion> accepted;
  SaveContext context;
  context.now = 1718452800.0;
  context.on_written = [&](const fs::path&) -> base::Status {
    const std::optional<base::FileVersion> now = version_at(path);
    if (now && now != doc.file_version && now != accepted) return base::make_error("changed while saved");
    return {};
  };

  const std::string theirs = read_all(write_race(root_.path() / "other.tvd3", "theirs"));
  MovingInOps ops(root_.path() / "other.tvd3", path);
  const base::Status vetoed = save_document_tvd3(doc, path, context, ops);
  ASSERT_TRUE(ops.moved());
  ASSERT_FALSE(vetoed.ok());
  EXPECT_EQ(vetoed.error(), "changed while saved");
  EXPECT_EQ(read_all(path), theirs);
  EXPECT_EQ(entries_of(root_.path()), (std::set<std::string>{"colstore", "race.tvd3"}));
  EXPECT_FALSE(holds_a_temporary());
  EXPECT_EQ(doc.file_version, read);
  EXPECT_EQ(base::json::to_compact(doc.body), body);

  // The user chose to save over their version: the same save is made again, and replaces it.
  accepted = version_at(path);
  const base::Status saved = save_document_tvd3(doc, path, context);
  ASSERT_TRUE(saved.ok()) << saved.error();
  EXPECT_EQ(doc.file_version, version_at(path));
  auto again = load_document(path);
  ASSERT_TRUE(again.ok()) << again.error();
  EXPECT_NE(base::json::to_compact(again->body).find(R"("title":"Edited")"), std::string::npos);
  EXPECT_EQ(entries_of(root_.path()), (std::set<std::string>{"colstore", "race.tvd3"}));
}

}  // namespace moved_into_place_test
}  // namespace
}  // namespace datasource
