// The save's last step: the written file and the target are exchanged in one step, and the file
// that was replaced is looked at where it then stands before it is removed. Another program's
// version renamed over the target at any moment of that step is either put back and reported,
// or lands after the save: it is never removed. The target ends with the newest version another
// program put there; one the save took off the target and could not give back is kept beside
// it, under a name the cleanup of a save's leftovers never takes. A folder, a named pipe or a
// socket at the target goes straight back.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "base/file_version.h"
#include "datasource/save/save_leftovers.h"
#include "datasource/save/write_container.h"
#include "datasource/tests/save/save_test_support.h"
#include "datasource/tests/temp_folder.h"

namespace {
namespace replace_check_test {

namespace fs = std::filesystem;
using save_testing::entries_of;
using save_testing::read_all;
using save_testing::write_all;

// When, in the replace, another program acts.
enum class Moment {
  Never,
  BeforeExchange,        // as the save's last check before the replace has passed
  AfterExchange,         // once the new file stands at the target's name
  BeforeRemoval,         // once the replaced file was accepted, before it is removed
  BeforeExchangeBack,    // once the other version was refused
  BeforeSecondExchange,  // once the exchange back brought a third version
  TargetRemoved,         // the target removed, once the other version was refused
  BeforeRenameBack,      // into the target emptied once the other version was refused
  BeforeRenameNoReplace  // into a target where nothing stood
};

// The system's replace calls, with another program acting at the chosen moments (the act is told
// which of them this is, from 0); a file system that cannot exchange when `exchanges` is false,
// and an exchange back that fails when `exchanges_back` is false.
class InterferingOps : public datasource::FileOps {
 public:
  InterferingOps(std::set<Moment> moments, std::function<void(int)> act, bool exchanges = true,
                 bool exchanges_back = true)
      : moments_(std::move(moments)), act_(std::move(act)), exchanges_(exchanges), exchanges_back_(exchanges_back) {}
  int exchange(const fs::path& a, const fs::path& b) const override {
    if (!exchanges_) return EINVAL;
    ++exchange_calls_;
    if (exchange_calls_ == 1) at(Moment::BeforeExchange);
    if (exchange_calls_ == 2) at(Moment::BeforeExchangeBack);
    if (exchange_calls_ == 3) at(Moment::BeforeSecondExchange);
    if (exchange_calls_ == 2 && moments_.contains(Moment::TargetRemoved)) fs::remove(b);
    if (exchange_calls_ >= 2 && !exchanges_back_) return EIO;
    const int err = FileOps::exchange(a, b);
    if (exchange_calls_ == 1 && err == 0) at(Moment::AfterExchange);
    return err;
  }
  int rename_noreplace(const fs::path& from, const fs::path& to) const override {
    if (!exchanges_) return EINVAL;
    at(exchange_calls_ <= 1 ? Moment::BeforeRenameNoReplace : Moment::BeforeRenameBack);
    return FileOps::rename_noreplace(from, to);
  }
  int unlink(const fs::path& path) const override {
    at(Moment::BeforeRemoval);
    return FileOps::unlink(path);
  }
  int acts() const { return acts_; }

 private:
  void at(Moment now) const {
    if (!moments_.contains(now) || done_.contains(now)) return;
    done_.insert(now);
    act_(acts_++);
  }
  std::set<Moment> moments_;
  std::function<void(int)> act_;
  bool exchanges_;
  bool exchanges_back_;
  mutable int exchange_calls_ = 0;
  mutable int acts_ = 0;
  mutable std::set<Moment> done_;
};

// The same, with no descriptor to be had beyond the one the written file gets until another
// program acts: the process's limit is set just above it.
class NoDescriptorsOps : public InterferingOps {
 public:
  NoDescriptorsOps(std::set<Moment> moments, std::function<void(int)> act, const struct rlimit& limit)
      : InterferingOps(std::move(moments), std::move(act)), limit_(limit) {}
  int create_new(const fs::path& path, int& fd) const override {
    const int err = FileOps::create_new(path, fd);
    if (err == 0) {
      const struct rlimit limited {static_cast<rlim_t>(fd + 1), limit_.rlim_max};
      EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
    }
    return err;
  }

