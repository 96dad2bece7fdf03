// The atomic container write: the target is either untouched or replaced by a checked file, and
// no temporary file outlives a failed save.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <random>
#include <thread>

#include "datasource/save/save_location.h"
#include "datasource/save/write_container.h"
#include "datasource/tests/save/save_test_support.h"
#include "datasource/tests/temp_folder.h"
#include "datasource/zip/buffered_file_writer.h"
#include "datasource/zip/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using datasource::EmittedMember;
using datasource::EmittedSegments;
using save_testing::entries_of;
using save_testing::read_all;

enum class Step { None, Create, Write, SilentWrite, Fsync, Close, Rename };

// The system's file operations with one of them failing (or, for SilentWrite, dropping the
// bytes while reporting success).
class FaultyOps : public datasource::FileOps {
 public:
  FaultyOps(Step step, int err, size_t writes_before = 0) : step_(step), err_(err), writes_before_(writes_before) {}
  int create_new(const fs::path& path, int& fd) const override {
    if (step_ == Step::Create) return err_;
    return FileOps::create_new(path, fd);
  }
  ssize_t write(int fd, const void* data, size_t size) const override {
    if ((step_ == Step::Write || step_ == Step::SilentWrite) && writes_++ >= writes_before_) {
      if (step_ == Step::SilentWrite) return static_cast<ssize_t>(size);
      return -err_;
    }
    return FileOps::write(fd, data, size);
  }
  int fsync(int fd) const override { return step_ == Step::Fsync ? err_ : FileOps::fsync(fd); }
  int close(int fd) const override {
    const int err = FileOps::close(fd);
    return step_ == Step::Close ? err_ : err;
  }
  // The replace, whichever way it is made.
  int rename(const fs::path& from, const fs::path& to) const override {
    return step_ == Step::Rename ? err_ : FileOps::rename(from, to);
  }
  int exchange(const fs::path& a, const fs::path& b) const override {
    return step_ == Step::Rename ? err_ : FileOps::exchange(a, b);
  }
  int rename_noreplace(const fs::path& from, const fs::path& to) const override {
    return step_ == Step::Rename ? err_ : FileOps::rename_noreplace(from, to);
  }

 private:
  Step step_;
  int err_;
  size_t writes_before_;
  mutable size_t writes_ = 0;
};

EmittedSegments segments(size_t bytes, uint32_t seed) {
  std::mt19937 random(seed);
  EmittedMember m{"data/B1/2024-06-15/0800Z/full/Heel.dat", std::vector<uint8_t>(bytes)};
  for (auto& b : m.bytes) b = static_cast<uint8_t>(random());
  return EmittedSegments{{std::move(m)}};
}

class WriteContainer : public ::testing::Test {
 protected:
  fs::path target() const { return folder_.path() / "Race 3.tvd3"; }
  base::Status save(const datasource::FileOps& ops = datasource::system_file_ops(),
                    const datasource::SaveHook& hook = nullptr) {
    return datasource::write_container_atomically(target(), R"({"version":"3"})", segments(20000, 1), 1718452800.0,
                                                  hook, nullptr, nullptr, ops);
  }
  test_support::TempFolder folder_;
};

TEST_F(WriteContainer, InjectedFailuresLeaveTheTargetAsItWas) {
  struct Case {
    Step step;
    int err;
    const char* message_start;
  };
  const Case cases[] = {
      {Step::Create, EACCES, "create "},  {Step::Write, ENOSPC, "write: No space left on device"},
      {Step::Write, EIO, "write: "},      {Step::Fsync, EIO, "fsync: Input/output error"},
      {Step::Fsync, ENOSPC, "fsync: "},   {Step::Fsync, EDQUOT, "fsync: "},
      {Step::Close, EIO, "close: "},      {Step::SilentWrite, 0, "validate "},
      {Step::Rename, EXDEV, "rename: "},
  };
  for (const Case& c : cases) {
    save_testing::write_all(target(), "the old document");
    bool hook_called = false;
    FaultyOps ops(c.step, c.err, 1);
    auto status = save(ops, [&](const fs::path&) {
      hook_called = true;
      return base::Status();
    });
    ASSERT_FALSE(status.ok()) << static_cast<int>(c.step);
    EXPECT_TRUE(status.error().starts_with(c.message_start)) << status.error();
    EXPECT_EQ(read_all(target()), "the old document") << status.error();
    EXPECT_EQ(entries_of(folder_.path()), std::set<std::string>{"Race 3.tvd3"}) << status.error();
    EXPECT_EQ(hook_called, c.step == Step::Rename) << status.error();
  }
}

