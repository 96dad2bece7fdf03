// Saving within bounded memory: the members a save keeps are copied a piece at a time whatever
// their size, from the column store's copy of the opened file or from the document file itself,
// and a save that runs out of memory fails with a message, leaving the target, the document and
// the folder as they were.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/json/writer.h"
#include "base/read_file.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/loading/loaded_document.h"
#include "datasource/save/save_document.h"
#include "datasource/tests/loading/colstore_fixture.h"
#include "datasource/tests/save/save_test_support.h"
#include "datasource/tests/segments/segment_archive.h"
#include "datasource/tests/support/failing_allocations.h"
#include "datasource/tests/support/large_member_document.h"
#include "datasource/tests/support/resident_memory.h"
#include "datasource/zip/zip_codec.h"
#include "datasource/zip/zip_format.h"

namespace datasource {
namespace {
namespace save_memory_test {

namespace fs = std::filesystem;
using save_testing::entries_of;
using save_testing::read_all;
using test_support::reset_resident_peak;
using test_support::status_bytes;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kLargeMember = 256 * kMiB;

// The members a race of one boat holds besides the one a test adds, as this system writes them.
void add_race_members(test_support::ArchiveBuilder& b, const std::string& body) {
  b.add_text(".orvantavio_version", "3");
  b.add_text("document.json", body);
  b.add_segment("data/B/2024-05-01/0800Z/full/", 1, {1.7e12 + 1000, 1.7e12 + 2000},
                {{"SOG", false, {1, 2}}, {"Lat", true, {59.1, 59.2}}});
  b.add_text("attachments/notes.txt", "Crew: Ann, Bo.\n");
}

constexpr const char* kBody = R"({"version":"3","boats":[{"key":"B","name":"Bee"}]})";

// The bytes of such a race with a video of 300,000 random bytes attached: more than a writer's
// buffer, so that it is copied as a stretch of its own.
std::string race_with_video() {
  test_support::ArchiveBuilder b;
  add_race_members(b, kBody);
  std::mt19937 random(3);
  std::vector<std::uint8_t> video(300000);
  for (auto& byte : video) byte = static_cast<std::uint8_t>(random());
  b.add("attachments/video.bin", video);
  return std::string(b.bytes().begin(), b.bytes().end());
}

// The first member of the file whose bytes do not give the size and CRC-32 its record does,
// read a MiB at a time, with what is wrong; empty when every member is whole.
std::string first_torn_member(const fs::path& path) {
  auto file = base::open_regular_file(path);
  if (!file.ok()) return file.error();
  auto members = scan_zip_members(file->size(), file_read_at(file->fd(), path));
  if (!members.ok()) return members.error();
  for (const StoredZipMember& m : *members) {
    std::uint32_t crc = zip_crc32({});
    if (m.method == zipfmt::kMethodStored) {
      if (m.stored_size != m.uncompressed_size) return m.name + ": sizes differ";
      auto read = read_in_pieces({file->fd(), m.offset, m.stored_size}, kMiB, [&](std::span<const std::uint8_t> piece) {
        crc = zip_crc32(piece, crc);
        return base::Status{};
      });
      if (!read.ok()) return m.name + ": " + read.error();
    } else {
      std::vector<std::uint8_t> stream(m.stored_size);
      if (auto read = file_read_at(file->fd(), path)(m.offset, stream); !read.ok()) return read.error();
      auto inflated = inflate_member(m.name, stream, m.uncompressed_size);
      if (!inflated.ok()) return inflated.error();
      crc = inflated->crc32;
    }
    if (crc != m.crc32) return m.name + ": CRC-32 differs";
  }
  return {};
}

// The large member's record in a saved file: its size and CRC-32.
std::pair<std::uint64_t, std::uint32_t> large_member_record(const fs::path& path) {
  auto entries = scan_zip_file(path);
  if (!entries.ok()) return {};
  for (const ZipEntry& e : *entries) {
    if (e.name == test_support::kLargeMemberName) return {e.uncompressed_size, e.crc32};
  }
  return {};
}

// Lets this process map no more than `headroom` bytes beyond what it has mapped now; false when
// the limit could not be set.
bool limit_address_space(std::uint64_t headroom) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0) return false;
  limit.rlim_cur = static_cast<rlim_t>(status_bytes("VmSize") + headroom);
  return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

class SaveMemory : public test_support::ColstoreTest {
 protected:
  static SaveContext context() {
    SaveContext c;
    c.now = 1718452800.0;
    return c;
  }
};

// A member of 256 MiB, saved by a process that may map no more than 64 MiB beyond what it holds
// once the document is open: with the store's copy removed (copied from the document file), and
// with the copy there (which that process could not map): each whole, copied file to file and a
// piece at a time, the process's peak resident memory a small part of the member's size.
TEST_F(SaveMemory, AMemberLargerThanTheMemoryLeftIsCopiedInPieces) {
  const fs::path path = root_.path() / "race.tvd3";
  const auto crc = test_support::write_document_with_large_member(path, kLargeMember);
  ASSERT_TRUE(crc.ok()) << crc.error();
  for (bool copy_removed : {true, false}) {
    SCOPED_TRACE(copy_removed ? "the store's copy removed" : "the store's copy there");
    const fs::path targets[2] = {root_.path() / "file-to-file.tvd3", root_.path() / "in-pieces.tvd3"};
    const save_testing::ChildReport report = save_testing::run_in_child([&]() -> std::string {
      ::testing::internal::CaptureStderr();
      auto doc = load_document(path);
      ::testing::internal::GetCapturedStderr();
      if (!doc.ok()) return "load: " + doc.error();
      const auto* copy = std::get_if<SourceCopy>(&doc->save_materials);
      if (copy == nullptr || copy->path.empty()) return "no copy of the opened file";
      if (copy_removed) fs::remove(copy->path);
      if (!limit_address_space(64 * kMiB)) return "no limit set";
      if (!copy_removed && map_zip_file(copy->path).ok()) return "the store's copy could still be mapped";
      std::string peaks;
      for (bool in_pieces : {false, true}) {
        save_testing::TestFileOps ops;
        ops.refuse_copies = in_pieces;
        ops.sync = false;
        if (!reset_resident_peak()) return "the peak cannot be counted here";
        const std::uint64_t resident = status_bytes("VmRSS");
        auto saved = save_document_tvd3(*doc, targets[in_pieces ? 1 : 0], context(), ops);
        if (!saved.ok()) return saved.error();
        peaks += fmt::format("{} ", (status_bytes("VmHWM") - resident) / kMiB);
      }
      return peaks;
    });
    ASSERT_TRUE(report.finished) << report.text;
    std::cout << "peak resident growth of the two saves (MiB): " << report.text << "\n";
    unsigned long file_to_file = 999, in_pieces = 999;
    ASSERT_EQ(std::sscanf(report.text.c_str(), "%lu %lu", &file_to_file, &in_pieces), 2) << report.text;
    EXPECT_LT(file_to_file, kLargeMember / kMiB / 8);
    EXPECT_LT(in_pieces, kLargeMember / kMiB / 8);
    for (const fs::path& target : targets) {
      SCOPED_TRACE(target.filename().string());
      EXPECT_EQ(large_member_record(target), std::make_pair(kLargeMember, *crc));
      EXPECT_EQ(first_torn_member(target), "");
      fs::remove(target);
    }
  }
}

// Runs out of memory at one of the save's steps, as an allocation inside it would.
class OutOfMemoryAt : public save_testing::TestFileOps {
 public:
  enum class Step { Write, Copy, Sync };
  explicit OutOfMemoryAt(Step step) : step_(step) {}
  ssize_t write(int fd, const void* data, std::size_t size) const override {
    if (step_ == Step::Write) throw std::bad_alloc();
    return TestFileOps::write(fd, data, size);
  }
  ssize_t copy_range(int from_fd, std::uint64_t from_offset, int to_fd, std::size_t size) const override {
    if (step_ == Step::Copy) throw std::bad_alloc();
    return TestFileOps::copy_range(from_fd, from_offset, to_fd, size);
  }
  int fsync(int fd) const override {
    if (step_ == Step::Sync) throw std::bad_alloc();
    return TestFileOps::fsync(fd);
  }

