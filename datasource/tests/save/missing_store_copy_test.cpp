// Saving a .tvd3 document whose column-store copy of the opened archive is missing: never
// written for want of room, or removed while the document was open. The members a save keeps
// come from the document file while it is still the version read; once it changed or went, a
// save over it is refused and a save elsewhere leaves nothing out without asking.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "datasource/tests/loading/colstore_fixture.h"
#include "datasource/tests/save/save_test_support.h"
#include "datasource/tests/segments/segment_archive.h"

namespace datasource {
namespace {
namespace missing_store_copy_test {

namespace fs = std::filesystem;
using save_testing::entries_of;
using save_testing::read_all;
using save_testing::write_all;

// Members no part of this system reads: a save must carry them over unchanged.
const std::string kBlob = [] {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>((i * 37) & 0xFF));
  return bytes;
}();
const std::string kNotes = "Crew: Ann, Bo.\nSpinnaker torn at the second mark.\n";

enum class Missing { NoRoomAtOpen, RemovedWhileOpen };
enum class DocumentFile { AsRead, Rewritten, Removed };

class MissingStoreCopy : public test_support::ColstoreTest {
 protected:
  fs::path write_race(const std::string& name) {
    test_support::ArchiveBuilder b;
    b.add_text(".orvantavio_version", "3");
    b.add_text("document.json", R"({"version":"3","boats":[{"key":"B","name":"Bee"}]})");
    b.add_segment("data/B/2024-05-01/0800Z/full/", 1, {1.7e12 + 1000, 1.7e12 + 2000},
                  {{"SOG", false, {1, 2}}, {"Lat", true, {59.1, 59.2}}});
    b.add_text("attachments/blob.bin", kBlob);
    b.add_text("attachments/notes.txt", kNotes);
    const auto& bytes = b.bytes();
    const fs::path path = root_.path() / name;
    write_all(path, std::string(bytes.begin(), bytes.end()));
    return path;
  }

  LoadedDocument open_without_copy(const fs::path& path, Missing missing) {
    std::optional<LoadedDocument> doc;
    if (missing == Missing::NoRoomAtOpen) {
      std::string log;
      auto loaded = load_without_room_for_a_copy(path, log);
      EXPECT_TRUE(loaded.ok()) << loaded.error();
      doc = std::move(*loaded);
    } else {
      auto loaded = load_document(path);
      EXPECT_TRUE(loaded.ok()) << loaded.error();
      doc = std::move(*loaded);
      // A cleaner of the temporary folder takes the document's store folder, copy and all.
      fs::remove_all(std::get<SourceCopy>(doc->save_materials).path.parent_path());
    }
    EXPECT_TRUE(std::holds_alternative<SourceCopy>(doc->save_materials));
    return std::move(*doc);
  }

