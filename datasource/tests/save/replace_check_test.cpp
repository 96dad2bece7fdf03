// The save's last step: the written file and the target are exchanged in one step, and the file
// that was replaced is looked at where it then stands before it is removed. Another program's
// version renamed over the target at any moment of that step is either put back and reported,
// or lands after the save: it is never removed.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "base/file_version.h"
#include "datasource/save/write_container.h"
#include "datasource/tests/save/save_test_support.h"
#include "datasource/tests/temp_folder.h"

namespace {
namespace replace_check_test {

namespace fs = std::filesystem;
using save_testing::entries_of;
using save_testing::read_all;
using save_testing::write_all;

// When, in the replace, another program renames its version over the target.
enum class Moment {
  Never,
  BeforeExchange,       // as the save's last check before the replace has passed
  AfterExchange,        // once the new file stands at the target's name
  BeforeRemoval,        // once the replaced file was accepted, before it is removed
  BeforeExchangeBack,   // a third version, once the other one was refused
  TargetRemoved,        // the target removed, once the other version was refused
  BeforeRenameNoReplace // into a target where nothing stood
};

// The system's replace calls, with another program acting once at the chosen moment; a file
// system that cannot exchange when `exchanges` is false.
class InterferingOps : public datasource::FileOps {
 public:
  InterferingOps(Moment moment, std::function<void()> act, bool exchanges = true)
      : moment_(moment), act_(std::move(act)), exchanges_(exchanges) {}
  int exchange(const fs::path& a, const fs::path& b) const override {
    if (!exchanges_) return EINVAL;
    ++exchange_calls_;
    if (exchange_calls_ == 1) at(Moment::BeforeExchange);
    if (exchange_calls_ == 2) at(Moment::BeforeExchangeBack);
    if (exchange_calls_ == 2 && moment_ == Moment::TargetRemoved) fs::remove(b);
    const int err = FileOps::exchange(a, b);
    if (exchange_calls_ == 1 && err == 0) at(Moment::AfterExchange);
    return err;
  }
  int rename_noreplace(const fs::path& from, const fs::path& to) const override {
    if (!exchanges_) return EINVAL;
    at(Moment::BeforeRenameNoReplace);
    return FileOps::rename_noreplace(from, to);
  }
  int unlink(const fs::path& path) const override {
    at(Moment::BeforeRemoval);
    return FileOps::unlink(path);
  }
  bool acted() const { return acted_; }

 private:
  void at(Moment now) const {
    if (now != moment_ || acted_) return;
    acted_ = true;
    act_();
  }
  Moment moment_;
  std::function<void()> act_;
  bool exchanges_;
  mutable int exchange_calls_ = 0;
  mutable bool acted_ = false;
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
                    bool& replaced_seen) {
    const datasource::EmittedSegments segments{{{"notes/ours.txt", {'o', 'u', 'r', 's'}}}};
    const datasource::SaveHook check = [&](const fs::path& replaced) -> base::Status {
      replaced_seen = true;
      EXPECT_EQ(replaced.parent_path(), folder_.path());
      EXPECT_NE(replaced, target());
      auto now = base::file_version_at(replaced);
      if (now.ok() && *now == expected) return {};
      return base::make_error("another version was put in its place while it was saved");
    };
    return datasource::write_container_atomically(target(), "{}", segments, 0, nullptr, check, ops);
  }
  test_support::TempFolder folder_;
};

TEST_F(ReplaceCheck, AVersionPutInPlaceAtAnyMomentOfTheReplaceIsNeverRemoved) {
  struct Case {
    const char* name;
    Moment moment;
    bool target_exists;
    bool saved;                 // the save reports success
    const char* at_target;      // "ours", or the bytes another program wrote
    bool replaced_seen;         // the check was asked about a replaced file
    const char* kept;           // the bytes kept at a temporary's name, or none
  };
  const Case cases[] = {
      {"nobody else", Moment::Never, true, true, "ours", true, nullptr},
      {"a free target", Moment::Never, false, true, "ours", false, nullptr},
      {"before the exchange", Moment::BeforeExchange, true, false, "theirs", true, nullptr},
      {"after the exchange", Moment::AfterExchange, true, true, "theirs", true, nullptr},
      {"before the replaced file is removed", Moment::BeforeRemoval, true, true, "theirs", true, nullptr},
      {"a third version before the exchange back", Moment::BeforeExchangeBack, true, false, "theirs", true, "third"},
      {"the target removed before the exchange back", Moment::TargetRemoved, true, false, "theirs", true, nullptr},
      {"into a free target", Moment::BeforeRenameNoReplace, false, false, "theirs", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(target());
    if (c.target_exists) write_all(target(), "the version read");
    const auto read = base::file_version_at(target());
    ASSERT_TRUE(read.ok()) << read.error();
    // The moments after a refusal need one to refuse: another version put in place first.
    const bool refused_first = c.moment == Moment::BeforeExchangeBack || c.moment == Moment::TargetRemoved;
    if (refused_first) other_program_saves("theirs");
    InterferingOps ops(c.moment, [&] { other_program_saves(refused_first ? "third" : "theirs"); });

    bool replaced_seen = false;
    const base::Status status = save(ops, *read, replaced_seen);
    EXPECT_EQ(ops.acted(), c.moment != Moment::Never && c.moment != Moment::TargetRemoved);
    EXPECT_EQ(status.ok(), c.saved) << (status.ok() ? "" : status.error());
    EXPECT_EQ(replaced_seen, c.replaced_seen);
    const std::string now = read_all(target());
    if (std::string(c.at_target) == "ours") {
      EXPECT_TRUE(datasource::validate_written_container(target()).ok()) << now;
    } else {
      EXPECT_EQ(now, c.at_target);
    }
    const std::set<std::string> left = save_testing::temporary_files_in(folder_.path());
    if (c.kept == nullptr) {
      EXPECT_TRUE(left.empty()) << *left.begin();
    } else {
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(read_all(folder_.path() / *left.begin()), c.kept);
      EXPECT_NE(status.error().find(*left.begin()), std::string::npos) << status.error();
      fs::remove(folder_.path() / *left.begin());
    }
    if (!c.saved) {
      EXPECT_TRUE(status.error().starts_with("another version was put in its place")) << status.error();
    }
  }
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
    InterferingOps ops(Moment::Never, [] {}, false);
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