 private:
  Step step_;
};

// No memory at a step of the save, in its own file or from a hook: the save fails with the
// message, the document's file is as it was, nothing of the save is left beside it, the document
// is unchanged, and the next save goes through.
TEST_F(SaveMemory, RunningOutOfMemoryFailsTheSaveAndLeavesEverythingAsItWas) {
  struct Case {
    const char* name;
    std::optional<OutOfMemoryAt::Step> step;  // none: the hook before the rename
  };
  const Case cases[] = {
      {"writing the new file", OutOfMemoryAt::Step::Write},
      {"copying a member", OutOfMemoryAt::Step::Copy},
      {"putting the file on the device", OutOfMemoryAt::Step::Sync},
      {"the hook before the rename", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root_.path() / "race.tvd3";
    save_testing::write_all(path, race_with_video());
    auto loaded = load_document(path);
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    LoadedDocument doc = std::move(*loaded);
    doc.body.as_object().set("title", "Edited");
    const std::optional<base::FileVersion> version = doc.file_version;
    const std::string before = read_all(path);

    OutOfMemoryAt ops(c.step.value_or(OutOfMemoryAt::Step::Write));
    SaveContext failing = context();
    if (!c.step) failing.on_written = [](const fs::path&) -> base::Status { throw std::bad_alloc(); };
    const save_testing::TestFileOps plain;
    auto saved = save_document_tvd3(doc, path, failing, c.step ? static_cast<const FileOps&>(ops) : plain);
    EXPECT_EQ(saved.error(), path.string() + ": not enough memory to save the document");
    EXPECT_EQ(read_all(path), before);
    EXPECT_EQ(entries_of(root_.path()), (std::set<std::string>{"colstore", "race.tvd3"}));
    EXPECT_EQ(doc.file_version, version);
    EXPECT_EQ(doc.path, path);

    ASSERT_TRUE(save_document_tvd3(doc, path, context()).ok());
    auto again = load_document(path);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->body.find("title")->as_string(), "Edited");
    fs::remove(path);
  }
}

// Takes every block of 64 KiB or more this process can still get and keeps it: from here on such
// an allocation fails, as in a process that has run out of memory (whatever its allocator still
// held from earlier work). Bounded by the limit on its address space, which must be set first.
void use_up_large_blocks() {
  for (std::size_t size = 64 * kMiB; size >= 64 * 1024; size /= 2) {
    while (std::malloc(size) != nullptr) {
    }
  }
}

// A body of a MiB, saved by a process that can get no block of 64 KiB any more: the save's own
// text of the body cannot be made, and it fails with the message instead of ending the program.
TEST_F(SaveMemory, ABodyLargerThanTheMemoryLeftFailsTheSaveWithAMessage) {
  const fs::path path = root_.path() / "race.tvd3";
  test_support::ArchiveBuilder b;
  add_race_members(b, R"({"version":"3","boats":[{"key":"B","name":"Bee"}],"notes":")" + std::string(kMiB, 'x') +
                         R"("})");
  const auto& bytes = b.bytes();
  save_testing::write_all(path, std::string(bytes.begin(), bytes.end()));
  const std::string before = read_all(path);
  const save_testing::ChildReport report = save_testing::run_in_child([&]() -> std::string {
    auto doc = load_document(path);
    if (!doc.ok()) return "load: " + doc.error();
    if (!limit_address_space(4 * kMiB)) return "no limit set";
    use_up_large_blocks();
    auto saved = save_document_tvd3(*doc, path, context());
    return saved.ok() ? "saved" : saved.error();
  });
  ASSERT_TRUE(report.finished) << report.text;
  EXPECT_EQ(report.text, path.string() + ": not enough memory to save the document");
  EXPECT_EQ(read_all(path), before);
  EXPECT_EQ(entries_of(root_.path()), (std::set<std::string>{"colstore", "race.tvd3"}));
}