 private:
  struct rlimit limit_;
};

class ReplaceCheck : public ::testing::Test {
 protected:
  fs::path target() const { return folder_.path() / "race.tvd3"; }
  // Another program's save: a new file with `bytes`, renamed over the target.
  void other_program_saves(const std::string& bytes) const {
    const fs::path written = folder_.path() / "other.tmp";
    write_all(written, bytes);
    fs::rename(written, target());
  }
  // A save that accepts replacing only the version it read, `expected` (none: a free target).
  base::Status save(const datasource::FileOps& ops, const std::optional<base::FileVersion>& expected,
                    bool& replaced_seen, std::optional<fs::path>* kept_aside = nullptr) {
    const datasource::EmittedSegments segments{{{"notes/ours.txt", {'o', 'u', 'r', 's'}}}};
    const datasource::SaveHook check = [&](const fs::path& replaced) -> base::Status {
      replaced_seen = true;
      EXPECT_EQ(replaced.parent_path(), folder_.path());
      EXPECT_NE(replaced, target());
      auto now = base::file_version_at(replaced);
      if (now.ok() && *now == expected) return {};
      return base::make_error("another version was put in its place while it was saved");
    };
    const datasource::KeptAsideHook told = [&](const fs::path& kept) {
      if (kept_aside != nullptr) *kept_aside = kept;
    };
    return datasource::write_container_atomically(target(), "{}", segments, 0, nullptr, check, told, ops);
  }
  // The files a save kept beside the target: "race (kept <date and time>).tvd3".
  std::set<std::string> kept_files() const {
    std::set<std::string> kept;
    for (const std::string& name : entries_of(folder_.path())) {
      if (name.starts_with("race (kept ") && name.ends_with(").tvd3")) kept.insert(name);
    }
    return kept;
  }
  test_support::TempFolder folder_;
};

TEST_F(ReplaceCheck, AVersionPutInPlaceAtAnyMomentOfTheReplaceIsNeverRemoved) {
  struct Case {
    const char* name;
    std::set<Moment> moments;
    bool target_exists;
    bool saved;               // the save reports success
    const char* at_target;    // "ours", or the bytes another program wrote
    bool replaced_seen;       // the check was asked about a replaced file
    const char* kept;         // the bytes kept beside the target, or none
    bool exchanges_back = true;
  };
  const Case cases[] = {
      {"nobody else", {}, true, true, "ours", true, nullptr},
      {"a free target", {}, false, true, "ours", false, nullptr},
      {"before the exchange", {Moment::BeforeExchange}, true, false, "theirs", true, nullptr},
      {"after the exchange", {Moment::AfterExchange}, true, true, "theirs", true, nullptr},
      {"before the replaced file is removed", {Moment::BeforeRemoval}, true, true, "theirs", true, nullptr},
      {"a third version before the exchange back", {Moment::BeforeExchangeBack}, true, false, "third", true,
       "theirs"},
      {"a third and a fourth version during the exchanges back",
       {Moment::BeforeExchangeBack, Moment::BeforeSecondExchange}, true, false, "fourth", true, "third"},
      {"the target removed before the exchange back", {Moment::TargetRemoved}, true, false, "theirs", true, nullptr},
      {"the target removed, then a third version put there",
       {Moment::TargetRemoved, Moment::BeforeRenameBack}, true, false, "third", true, "theirs"},
      {"an exchange back that fails", {}, true, false, "ours", true, "theirs", false},
      {"into a free target", {Moment::BeforeRenameNoReplace}, false, false, "theirs", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target());
    if (c.target_exists) write_all(target(), "the version read");
    const auto read = base::file_version_at(target());
    ASSERT_TRUE(read.ok()) << read.error();
    // The moments after a refusal need one to refuse: another version put in place first.
    const bool refused_first = c.moments.contains(Moment::TargetRemoved) ||
                               c.moments.contains(Moment::BeforeExchangeBack) || !c.exchanges_back;
    if (refused_first) other_program_saves("theirs");
    InterferingOps ops(
        c.moments,
        [&](int act) { other_program_saves(!refused_first ? "theirs" : act == 0 ? "third" : "fourth"); }, true,
        c.exchanges_back);

    bool replaced_seen = false;
    std::optional<fs::path> told;
    const base::Status status = save(ops, *read, replaced_seen, &told);
    EXPECT_EQ(ops.acts(), static_cast<int>(c.moments.size() - (c.moments.contains(Moment::TargetRemoved) ? 1 : 0)));
    EXPECT_EQ(status.ok(), c.saved) << (status.ok() ? "" : status.error());
    EXPECT_EQ(replaced_seen, c.replaced_seen);
    const std::string now = read_all(target());
    if (std::string(c.at_target) == "ours") {
      EXPECT_TRUE(datasource::validate_written_container(target()).ok()) << now;
    } else {
      EXPECT_EQ(now, c.at_target);
    }
    // A later save's cleanup of leftovers, however old they are, leaves the kept version alone.
    (void)datasource::remove_save_leftovers(target(), std::chrono::seconds(0));
    std::set<std::string> left = entries_of(folder_.path());
    left.erase("race.tvd3");
    if (c.kept == nullptr) {
      EXPECT_EQ(left, std::set<std::string>{});
      EXPECT_FALSE(told);
    } else {
      EXPECT_EQ(left, kept_files());
      if (left.size() == 1) {
        const fs::path path = folder_.path() / *left.begin();
        EXPECT_EQ(read_all(path), c.kept);
        EXPECT_EQ(told, path);
        EXPECT_NE(status.error().find(path.string()), std::string::npos) << status.error();
      } else {
        ADD_FAILURE() << "left beside the target: " << left.size();
      }
    }
    if (!c.saved) {
      EXPECT_TRUE(status.error().starts_with("another version was put in its place")) << status.error();
    }
    // The next case starts from an empty folder, whatever this one left.
    for (const std::string& name : entries_of(folder_.path())) fs::remove(folder_.path() / name);
  }
}

// A link that another program put at the target is looked through by the check, as the file it
// leads to: a link to the version read is replaced like that version.
TEST_F(ReplaceCheck, ALinkPutAtTheTargetIsCheckedAsTheFileItLeadsTo) {
  write_all(target(), "the version read");
  const auto read = base::file_version_at(target());
  ASSERT_TRUE(read.ok());
  const fs::path moved = folder_.path() / "moved.tvd3";
  InterferingOps ops({Moment::BeforeExchange}, [&](int) {
    fs::rename(target(), moved);
    fs::create_symlink(moved.filename(), target());
  });
  bool replaced_seen = false;
  const base::Status status = save(ops, *read, replaced_seen);
  ASSERT_TRUE(status.ok()) << status.error();
  EXPECT_TRUE(replaced_seen);
  EXPECT_FALSE(fs::is_symlink(target()));
  EXPECT_TRUE(datasource::validate_written_container(target()).ok());
  EXPECT_EQ(read_all(moved), "the version read");
  EXPECT_EQ(entries_of(folder_.path()), (std::set<std::string>{"moved.tvd3", "race.tvd3"}));
}

// Save As onto a name where no file but a folder, a named pipe or a socket stands: the exchange
// takes it as readily as a file, and it goes straight back, whatever the check would say. The
// save fails with what stands there, and nothing else is left.
TEST_F(ReplaceCheck, WhatIsNoFileGoesStraightBack) {
  struct Case {
    const char* kind;
    std::function<void(const fs::path&)> make;
    fs::file_type type;
  };
  const Case cases[] = {
      {"a folder",
       [](const fs::path& at) {
         fs::create_directory(at);
         write_all(at / "notes.txt", "the folder's own");
       },
       fs::file_type::directory},
      {"a named pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, fs::file_type::fifo},
      {"a socket",
       [](const fs::path& at) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         ASSERT_GE(fd, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         ASSERT_LT(at.native().size(), sizeof address.sun_path);
         std::strcpy(address.sun_path, at.c_str());
         EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       fs::file_type::socket},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    c.make(target());
    bool replaced_seen = false;
    // A check that accepts anything, as that of a Save As into another file does.
    const datasource::SaveHook accepts = [&](const fs::path&) -> base::Status {
      replaced_seen = true;
      return {};
    };
    const datasource::EmittedSegments segments{{{"notes/ours.txt", {'o', 'u', 'r', 's'}}}};
    const base::Status status =
        datasource::write_container_atomically(target(), "{}", segments, 0, nullptr, accepts);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), target().string() + ": " + c.kind + " stands there, not a document; it is left as it is");
    EXPECT_FALSE(replaced_seen);
    EXPECT_EQ(fs::symlink_status(target()).type(), c.type);
    EXPECT_EQ(entries_of(folder_.path()), std::set<std::string>{"race.tvd3"});
    if (c.type == fs::file_type::directory) {
      EXPECT_EQ(read_all(target() / "notes.txt"), "the folder's own");
    }
    fs::remove_all(target());
  }
}

// The save tells its own file from another by what the written file's descriptor named, even
// where no descriptor is left to hold the file by: with the process's descriptors used up right
// after the file was made, a third version put at the target while the save puts back the one
// it refused is never taken for the save's own and removed.
TEST_F(ReplaceCheck, WithNoDescriptorLeftTheSavesOwnFileIsStillKnown) {
  write_all(target(), "the version read");
  const auto read = base::file_version_at(target());
  ASSERT_TRUE(read.ok());
  other_program_saves("theirs");
  struct rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  NoDescriptorsOps ops(
      {Moment::BeforeExchangeBack},
      [&](int) {
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
        other_program_saves("third");
      },
      before);
  bool replaced_seen = false;
  const base::Status status = save(ops, *read, replaced_seen);
  EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
  ASSERT_EQ(ops.acts(), 1);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(read_all(target()), "third");
  const std::set<std::string> kept = kept_files();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(read_all(folder_.path() / *kept.begin()), "theirs");
}

// A check that could not be made (no memory left for it) keeps the replaced file where it was.
TEST_F(ReplaceCheck, ACheckThatRunsOutOfMemoryPutsTheReplacedFileBack) {
  write_all(target(), "the version read");
  const datasource::EmittedSegments segments{{{"notes/ours.txt", {'o', 'u', 'r', 's'}}}};
  const datasource::SaveHook check = [](const fs::path&) -> base::Status { throw std::bad_alloc(); };
  EXPECT_THROW((void)datasource::write_container_atomically(target(), "{}", segments, 0, nullptr, check),
               std::bad_alloc);
  EXPECT_EQ(read_all(target()), "the version read");
  EXPECT_EQ(entries_of(folder_.path()), std::set<std::string>{"race.tvd3"});
}

// Where the file system cannot exchange two files, the plain rename of before replaces the
// target; the check before it is all there is, and the replaced file is not asked about.
TEST_F(ReplaceCheck, AFileSystemThatCannotExchangeGetsAPlainRename) {
  for (const bool target_exists : {true, false}) {
    SCOPED_TRACE(target_exists ? "over a file" : "into a free target");
    fs::remove(target());
    if (target_exists) write_all(target(), "the version read");
    const auto read = base::file_version_at(target());
    ASSERT_TRUE(read.ok());
    InterferingOps ops({}, [](int) {}, false);
    bool replaced_seen = false;
    const base::Status status = save(ops, *read, replaced_seen);
    ASSERT_TRUE(status.ok()) << status.error();
    EXPECT_FALSE(replaced_seen);
    EXPECT_TRUE(datasource::validate_written_container(target()).ok());
    EXPECT_EQ(entries_of(folder_.path()), std::set<std::string>{"race.tvd3"});
  }
}

}  // namespace replace_check_test
}  // namespace