  static SaveContext context(std::vector<std::vector<std::string>>* asked = nullptr, bool answer = false) {
    SaveContext c;
    c.now = 1718452800.0;
    if (asked) {
      c.leave_out = [asked, answer](const std::vector<std::string>& left_out) {
        asked->push_back(left_out);
        return answer;
      };
    }
    return c;
  }
};

std::string member_text(const fs::path& archive_path, std::string_view name) {
  auto archive = open_zip_file(archive_path);
  if (!archive.ok()) return "unreadable: " + archive.error();
  auto bytes = read_zip_entry(*archive, name);
  if (!bytes.ok()) return "missing: " + bytes.error();
  return std::string(bytes->begin(), bytes->end());
}

// The saved file reads back with the boat's two rows.
void expect_boat_data(const fs::path& path) {
  auto again = load_document(path);
  ASSERT_TRUE(again.ok()) << again.error();
  auto b = boat_channel_data(*again, "B");
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b->len(), 2u);
}

TEST_F(MissingStoreCopy, TheMembersComeFromTheDocumentFileWhileItIsTheVersionRead) {
  for (Missing missing : {Missing::NoRoomAtOpen, Missing::RemovedWhileOpen}) {
    SCOPED_TRACE(missing == Missing::NoRoomAtOpen ? "no room at open" : "removed while open");
    const fs::path path = write_race("race.tvd3");
    LoadedDocument doc = open_without_copy(path, missing);
    doc.body.as_object().set("title", "Edited");
    // In place, twice (the second save reads the file the first one wrote), then into another
    // file.
    for (const fs::path& target : {path, path, root_.path() / "copy.tvd3"}) {
      std::vector<std::vector<std::string>> asked;
      auto saved = save_document_tvd3(doc, target, context(&asked));
      ASSERT_TRUE(saved.ok()) << saved.error();
      EXPECT_TRUE(asked.empty());
      EXPECT_EQ(member_text(target, "attachments/blob.bin"), kBlob);
      EXPECT_EQ(member_text(target, "attachments/notes.txt"), kNotes);
      EXPECT_NE(member_text(target, "document.json").find(R"("title":"Edited")"), std::string::npos);
      expect_boat_data(target);
    }
    fs::remove(root_.path() / "copy.tvd3");
  }
}

TEST_F(MissingStoreCopy, ADocumentFileChangedOrGoneIsNeverReplacedAndNothingIsLeftOutUnasked) {
  const std::string refusal =
      "\u201crace.tvd3\u201d was changed, moved or removed after it was opened, so the parts of it that a save keeps "
      "cannot be copied from it. Use Save As to save the document as a new file.";
  const std::string declined =
      "\u201crace.tvd3\u201d was changed, moved or removed after it was opened, and the document was not saved without "
      "the parts of it that can no longer be copied.";
  const std::vector<std::string> left_out{"attachments/blob.bin", "attachments/notes.txt"};
  for (Missing missing : {Missing::NoRoomAtOpen, Missing::RemovedWhileOpen}) {
    for (DocumentFile change : {DocumentFile::Rewritten, DocumentFile::Removed}) {
      SCOPED_TRACE(::testing::Message() << (missing == Missing::NoRoomAtOpen ? "no room at open" : "removed while open")
                                        << (change == DocumentFile::Rewritten ? ", rewritten" : ", removed"));
      const fs::path path = write_race("race.tvd3");
      LoadedDocument doc = open_without_copy(path, missing);
      doc.body.as_object().set("title", "Edited");
      const std::string other_version = "PK\x05\x06 another program's bytes";
      if (change == DocumentFile::Rewritten) write_all(path, other_version);
      if (change == DocumentFile::Removed) fs::remove(path);

      // Over the document's own file: refused, the file left as it is.
      std::vector<std::vector<std::string>> asked;
      auto in_place = save_document_tvd3(doc, path, context(&asked, true));
      ASSERT_FALSE(in_place.ok());
      EXPECT_EQ(in_place.error(), refusal);
      EXPECT_TRUE(asked.empty());
      if (change == DocumentFile::Rewritten) EXPECT_EQ(read_all(path), other_version);
      EXPECT_EQ(fs::exists(path), change == DocumentFile::Rewritten);

      // Into another file: nothing is left out without asking, and a "no" writes nothing.
      const fs::path copy = root_.path() / "copy.tvd3";
      for (bool with_question : {false, true}) {
        auto refused = save_document_tvd3(doc, copy, with_question ? context(&asked, false) : context());
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), declined);
        EXPECT_FALSE(fs::exists(copy));
      }
      // A "yes" saves the edit and the data, re-made from the store.
      auto saved = save_document_tvd3(doc, copy, context(&asked, true));
      ASSERT_TRUE(saved.ok()) << saved.error();
      EXPECT_EQ(asked, (std::vector<std::vector<std::string>>{left_out, left_out}));
      EXPECT_NE(member_text(copy, "document.json").find(R"("title":"Edited")"), std::string::npos);
      EXPECT_EQ(member_text(copy, "attachments/notes.txt").rfind("missing: ", 0), 0u);
      expect_boat_data(copy);
      // The saved file is now the document's: later saves copy from it without asking.
      asked.clear();
      ASSERT_TRUE(save_document_tvd3(doc, copy, context(&asked, false)).ok());
      EXPECT_TRUE(asked.empty());
      expect_boat_data(copy);
      if (change == DocumentFile::Rewritten) EXPECT_EQ(read_all(path), other_version);
      fs::remove(copy);
      fs::remove(path);
      EXPECT_TRUE(entries_of(root_.path()).count("colstore"));
      EXPECT_EQ(entries_of(root_.path()).size(), 1u);
    }
  }
}

}  // namespace missing_store_copy_test
}  // namespace
}  // namespace datasource
