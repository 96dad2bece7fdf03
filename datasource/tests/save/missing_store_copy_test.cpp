// Saving a .tvd3 document whose column-store copy of the opened archive is missing: never
// written for want of room, removed while the document was open, or thrown away because the
// document file changed while it was copied. The members a save keeps come from the document
// file while it is still the version read, and a change while they are copied fails the save;
// once it changed or went, a save over it is refused and a save elsewhere leaves nothing out
// without asking. A file that is there but cannot be opened gives its own error.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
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

// A member of 200 kB that does not compress, in two versions of one size: what another program
// saving the document in place changes.
std::string large_blob(unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(200000, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}
const std::string kLargeBlob = large_blob(1);
const std::string kOtherBlob = large_blob(2);

enum class Missing { NoRoomAtOpen, RemovedWhileOpen };
enum class DocumentFile { AsRead, Rewritten, Removed };

class MissingStoreCopy : public test_support::ColstoreTest {
 protected:
  // The race's file; with `broken_segment` its boat's segment promises a row it does not hold,
  // so that the column store cannot take it and the opened archive stays in memory.
  static std::string race_bytes(const std::string& blob = kBlob, bool broken_segment = false) {
    test_support::ArchiveBuilder b;
    b.add_text(".orvantavio_version", "3");
    b.add_text("document.json", R"({"version":"3","boats":[{"key":"B","name":"Bee"}]})");
    const std::string prefix = "data/B/2024-05-01/0800Z/full/";
    if (broken_segment) {
      b.add_text(prefix + "_metadata.json", segment_metadata_text(1, 3, {{"SOG", false}}));
      b.add(prefix + "_index.dat", encode_dat_f64(1, std::vector<double>{1.7e12 + 1000, 1.7e12 + 2000}));
    } else {
      b.add_segment(prefix, 1, {1.7e12 + 1000, 1.7e12 + 2000}, {{"SOG", false, {1, 2}}, {"Lat", true, {59.1, 59.2}}});
    }
    b.add_text("attachments/blob.bin", blob);
    b.add_text("attachments/notes.txt", kNotes);
    const auto& bytes = b.bytes();
    return std::string(bytes.begin(), bytes.end());
  }
  fs::path write_race(const std::string& name, const std::string& blob = kBlob, bool broken_segment = false) {
    const fs::path path = root_.path() / name;
    fs::create_directories(path.parent_path());
    write_all(path, race_bytes(blob, broken_segment));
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

// Writes `bytes` over the file's own from its first byte on, without shortening it, as
// `dd conv=notrunc` does: another program saving in place.
void overwrite_in_place(const fs::path& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Every member of the file reads back with the size and CRC-32 its record gives, by this
// system's reader and, unless told otherwise, by Info-ZIP's.
void expect_whole(const fs::path& path, bool by_info_zip_too = true) {
  auto archive = open_zip_file(path);
  ASSERT_TRUE(archive.ok()) << archive.error();
  for (const ZipEntry& e : archive->entries) {
    auto bytes = read_zip_entry(*archive, e.name);
    EXPECT_TRUE(bytes.ok()) << bytes.error();
  }
  if (by_info_zip_too) EXPECT_EQ(save_testing::run_program({"unzip", "-tq", path.string()}), 0);
}

const std::string kRefusal =
    "\u201crace.tvd3\u201d was changed, moved or removed after it was opened, so the parts of it that a save keeps "
    "cannot be copied from it. Use Save As to save the document as a new file.";
const std::string kDeclined =
    "\u201crace.tvd3\u201d was changed, moved or removed after it was opened, and the document was not saved without "
    "the parts of it that can no longer be copied.";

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
  const std::string& refusal = kRefusal;
  const std::string& declined = kDeclined;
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

// Another program rewrites the document in place while it opens: the store's copy, which would
// mix two versions, is thrown away, and a save takes nothing from the changed file. Without a
// change, the copy is kept, made file to file or a piece at a time.
TEST_F(MissingStoreCopy, ACopyMadeWhileTheDocumentFileChangesIsThrownAway) {
  struct Case {
    const char* name;
    bool rewritten;       // while the first half is copied
    bool refuse_copies;   // the copy is read and written a piece at a time
    bool broken_segment;  // the archive stays in memory
  };
  const Case cases[] = {
      {"copied file to file", false, false, false},
      {"copied a piece at a time", false, true, false},
      {"rewritten while copied file to file", true, false, false},
      {"rewritten while copied a piece at a time", true, true, false},
      {"rewritten while copied, the archive kept in memory", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = write_race("race.tvd3", kLargeBlob, c.broken_segment);
    const std::string other_version = race_bytes(kOtherBlob, c.broken_segment);
    ASSERT_EQ(other_version.size(), fs::file_size(path));
    ASSERT_TRUE(save_testing::age(path));
    save_testing::TestFileOps ops;
    ops.refuse_copies = c.refuse_copies;
    ops.copy_limit = other_version.size() / 2;  // inside the blob
    if (c.rewritten) ops.at_first_copy = [&] { overwrite_in_place(path, other_version); };
    ::testing::internal::CaptureStderr();
    auto loaded = load_document(path, base::system_random_bytes, ops);
    const std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    LoadedDocument doc = std::move(*loaded);
    EXPECT_EQ(std::holds_alternative<Stored>(doc.channels), !c.broken_segment);
    const auto* copy = std::get_if<SourceCopy>(&doc.save_materials);
    ASSERT_NE(copy, nullptr);
    doc.body.as_object().set("title", "Edited");
    std::vector<std::vector<std::string>> asked;
    if (!c.rewritten) {
      ASSERT_FALSE(copy->path.empty());
      EXPECT_EQ(read_all(copy->path), read_all(path));
      ASSERT_TRUE(save_document_tvd3(doc, path, context(&asked)).ok());
      expect_whole(path);
      EXPECT_EQ(member_text(path, "attachments/blob.bin"), kLargeBlob);
      fs::remove(path);
      continue;
    }
    EXPECT_TRUE(copy->path.empty());
    if (const auto* stored = std::get_if<Stored>(&doc.channels)) {
      EXPECT_FALSE(fs::exists(stored->store->folder() / "source.tvd3"));
      EXPECT_NE(log.find(": the document file changed while it was copied (a save will copy its members from the "
                         "document file instead)"),
                std::string::npos)
          << log;
    } else {
      EXPECT_NE(log.find(path.string() + " changed while it was read (a save will copy its members from the document "
                                         "file instead)"),
                std::string::npos)
          << log;
    }

    // Over the document's own file: refused, the other program's version left as it wrote it.
    auto in_place = save_document_tvd3(doc, path, context(&asked, true));
    EXPECT_EQ(in_place.error(), kRefusal);
    EXPECT_EQ(read_all(path), other_version);
    // Into another file: whole, without what cannot be copied from one version, or nothing.
    const fs::path elsewhere = root_.path() / "copy.tvd3";
    auto saved = save_document_tvd3(doc, elsewhere, context(&asked, true));
    if (c.broken_segment) {
      EXPECT_EQ(saved.error(), "no extracted column store to emit segments from");
      EXPECT_FALSE(fs::exists(elsewhere));
    } else {
      ASSERT_TRUE(saved.ok()) << saved.error();
      EXPECT_EQ(asked.size(), 1u);
      expect_whole(elsewhere);
      EXPECT_EQ(member_text(elsewhere, "attachments/blob.bin").rfind("missing: ", 0), 0u);
      expect_boat_data(elsewhere);
      fs::remove(elsewhere);
    }
    fs::remove(path);
  }
}

// Another program rewrites or shortens the document file while a save copies members from it:
// the save fails, its temporary file goes, and the file is as that program left it.
TEST_F(MissingStoreCopy, AChangeWhileTheSaveCopiesFromTheDocumentFileFailsItAndReplacesNothing) {
  const std::string failure =
      "\u201crace.tvd3\u201d was changed while the save copied the parts of it that a save keeps, so nothing was "
      "saved. Use Save As to save the document as a new file.";
  const std::string other_version = race_bytes(kOtherBlob);
  for (bool refuse_copies : {false, true}) {
    for (bool shortened : {false, true}) {
      for (bool in_place : {true, false}) {
        SCOPED_TRACE(::testing::Message() << (refuse_copies ? "a piece at a time" : "file to file")
                                          << (shortened ? ", shortened" : ", rewritten")
                                          << (in_place ? ", in place" : ", elsewhere"));
        const fs::path path = write_race("race.tvd3", kLargeBlob);
        ASSERT_TRUE(save_testing::age(path));
        LoadedDocument doc = open_without_copy(path, Missing::NoRoomAtOpen);
        doc.body.as_object().set("title", "Edited");
        const std::optional<base::FileVersion> version = doc.file_version;
        const std::string left = shortened ? read_all(path).substr(0, other_version.size() / 2) : other_version;
        save_testing::TestFileOps ops;
        ops.refuse_copies = refuse_copies;
        ops.copy_limit = 65536;
        ops.at_first_copy = [&] {
          if (shortened) {
            fs::resize_file(path, left.size());
          } else {
            overwrite_in_place(path, other_version);
          }
        };
        std::vector<std::vector<std::string>> asked;
        const fs::path target = in_place ? path : root_.path() / "copy.tvd3";
        auto saved = save_document_tvd3(doc, target, context(&asked, true), ops);
        EXPECT_EQ(saved.error(), failure);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(read_all(path), left);
        EXPECT_EQ(entries_of(root_.path()), (std::set<std::string>{"colstore", "race.tvd3"}));
        EXPECT_EQ(doc.path, path);
        EXPECT_EQ(doc.file_version, version);
        fs::remove(path);
      }
    }
  }
}

// The document file is there but cannot be opened (here: no descriptor left, which a process
// running as root meets too): its own error, and no question about leaving members out. Only a
// file that is gone, or something else in its place, counts as changed.
TEST_F(MissingStoreCopy, ADocumentFileThatIsThereButCannotBeOpenedGivesItsOwnError) {
  struct Case {
    const char* name;
    void (*change)(const fs::path& path);  // none: no descriptor left while saving
    bool changed;
  };
  const Case cases[] = {
      {"no descriptor left", nullptr, false},
      {"removed", [](const fs::path& path) { fs::remove(path); }, true},
      {"a FIFO in its place",
       [](const fs::path& path) {
         fs::remove(path);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       true},
      {"its folder replaced by a file",
       [](const fs::path& path) {
         fs::remove_all(path.parent_path());
         write_all(path.parent_path(), "a file");
       },
       true},
  };
  for (const Case& c : cases) {
    for (bool in_place : {true, false}) {
      SCOPED_TRACE(::testing::Message() << c.name << (in_place ? ", in place" : ", elsewhere"));
      const fs::path path = write_race("folder/race.tvd3");
      LoadedDocument doc = open_without_copy(path, Missing::RemovedWhileOpen);
      const fs::path target = in_place ? path : root_.path() / "copy.tvd3";
      if (c.change) c.change(path);
      const auto save = [&]() -> std::string {
        int asked = 0;
        SaveContext with_question = context();
        with_question.leave_out = [&](const std::vector<std::string>&) {
          ++asked;
          return false;
        };
        if (!c.change) {
          // Every descriptor from the lowest free one on is refused.
          const int lowest_free = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
          ::close(lowest_free);
          struct rlimit limit {};
          ::getrlimit(RLIMIT_NOFILE, &limit);
          limit.rlim_cur = static_cast<rlim_t>(lowest_free);
          if (lowest_free < 0 || ::setrlimit(RLIMIT_NOFILE, &limit) != 0) return "no limit set";
        }
        auto saved = save_document_tvd3(doc, target, with_question);
        return (saved.ok() ? std::string("saved") : saved.error()) + (asked > 0 ? " (asked)" : "");
      };
      std::string outcome;
      if (c.change) {
        outcome = save();
      } else {
        const save_testing::ChildReport report = save_testing::run_in_child(save);
        ASSERT_TRUE(report.finished) << report.text;
        outcome = report.text;
      }
      if (!c.changed) {
        EXPECT_EQ(outcome, path.string() + ": Too many open files");
      } else {
        EXPECT_EQ(outcome, in_place ? kRefusal : kDeclined + " (asked)");
      }
      EXPECT_FALSE(fs::exists(root_.path() / "copy.tvd3"));
      fs::remove_all(root_.path() / "folder");
    }
  }
}

// A stress beside the cases above: another program rewrites the document in place again and
// again while it is opened and saved: with the store, with the store's copy taken by a cleaner
// once the document is open (its members then come from the document file, which may change
// before or while they are copied, and leaving them out is declined), and without the store.
// Whatever each round meets, a save writes a whole file or nothing. Rounds go on until each kind
// had rounds that opened and both outcomes were seen: a run in which nothing opened, or nothing
// was refused, would prove nothing.
TEST_F(MissingStoreCopy, ADocumentRewrittenAgainAndAgainWhileItOpensIsNeverSavedTorn) {
  const fs::path path = write_race("race.tvd3", kLargeBlob);
  const std::string versions[2] = {read_all(path), race_bytes(kOtherBlob)};
  ASSERT_TRUE(save_testing::age(path));
  std::atomic<bool> stop{false};
  std::thread other_program([&] {
    // A version every 25 ms: each write then gets a modification time of its own, even from a
    // system whose file times move in steps of 10 ms.
    for (int round = 0; !stop; ++round) {
      overwrite_in_place(path, versions[round % 2]);
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  });
  const fs::path elsewhere = root_.path() / "copy.tvd3";
  enum Kind { kWithStore, kCopyTaken, kWithoutStore };
  constexpr int kEnough = 5;
  int opened[3] = {0, 0, 0};
  int saved = 0;
  int refused = 0;
  save_testing::TestFileOps no_sync;
  no_sync.sync = false;
  const auto store_rounds_done = [&] {
    return opened[kWithStore] >= kEnough && opened[kCopyTaken] >= kEnough && refused > 0;
  };
  for (int round = 0; round < 1000 && !(opened[kWithoutStore] >= kEnough && store_rounds_done()); ++round) {
    const bool store_on = !store_rounds_done();
    if (!store_on && opened[kWithoutStore] == 0) store_off();
    const Kind kind = !store_on ? kWithoutStore : round % 2 == 0 ? kWithStore : kCopyTaken;
    ::testing::internal::CaptureStderr();
    auto doc = load_document(path);
    ::testing::internal::GetCapturedStderr();
    // An archive read while it changed may not open at all.
    if (!doc.ok()) continue;
    ++opened[kind];
    if (kind == kCopyTaken) {
      const auto* copy = std::get_if<SourceCopy>(&doc->save_materials);
      ASSERT_NE(copy, nullptr);
      fs::remove_all(copy->path.parent_path());
      // Spread over the other program's period, so that some rounds meet a change and some none.
      std::this_thread::sleep_for(std::chrono::milliseconds(round % 25));
    }
    std::vector<std::vector<std::string>> asked;
    auto status = save_document_tvd3(*doc, elsewhere, context(&asked, kind != kCopyTaken), no_sync);
    if (status.ok()) {
      ++saved;
      expect_whole(elsewhere, false);
      fs::remove(elsewhere);
    } else {
      ++refused;
      EXPECT_FALSE(fs::exists(elsewhere)) << status.error();
    }
  }
  stop = true;
  other_program.join();
  std::cout << saved << " saved whole, " << refused << " refused; opened " << opened[kWithStore] << " with the store, "
            << opened[kCopyTaken] << " with its copy taken, " << opened[kWithoutStore] << " without it\n";
  EXPECT_GE(opened[kWithStore], kEnough);
  EXPECT_GE(opened[kCopyTaken], kEnough);
  EXPECT_GE(opened[kWithoutStore], kEnough);
  EXPECT_GT(saved, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace missing_store_copy_test
}  // namespace
}  // namespace datasource