TEST_F(WriteContainer, AMissingWriteBarrierIsLoggedAndTheSaveGoesOn) {
  FaultyOps ops(Step::Fsync, EINVAL);
  testing::internal::CaptureStderr();
  auto status = save(ops);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_NE(log.find("[tavio] save: no write barrier available on "), std::string::npos) << log;
  EXPECT_TRUE(datasource::validate_written_container(target()).ok());
}

TEST_F(WriteContainer, HookSeesTheValidatedTemporaryFileBeforeTheRename) {
  save_testing::write_all(target(), "old");
  fs::path seen;
  auto status = save(datasource::system_file_ops(), [&](const fs::path& temp) {
    seen = temp;
    EXPECT_TRUE(datasource::validate_written_container(temp).ok());
    EXPECT_EQ(read_all(target()), "old");
    return base::Status();
  });
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_EQ(seen.parent_path(), folder_.path());
  const std::string name = seen.filename().string();
  const std::string start = ".Race 3.tvd3.orvansave-";
  ASSERT_TRUE(name.starts_with(start)) << name;
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", start.size()), std::string::npos) << name;
  EXPECT_FALSE(fs::exists(seen));
  EXPECT_EQ(entries_of(folder_.path()), std::set<std::string>{"Race 3.tvd3"});
}

// Any name the file system takes is saved: the temporary's name borrows only as much of the
// target's as leaves room for its own parts, and the leftover of a save killed half-way, named
// the same way, is swept by the next save.
TEST_F(WriteContainer, NamesOfEveryLengthAreSavedAndTheirLeftoversSwept) {
  const std::string e = "\xC3\xA9", replaced = "\xEF\xBF\xBD";
  struct Case {
    std::string name;
    std::string borrowed;  // what the temporary's name holds of it
  };
  const Case cases[] = {
      {"Race 3.tvd3", "Race 3.tvd3"},
      {std::string(198, 'r') + ".tvd3", std::string(198, 'r') + ".tvd3"},  // the longest kept whole
      {std::string(199, 'r') + ".tvd3", std::string(199, 'r') + ".tvd"},
      {std::string(202, 'r') + e + std::string(41, 's') + ".tvd3", std::string(202, 'r')},  // 250 bytes
      {std::string(250, 'r') + ".tvd3", std::string(203, 'r')},
      // Bytes that are no UTF-8 are borrowed as U+FFFD, three bytes each.
      {std::string(245, '\xFF') + ".tvd3", [&] {
         std::string r;
         for (int i = 0; i < 67; ++i) r += replaced;
         return r;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.name.size()) + " bytes");
    const fs::path target = folder_.path() / c.name;
    std::vector<fs::path> temporaries;
    const auto save_target = [&](const datasource::SaveHook& more) {
      return datasource::write_container_atomically(target, "{}", segments(10, 4), 0, [&](const fs::path& temp) {
        temporaries.push_back(temp);
        return more ? more(temp) : base::Status();
      });
    };
    // The first save leaves a leftover as a killed one would: its temporary under another
    // unique name.
    fs::path leftover;
    auto status = save_target([&](const fs::path& temp) {
      std::string name = temp.filename().string();
      name.replace(name.size() - 4, 4, "feed");
      leftover = temp.parent_path() / name;
      fs::copy_file(temp, leftover);
      return base::Status();
    });
    ASSERT_TRUE(status.ok()) << status.error();
    ASSERT_TRUE(save_testing::age(leftover));
    EXPECT_EQ(entries_of(folder_.path()), (std::set<std::string>{c.name, leftover.filename().string()}));
    status = save_target(nullptr);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_TRUE(datasource::validate_written_container(target).ok());
    EXPECT_EQ(entries_of(folder_.path()), std::set<std::string>{c.name});

    for (const fs::path& temp : temporaries) {
      const std::string name = temp.filename().string();
      const std::string start = "." + c.borrowed + ".orvansave-";
      EXPECT_LE(name.size(), 255u);
      ASSERT_TRUE(name.starts_with(start)) << name;
      EXPECT_EQ(name.size() - start.size(), 40u) << name;
      EXPECT_EQ(name.find_first_not_of("0123456789abcdef", start.size()), std::string::npos) << name;
    }
    fs::remove(target);
  }
}