std::size_t entries_counted(const fs::path& folder) {
  std::size_t count = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
  return count;
}

// Waits for the threads a save started to end (the one that closes the replaced file's
// descriptor): true once the calling thread is the process's only one, false when another is
// still running after a few seconds.
bool only_this_thread_left() {
  for (int wait = 0; wait < 5000; ++wait) {
    if (entries_counted("/proc/self/task") == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A save made, in a child process of its own, with its allocations failing from a given one on.
struct SavePoint {
  // Called in the child: the save.
  std::function<base::Status()> save;
  // Called in the child after a save that failed, once its threads have ended: what is not as it
  // was before the save, or empty.
  std::function<std::string()> check_failed;
  // Called in the child after a save that went through: what is wrong with the saved file, or
  // empty.
  std::function<std::string()> check_saved;
  // Called in this process after each child: puts back what a save that went through changed.
  std::function<void()> undo;
};

constexpr std::string_view kPastTheLast = "past the save's last allocation";

struct PointsTried {
  std::uint64_t points = 0;
  std::uint64_t saved = 0;
  std::vector<std::string> faults;
};

// Makes the save fail at each of its allocations in turn, each in a child process (so that one
// that ends the program is seen as a fault): the save must fail with its message or go through,
// and leave no temporary file and no open descriptor behind either way. Stops at the first point
// past the save's last allocation.
PointsTried try_every_allocation(const fs::path& folder, const std::string& memory_message, const SavePoint& point) {
  PointsTried tried;
  for (std::uint64_t fail_at = 0;; ++fail_at) {
    const save_testing::ChildReport report = save_testing::run_in_child([&]() -> std::string {
      // What the save logs, hundreds of times over.
      if (std::freopen("/dev/null", "w", stderr) == nullptr) return "no /dev/null";
      const std::size_t descriptors = entries_counted("/proc/self/fd");
      test_support::fail_allocations_from(fail_at);
      const base::Status saved = point.save();
      test_support::stop_failing_allocations();
      std::string fault;
      if (!only_this_thread_left()) fault += "a thread of the save is still running; ";
      if (const std::size_t now = entries_counted("/proc/self/fd"); now != descriptors) {
        fault += fmt::format("{} descriptors open before the save, {} after; ", descriptors, now);
      }
      for (const std::string& name : save_testing::temporary_files_in(folder)) fault += name + " left behind; ";
      if (!test_support::allocation_failed()) {
        fault += saved.ok() ? point.check_saved() : "the save failed with \"" + saved.error() + "\"; ";
        return fault.empty() ? std::string(kPastTheLast) : fmt::format("{}: {}", kPastTheLast, fault);
      }
      if (saved.ok()) {
        fault += point.check_saved();
      } else {
        if (saved.error() != memory_message) fault += "the save failed with \"" + saved.error() + "\"; ";
        fault += point.check_failed();
      }
      return fault.empty() ? (saved.ok() ? "saved" : "failed") : fault;
    });
    point.undo();
    // Each point starts from the same folder, whatever the one before left.
    for (const std::string& name : save_testing::temporary_files_in(folder)) fs::remove(folder / name);
    if (report.finished && report.text.starts_with(kPastTheLast)) {
      if (report.text != kPastTheLast) tried.faults.push_back(report.text);
      break;
    }
    ++tried.points;
    if (report.finished && report.text == "saved") {
      ++tried.saved;
    } else if (!report.finished || report.text != "failed") {
      tried.faults.push_back(fmt::format("allocation {}: {}{}", fail_at, report.finished ? "" : "ended: ", report.text));
    }
  }
  return tried;
}

class SaveAtEveryAllocation : public SaveMemory {
 protected:
  // The document file read back, with the store off: empty when it loads and every member is
  // whole, else what is wrong.
  static std::string read_back(const fs::path& path, const std::function<std::string(const LoadedDocument&)>& check) {
    store_off();
    auto doc = load_document(path);
    ::unsetenv("ORVAN_TAVIO_COLSTORE");
    if (!doc.ok()) return "the saved file does not load: " + doc.error() + "; ";
    if (std::string torn = first_torn_member(path); !torn.empty()) return "the saved file is torn: " + torn + "; ";
    return check(*doc);
  }

  // Tries every allocation of the save into `target` (try_every_allocation) and says how many.
  void expect_every_allocation_handled(const fs::path& target, const SavePoint& point) {
    const auto start = std::chrono::steady_clock::now();
    const PointsTried tried =
        try_every_allocation(root_.path(), target.string() + ": not enough memory to save the document", point);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << fmt::format("{} allocations failed in turn, {} of those saves went through; {:.1f} s\n", tried.points,
                             tried.saved, took.count());
    EXPECT_GT(tried.points, 100u);
    EXPECT_TRUE(tried.faults.empty()) << fmt::format("{}", fmt::join(tried.faults, "\n"));
  }

  static constexpr int kRows = 200;
  // A .tvd2 document of kRows rows, opened while its channel data could not be extracted.
  void open_old_format(LoadedDocument& doc) {
    std::string text =
        R"({"mainBoatKey":"A","title":"Old","boats":[{"key":"A","logFiles":[{"key":"l","columns":["X","Y"],)"
        R"("raceInfo":{"legs":[{"time":"2023-11-14T22:13:20Z"}]},"index":[)";
    std::string values;
    for (int row = 0; row < kRows; ++row) {
      text += fmt::format("{}{}", row ? "," : "", 1700000000 + row);
      values += fmt::format("{}[{},{}]", row ? "," : "", row % 17, row % 5 == 0 ? "null" : std::to_string(row));
    }
    text += "],\"values\":[" + values + "]}]}]}";
    const fs::path path = root_.path() / "old.tvd2";
    save_testing::write_all(path, text);
    store_off();
    auto loaded = load_document(path);
    ::unsetenv("ORVAN_TAVIO_COLSTORE");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    doc = std::move(*loaded);
    ASSERT_TRUE(std::holds_alternative<InlineLogs>(doc.channels));
    ASSERT_TRUE(std::holds_alternative<Refused>(doc.save_materials));
  }
};

// A save over the document's own file, its members read and written a piece at a time (copies
// between files refused, as from a store on another file system), with every one of its
// allocations made to fail in turn.
TEST_F(SaveAtEveryAllocation, SavingOverTheDocument) {
  const fs::path path = root_.path() / "race.tvd3";
  const std::string before = race_with_video();
  save_testing::write_all(path, before);
  auto loaded = load_document(path);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  LoadedDocument doc = std::move(*loaded);
  doc.body.as_object().set("title", "Edited");
  const std::string body = base::json::to_compact(doc.body);
  const std::optional<base::FileVersion> version = doc.file_version;
  save_testing::TestFileOps ops;
  ops.refuse_copies = true;
  ops.sync = false;

  SavePoint point;
  point.save = [&] { return save_document_tvd3(doc, path, context(), ops); };
  point.check_failed = [&] {
    std::string fault;
    if (read_all(path) != before) fault += "the document file changed; ";
    if (base::json::to_compact(doc.body) != body || doc.file_version != version || doc.path != path) {
      fault += "the document changed; ";
    }
    return fault;
  };
  point.check_saved = [&] {
    return read_back(path, [](const LoadedDocument& saved) -> std::string {
      const base::json::JsonValue* title = saved.body.find("title");
      if (title == nullptr || !title->is_string() || title->as_string() != "Edited") return "the edit was not saved; ";
      return {};
    });
  };
  point.undo = [&] {
    if (read_all(path) != before) save_testing::write_all(path, before);
  };
  expect_every_allocation_handled(path, point);
}

// A .tvd2 document opened while its channel data could not be extracted, saved as a .tvd3 (the
// save extracts it first), with every one of the save's allocations made to fail in turn: a save
// that fails leaves the document as it was opened, and a later save still converts it.
TEST_F(SaveAtEveryAllocation, ConvertingAnOldFormatDocument) {
  LoadedDocument doc;
  ASSERT_NO_FATAL_FAILURE(open_old_format(doc));
  const std::string body = base::json::to_compact(doc.body);
  const fs::path target = root_.path() / "new.tvd3";
  const fs::path store = *colstore_instance_dir();
  const std::set<std::string> store_folders = entries_of(store);

  const auto converted = [&](const LoadedDocument& saved) -> std::string {
    auto channels = boat_channel_data(saved, "A");
    if (!channels.ok()) return "the saved channels do not read: " + channels.error() + "; ";
    if (channels->len() != kRows) return fmt::format("{} rows saved of {}; ", channels->len(), kRows);
    return {};
  };
  SavePoint point;
  point.save = [&] { return save_document_tvd3(doc, target, context()); };
  point.check_failed = [&] {
    std::string fault;
    if (fs::exists(target)) fault += "the target was written; ";
    // Failed in the extraction: as it was opened, and nothing of it left in the store. Failed
    // after it: converted whole, its channels in the store's new folder.
    const bool same_body = base::json::to_compact(doc.body) == body;
    const bool as_opened = std::holds_alternative<InlineLogs>(doc.channels) &&
                           std::holds_alternative<Refused>(doc.save_materials) && same_body;
    const bool converted_whole = std::holds_alternative<Stored>(doc.channels) &&
                                 std::holds_alternative<Reemit>(doc.save_materials) && !same_body;
    if (!as_opened && !converted_whole) fault += "the document is half converted; ";
    if (entries_of(store).size() != store_folders.size() + (converted_whole ? 1 : 0)) {
      fault += fmt::format("{} folders in the column store, {} before; ", entries_of(store).size(),
                           store_folders.size());
    }
    if (auto again = save_document_tvd3(doc, target, context()); !again.ok()) {
      return fault + "the next save failed: " + again.error() + "; ";
    }
    return fault + read_back(target, converted);
  };
  point.check_saved = [&] { return read_back(target, converted); };
  point.undo = [&] {
    fs::remove(target);
    for (const std::string& name : entries_of(store)) {
      if (!store_folders.contains(name)) fs::remove_all(store / name);
    }
  };
  expect_every_allocation_handled(target, point);
}

// The same conversion with no memory left at all from one of its allocations on, not even for
// the text of an error: the column store's folder that the extraction was making goes all the
// same, at each allocation of the extraction in turn, each in a child process of its own.
TEST_F(SaveAtEveryAllocation, ConvertingWithNoMemoryLeftAtAllLeavesNoStoreFolderBehind) {
  LoadedDocument doc;
  ASSERT_NO_FATAL_FAILURE(open_old_format(doc));
  const fs::path target = root_.path() / "new.tvd3";
  const fs::path store = *colstore_instance_dir();
  const std::set<std::string> store_folders = entries_of(store);
  constexpr std::string_view kExtracted = "extracted";
  std::uint64_t points = 0;
  std::vector<std::string> faults;
  for (std::uint64_t fail_at = 0;; ++fail_at) {
    const save_testing::ChildReport report = save_testing::run_in_child([&]() -> std::string {
      if (std::freopen("/dev/null", "w", stderr) == nullptr) return "no /dev/null";
      test_support::fail_every_allocation_from(fail_at);
      try {
        (void)save_document_tvd3(doc, target, context());
      } catch (const std::bad_alloc&) {
      }
      test_support::stop_failing_allocations();
      if (std::holds_alternative<Stored>(doc.channels)) return std::string(kExtracted);
      return entries_of(store) == store_folders ? "" : "a folder of the column store is left; ";
    });
    fs::remove(target);
    for (const std::string& name : entries_of(store)) {
      if (!store_folders.contains(name)) fs::remove_all(store / name);
    }
    if (report.finished && report.text == kExtracted) break;
    ++points;
    if (!report.finished || !report.text.empty()) {
      faults.push_back(fmt::format("allocation {}: {}{}", fail_at, report.finished ? "" : "ended: ", report.text));
    }
  }
  std::cout << fmt::format("{} allocations of the extraction failed in turn\n", points);
  EXPECT_GT(points, 10u);
  EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));
}

}  // namespace save_memory_test
}  // namespace
}  // namespace datasource