TEST_F(WriteContainer, TheNewFileTakesTheTargetsMode) {
  save_testing::write_all(target(), "old");
  ASSERT_EQ(::chmod(target().c_str(), 0640), 0);
  ASSERT_TRUE(save().ok());
  struct stat st {};
  ASSERT_EQ(::stat(target().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // A new document gets the mode a plain new file would.
  fs::remove(target());
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(save().ok());
  ::umask(mask);
  ASSERT_EQ(::stat(target().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(WriteContainer, ABareFileNameIsWrittenInTheCurrentFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(folder_.path());
  fs::path seen;
  const auto note = [&](const fs::path& temp) {
    seen = temp;
    return base::Status();
  };
  auto status = datasource::write_container_atomically("bare.tvd3", "{}", segments(10, 2), 0, note);
  fs::current_path(before);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_FALSE(seen.has_parent_path()) << seen;
  EXPECT_EQ(entries_of(folder_.path()), std::set<std::string>{"bare.tvd3"});
}

// A document reached through a symbolic link, for the file or for a folder on its way: the file
// the links lead to is the one replaced, its temporary file is made beside it, the leftovers of
// earlier saves beside it are swept, and the links stay links.
TEST_F(WriteContainer, ASaveThroughALinkReplacesTheFileItLeadsTo) {
  struct Link {
    const char* name;  // in docs/
    const char* to;    // as written in the link; "@" stands for the scratch folder
  };
  struct Case {
    const char* name;
    std::vector<Link> links;
    const char* document;  // under docs/
    bool file_exists;
  };
  const Case cases[] = {
      {"a full path", {{"race.tvd3", "@/store/Race 3.tvd3"}}, "race.tvd3", true},
      {"a relative path", {{"race.tvd3", "../store/Race 3.tvd3"}}, "race.tvd3", true},
      {"a link to a link", {{"race.tvd3", "hop.tvd3"}, {"hop.tvd3", "../store/Race 3.tvd3"}}, "race.tvd3", true},
      {"a file not made yet", {{"race.tvd3", "../store/Race 3.tvd3"}}, "race.tvd3", false},
      {"a folder link", {{"shelf", "../store"}}, "shelf/Race 3.tvd3", true},
      {"a folder link to a folder link", {{"shelf", "hop"}, {"hop", "@/store"}}, "shelf/Race 3.tvd3", true},
      // ".." leaves the folder the link led to, as the system reads it, not the link's own folder.
      {"\"..\" after a folder link", {{"up", "@/store"}}, "up/../store/Race 3.tvd3", true},
      {"a link through a folder link", {{"shelf", "../store"}, {"race.tvd3", "shelf/Race 3.tvd3"}}, "race.tvd3",
       true},
      {"a folder link to a file not made yet", {{"shelf", "../store"}}, "shelf/Race 3.tvd3", false},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path scratch = folder_.path() / std::to_string(row++);
    const fs::path docs = scratch / "docs", store = scratch / "store";
    fs::create_directories(docs);
    fs::create_directories(store);
    std::set<std::string> link_names;
    std::vector<std::string> leads_to;
    for (const Link& link : c.links) {
      leads_to.push_back(link.to[0] == '@' ? scratch.string() + (link.to + 1) : link.to);
      fs::create_symlink(leads_to.back(), docs / link.name);
      link_names.insert(link.name);
    }
    const fs::path file = store / "Race 3.tvd3";
    if (c.file_exists) save_testing::write_all(file, "the old document");
    const fs::path leftover = store / ".Race 3.tvd3.orvansave-feed";
    save_testing::write_all(leftover, "half a zip");
    ASSERT_TRUE(save_testing::age(leftover));
    const fs::path document = docs / c.document;
    EXPECT_EQ(datasource::file_behind_links(document)->lexically_normal(), file);

    fs::path temporary;
    auto status = datasource::write_container_atomically(document, "{}", segments(10, 3), 0, [&](const fs::path& temp) {
      temporary = temp;
      return base::Status();
    });
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_TRUE(fs::equivalent(temporary.parent_path(), store)) << temporary;
    for (std::size_t i = 0; i < c.links.size(); ++i) {
      EXPECT_TRUE(fs::is_symlink(docs / c.links[i].name));
      EXPECT_EQ(fs::read_symlink(docs / c.links[i].name).string(), leads_to[i]);
    }
    EXPECT_TRUE(datasource::validate_written_container(file).ok());
    EXPECT_EQ(entries_of(store), std::set<std::string>{"Race 3.tvd3"});
    EXPECT_EQ(entries_of(docs), link_names);
  }
  // Links that lead round in a circle lead to no file: the path is left as it is.
  fs::create_symlink("b.tvd3", folder_.path() / "a.tvd3");
  fs::create_symlink("a.tvd3", folder_.path() / "b.tvd3");
  EXPECT_EQ(*datasource::file_behind_links(folder_.path() / "a.tvd3"), folder_.path() / "a.tvd3");
  fs::create_symlink("there", folder_.path() / "here");
  fs::create_symlink("./here", folder_.path() / "there");
  EXPECT_EQ(*datasource::file_behind_links(folder_.path() / "here/race.tvd3"), folder_.path() / "here/race.tvd3");
}

// A link is followed only where the system would follow it for this user: one that another
// user made in a sticky folder anyone may write to (as in /tmp) could lead the save to replace
// any file of this user's, so it is refused and nothing is written, also as a hop of a chain and
// where the link stands for a folder on the way to the file.
TEST_F(WriteContainer, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
  constexpr uid_t kOtherUser = 4242;
  struct Case {
    const char* name;
    mode_t folder_mode;         // of the folder holding the link
    bool folder_owned_by_other;
    bool link_owned_by_other;
    bool through_own_link;      // reached through a link of this user's in a private folder
    bool folder_link;           // the link is "dir", leading to the user's folder, not the file
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a shared sticky folder", 01777, false, true, false, false, false},
      {"the same reached through a link of this user's", 01777, false, true, true, false, false},
      {"this user's own link there", 01777, false, false, false, false, true},
      {"another user's link in a folder that user owns", 01777, true, true, false, false, true},
      {"another user's link in a folder anyone may write to, not sticky", 0777, false, true, false, false, true},
      {"another user's folder link in a shared sticky folder", 01777, false, true, false, true, false},
      {"the same reached through a link of this user's", 01777, false, true, true, true, false},
      {"this user's own folder link there", 01777, false, false, false, true, true},
      {"another user's folder link in a folder that user owns", 01777, true, true, false, true, true},
      {"another user's folder link in a folder anyone may write to, not sticky", 0777, false, true, false, true, true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path scratch = folder_.path() / std::to_string(row++);
    const fs::path shared = scratch / "shared", mine = scratch / "mine", home = scratch / "home";
    for (const fs::path& folder : {shared, mine, home}) fs::create_directories(folder);
    ASSERT_EQ(::chmod(shared.c_str(), c.folder_mode), 0);
    const fs::path victim = home / "thesis.tvd3";
    save_testing::write_all(victim, "the user's own file");
    // shared/race.tvd3 → the user's file, or shared/dir → ../home, saved as shared/dir/thesis.tvd3.
    const fs::path planted = shared / (c.folder_link ? "dir" : "race.tvd3");
    fs::create_symlink(c.folder_link ? fs::path("../home") : victim, planted);
    if ((c.link_owned_by_other && ::lchown(planted.c_str(), kOtherUser, static_cast<gid_t>(-1)) != 0) ||
        (c.folder_owned_by_other && ::chown(shared.c_str(), kOtherUser, static_cast<gid_t>(-1)) != 0)) {
      GTEST_SKIP() << "links and folders of another user cannot be made here (not run as root)";
    }
    fs::path document = c.folder_link ? planted / "thesis.tvd3" : planted;
    if (c.through_own_link) {
      fs::create_symlink(document, mine / "race.tvd3");
      document = mine / "race.tvd3";
    }

    auto behind = datasource::file_behind_links(document);
    auto status = datasource::write_container_atomically(document, "{}", segments(10, 3), 0, nullptr);
    if (c.followed) {
      ASSERT_TRUE(behind.ok()) << behind.error();
      EXPECT_EQ(*behind, victim);
      ASSERT_TRUE(status.ok()) << status.error();
      EXPECT_TRUE(datasource::validate_written_container(victim).ok());
      continue;
    }
    const std::string refusal = planted.string() +
                                " is a link made by another user in a folder that anyone can write to; it is not "
                                "followed, so nothing was written";
    ASSERT_FALSE(behind.ok());
    EXPECT_EQ(behind.error(), refusal);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), refusal);
    EXPECT_EQ(read_all(victim), "the user's own file");
    EXPECT_EQ(entries_of(home), std::set<std::string>{"thesis.tvd3"});
    EXPECT_EQ(entries_of(shared), std::set<std::string>{planted.filename().string()});
    EXPECT_TRUE(fs::is_symlink(planted));
  }
}

TEST_F(WriteContainer, CopiedMembersDoNotRepeatTheVersionAndBody) {
  const fs::path source = folder_.path() / "source.zip";
  {
    auto file = datasource::BufferedFileWriter::create_new(source);
    ASSERT_TRUE(file.ok());
    datasource::ZipWriter zip(*file, 0);
    const std::string text = "old body";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ASSERT_TRUE(zip.add_file("data/B1/a.dat", bytes).ok());
    ASSERT_TRUE(zip.add_file("document.json", bytes).ok());
    ASSERT_TRUE(zip.add_file(".orvantavio_version", bytes).ok());
    std::string big(5000, 'x');
    ASSERT_TRUE(zip.add_file("data/B1/b.dat", {reinterpret_cast<const uint8_t*>(big.data()), big.size()}).ok());
    ASSERT_TRUE(zip.finish().ok());
    ASSERT_TRUE(file->close().ok());
  }
  auto archive = datasource::open_zip_file(source);
  ASSERT_TRUE(archive.ok());
  auto members = datasource::collect_zip_entries(*archive);
  ASSERT_TRUE(members.ok());
  ASSERT_TRUE(datasource::write_container_atomically(target(), R"({"new":1})",
                                                     datasource::CopiedSegments{*members}, 0, nullptr)
                  .ok());
  auto written = datasource::open_zip_file(target());
  ASSERT_TRUE(written.ok());
  std::vector<std::string> names;
  for (const auto& e : written->entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{".orvantavio_version", "document.json", "data/B1/a.dat", "data/B1/b.dat"}));
  auto copied = datasource::collect_zip_entries(*written);
  ASSERT_TRUE(copied.ok());
  // Stored bytes are copied as they were, compressed or not.
  EXPECT_TRUE(std::ranges::equal((*copied)[3].raw, (*members)[3].raw));
  EXPECT_EQ((*copied)[3].method, (*members)[3].method);
}

// The system's copy between files answering as a given file system or failure would: `answer`
// 0 copies for real; 1 answers as a source that ends early; else -answer. The real copies come
// `chunk` bytes at a time, and the other answer after `real_calls` of them.
class CopyAnswerOps : public datasource::FileOps {
 public:
  CopyAnswerOps(int answer, int real_calls, size_t chunk) : answer_(answer), real_calls_(real_calls), chunk_(chunk) {}
  ssize_t copy_range(int from_fd, uint64_t from_offset, int to_fd, size_t size) const override {
    ++calls_;
    if (answer_ != 0 && calls_ > real_calls_) return answer_ == 1 ? 0 : -answer_;
    return FileOps::copy_range(from_fd, from_offset, to_fd, std::min(size, chunk_));
  }
  mutable int calls_ = 0;

 private:
  int answer_;
  int real_calls_;
  size_t chunk_;
};

TEST_F(WriteContainer, MembersCopiedFileToFileGiveTheSameFileAsWrittenOnes) {
  const fs::path source = folder_.path() / "source.zip";
  {
    auto file = datasource::BufferedFileWriter::create_new(source);
    ASSERT_TRUE(file.ok());
    datasource::ZipWriter zip(*file, 0);
    const EmittedSegments noise = segments(150000, 9);  // random bytes: stored, not compressed
    ASSERT_TRUE(zip.add_file("data/B1/small.dat", {noise.members[0].bytes.data(), 100}).ok());
    ASSERT_TRUE(zip.add_file("data/B1/large.dat", noise.members[0].bytes).ok());
    ASSERT_TRUE(zip.add_file("data/B1/other.dat", {noise.members[0].bytes.data() + 10, 120000}).ok());
    ASSERT_TRUE(zip.finish().ok());
    ASSERT_TRUE(file->close().ok());
  }
  auto archive = datasource::map_zip_file(source);
  ASSERT_TRUE(archive.ok());
  auto members = datasource::collect_zip_entries(*archive);
  ASSERT_TRUE(members.ok());
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const double now = 1718452800.0;
  ASSERT_TRUE(datasource::write_container_atomically(target(), "{}", datasource::CopiedSegments{*members}, now, nullptr)
                  .ok());
  const std::string written_from_memory = read_all(target());

  // The two large members lie end to end in the source, the second's header between them, and
  // its header in the new file differs (another date): one stretch, 270047 bytes long.
  struct Case {
    int answer;
    int real_calls;
    size_t chunk;
    bool ok;
    int calls;  // copy calls expected, 0 for any
  };
  const Case cases[] = {
      {0, 0, SIZE_MAX, true, 1},  // the whole stretch in one call
      {0, 0, 40000, true, 0},     // the real copy, a little at a time
      {1, 0, 0, true, 1},         // a source that ends early: all written instead
      {EXDEV, 1, 40000, true, 2},  // refused after one chunk: the rest written
      // refused with the copy ending inside the gap's header: its first half laid over the copy,
      // the second written after it
      {EINVAL, 3, 50008, true, 4},
      {EINVAL, 4, 50008, true, 5},   // ... or inside the second member
      {ENOSPC, 1, 40000, false, 2},  // a failing copy fails the save, the target as it was
  };
  for (const Case& c : cases) {
    save_testing::write_all(target(), "the old document");
    CopyAnswerOps ops(c.answer, c.real_calls, c.chunk);
    auto status = datasource::write_container_atomically(target(), "{}", datasource::CopiedSegments{*members, fd}, now,
                                                         nullptr, nullptr, nullptr, ops);
    if (c.calls != 0) EXPECT_EQ(ops.calls_, c.calls) << c.answer << " " << c.real_calls;
    ASSERT_EQ(status.ok(), c.ok) << c.answer;
    if (c.ok) {
      EXPECT_EQ(read_all(target()), written_from_memory) << c.answer << " " << c.real_calls;
    } else {
      EXPECT_TRUE(status.error().starts_with("write: No space left on device")) << status.error();
      EXPECT_EQ(read_all(target()), "the old document");
    }
    EXPECT_EQ(entries_of(folder_.path()), (std::set<std::string>{"Race 3.tvd3", "source.zip"})) << c.answer;
  }
  ::close(fd);
}

TEST_F(WriteContainer, MembersMadeWhileWritingGiveTheSameFileAsAList) {
  EmittedSegments list = segments(30000, 5);
  list.members.push_back({"data/B1/2024-06-15/0800Z/full/_metadata.json", std::vector<uint8_t>(200, '{')});
  list.members.push_back({"data/B1/2024-06-15/0800Z/full/empty.dat", {}});
  auto emit_list = [&](const datasource::MemberSink& sink) {
    for (const EmittedMember& m : list.members) {
      if (auto s = sink(m.name, m.bytes); !s.ok()) return s;
    }
    return base::Status{};
  };
  ASSERT_TRUE(datasource::write_container_atomically(target(), "{}", list, 5e8, nullptr).ok());
  const std::string from_list = read_all(target());
  ASSERT_TRUE(
      datasource::write_container_atomically(target(), "{}", datasource::StreamedSegments{emit_list}, 5e8, nullptr)
          .ok());
  EXPECT_EQ(read_all(target()), from_list);

  // An emitter that fails midway fails the save like any other step.
  auto fail_after_one = [&](const datasource::MemberSink& sink) {
    if (auto s = sink(list.members[0].name, list.members[0].bytes); !s.ok()) return s;
    return base::Status(base::make_error("boat B1: gone"));
  };
  auto status =
      datasource::write_container_atomically(target(), "{}", datasource::StreamedSegments{fail_after_one}, 0, nullptr);
  EXPECT_EQ(status.error(), "boat B1: gone");
  EXPECT_EQ(read_all(target()), from_list);
  EXPECT_EQ(entries_of(folder_.path()), std::set<std::string>{"Race 3.tvd3"});
}

TEST_F(WriteContainer, ValidationNamesWhatIsMissing) {
  const fs::path path = folder_.path() / "x.tvd3";
  save_testing::write_all(path, "not a zip");
  auto status = datasource::validate_written_container(path);
  ASSERT_FALSE(status.ok());
  EXPECT_TRUE(status.error().starts_with("validate " + path.string() + ": ")) << status.error();

  fs::remove(path);
  {
    auto file = datasource::BufferedFileWriter::create_new(path);
    ASSERT_TRUE(file.ok());
    datasource::ZipWriter zip(*file, 0);
    ASSERT_TRUE(zip.add_file(".orvantavio_version", std::span<const uint8_t>()).ok());
    ASSERT_TRUE(zip.finish().ok());
    ASSERT_TRUE(file->close().ok());
  }
  status = datasource::validate_written_container(path);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "validate " + path.string() + ": the written container has no document.json");
}

// Syncing guards against a power loss, which a killed process is not; without it the test
// can kill many more saves in its few seconds.
class NoSyncOps : public datasource::FileOps {
 public:
  int fsync(int) const override { return 0; }
  int sync_folder(const fs::path&) const override { return 0; }
};

// A saving process killed at any moment leaves the old or the new file, whole.
TEST_F(WriteContainer, KilledSavesLeaveAWholeDocument) {
  const EmittedSegments contents[] = {segments(30000, 3), segments(30000, 4)};
  const NoSyncOps ops;
  auto save_contents = [&](int k) {
    return datasource::write_container_atomically(target(), k == 0 ? "{\"a\":0}" : "{\"a\":1}", contents[k], 0,
                                                  nullptr, nullptr, nullptr, ops);
  };
  std::string whole[2];
  for (int k : {1, 0}) {
    ASSERT_TRUE(save_contents(k).ok());
    whole[k] = read_all(target());
  }
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(save_contents(0).ok());
  const auto one_save = std::chrono::steady_clock::now() - start;
  const auto max_delay =
      std::min<int64_t>(std::chrono::duration_cast<std::chrono::microseconds>(one_save).count() * 3 / 2 + 50, 15000);

  std::mt19937 random(7);
  int finished = 0;
  for (int round = 0; round < 200; ++round) {
    const std::string before = read_all(target());
    const int next = before == whole[0] ? 1 : 0;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(save_contents(next).ok() ? 0 : 1);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % max_delay));
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0);
      ++finished;
    }
    const std::string after = read_all(target());
    ASSERT_TRUE(after == whole[0] || after == whole[1]) << "round " << round;
    if (WIFEXITED(status)) {
      ASSERT_EQ(after, whole[next]) << "round " << round;
    }
    // A killed save leaves its temporary file behind; only the target may remain.
    for (const auto& name : entries_of(folder_.path())) {
      if (name != target().filename().string()) fs::remove(folder_.path() / name);
    }
  }
  std::cout << "killed saves: " << 200 - finished << " of 200, delays up to " << max_delay << " us\n";
  EXPECT_LT(finished, 200);
}

}  // namespace
