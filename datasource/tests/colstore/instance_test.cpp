#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>

#include "datasource/colstore/instance.h"
#include "datasource/tests/temp_folder.h"

namespace fs = std::filesystem;

namespace datasource {
using test_support::TempFolder;
namespace {

// A child process that holds an exclusive lock on a file until it is killed.
class LockHolder {
 public:
  explicit LockHolder(const fs::path& file) {
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(file.c_str(), O_RDWR | O_CREAT, 0600);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      (void)!::write(ready[1], "x", 1);
      for (;;) ::pause();
    }
    char c;
    EXPECT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  void stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  ~LockHolder() { stop(); }

 private:
  pid_t pid_ = -1;
};

void set_age(const fs::path& p, std::chrono::duration<double> age) {
  auto when = fs::file_time_type::clock::now() -
              std::chrono::duration_cast<fs::file_time_type::duration>(age);
  fs::last_write_time(p, when);
}

TEST(ColstoreInstance, CreatesLocksSweepsAndRemoves) {
  TempFolder tmp;
  fs::path root = tmp.path() / "colstore";
  fs::create_directories(root);
  // Siblings: a dead instance (lock file not held), a live one (held by another process),
  // folders without a lock file of several ages, and plain files.
  fs::create_directories(root / "dead");
  std::ofstream(root / "dead" / "owner.lock");
  fs::create_directories(root / "live");
  LockHolder live(root / "live" / "owner.lock");
  for (const char* name : {"young", "old", "future"}) fs::create_directories(root / name);
  set_age(root / "young", std::chrono::seconds(3599));
  set_age(root / "old", std::chrono::seconds(3601));
  set_age(root / "future", std::chrono::seconds(-600));
  std::ofstream(root / "plain.txt") << "x";

  auto instance = open_colstore_instance_at(root);
  ASSERT_TRUE(instance.has_value());
  EXPECT_TRUE(fs::exists(instance->folder() / "owner.lock"));
  EXPECT_TRUE(fs::exists(root / "init.lock"));
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(root)) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"live", "young", "future", "plain.txt", "init.lock",
                                         instance->folder().filename().string()}));
  // The own folder is locked: a second sweep from another instance keeps it.
  auto other = open_colstore_instance_at(root);
  ASSERT_TRUE(other.has_value());
  EXPECT_TRUE(fs::exists(instance->folder()));
  EXPECT_TRUE(fs::exists(root / "live"));
  // Once the live process ends, the next sweep removes its folder.
  live.stop();
  auto third = open_colstore_instance_at(root);
  EXPECT_FALSE(fs::exists(root / "live"));
  fs::path folder = instance->folder();
  instance.reset();
  EXPECT_FALSE(fs::exists(folder));
}

TEST(ColstoreInstance, BusyStartLockIsWaitedForTwoSecondsThenSkipped) {
  TempFolder tmp;
  fs::path root = tmp.path() / "colstore";
  fs::create_directories(root);
  LockHolder holder(root / "init.lock");
  testing::internal::CaptureStderr();
  auto start = std::chrono::steady_clock::now();
  auto instance = open_colstore_instance_at(root);
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(instance.has_value());
  EXPECT_GE(waited, 1.9);
  EXPECT_EQ(err, "[tavio] column store: init.lock busy, continuing without it\n");
}

TEST(ColstoreInstance, RootMustBeThisUsersRealFolder) {
  TempFolder tmp;
  fs::create_directories(tmp.path() / "real");
  fs::create_symlink(tmp.path() / "real", tmp.path() / "link");
  std::ofstream(tmp.path() / "file");
  for (const char* name : {"link", "file"}) {
    testing::internal::CaptureStderr();
    auto instance = open_colstore_instance_at(tmp.path() / name);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(instance.has_value()) << name;
    EXPECT_EQ(err.rfind("[tavio] column store root " + (tmp.path() / name).string() + ": ", 0), 0u) << err;
  }
  // A fresh root is private.
  auto instance = open_colstore_instance_at(tmp.path() / "a" / "b");
  ASSERT_TRUE(instance.has_value());
  struct stat st;
  ASSERT_EQ(::stat((tmp.path() / "a" / "b").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Every level below the temporary-files folder is checked, not only the last: a planted
// "OrvanTavioEngine-<uid>" that others may write into is refused and a fresh private folder is
// used instead; the planted one is left as it is. (A level of this user that others may only
// read is closed to them and used.)
TEST(ColstoreInstance, APlantedFolderAtAnyLevelIsRefusedForAFreshPrivateOne) {
  const std::string engine = "OrvanTavioEngine-" + std::to_string(::getuid());
  struct Case {
    std::string open_level;  // the level planted open to everybody
  };
  for (const Case& c : {Case{engine}, Case{engine + "/colstore"}}) {
    SCOPED_TRACE(c.open_level);
    TempFolder tmp;
    fs::create_directories(tmp.path() / engine / "colstore");
    ASSERT_EQ(::chmod((tmp.path() / engine).c_str(), 0700), 0);
    ASSERT_EQ(::chmod((tmp.path() / engine / "colstore").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((tmp.path() / c.open_level).c_str(), 0777), 0);
    testing::internal::CaptureStderr();
    auto instance = open_colstore_instance_under(tmp.path(), ::getuid());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(instance.has_value()) << err;
    EXPECT_EQ(err, "[tavio] column store root refused: " + (tmp.path() / c.open_level).string() +
                       ": is writable by other users (mode 0777); using a fresh private folder instead\n");
    const fs::path root = instance->folder().parent_path();
    EXPECT_EQ(root.filename(), "colstore");
    EXPECT_EQ(root.parent_path().parent_path(), tmp.path());
    EXPECT_TRUE(root.parent_path().filename().string().starts_with(engine + "-")) << root;
    for (const fs::path& level : {root.parent_path(), root}) {
      struct stat st;
      ASSERT_EQ(::lstat(level.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0700u) << level;
    }
    EXPECT_TRUE(fs::is_empty(tmp.path() / engine / "colstore"));
  }
  // A sound tree is used as it is.
  TempFolder tmp;
  testing::internal::CaptureStderr();
  auto instance = open_colstore_instance_under(tmp.path(), ::getuid());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(instance.has_value());
  EXPECT_EQ(instance->folder().parent_path(), tmp.path() / engine / "colstore");
}

// A level owned by someone else is refused too. The tree here is this user's, so the test says
// the owner should be another user: every level fails, the fresh folder's too, and there is no
// store rather than one in a folder of the wrong owner.
TEST(ColstoreInstance, ALevelOfAnotherOwnerIsRefused) {
  const std::string engine = "OrvanTavioEngine-" + std::to_string(::getuid());
  TempFolder tmp;
  testing::internal::CaptureStderr();
  auto instance = open_colstore_instance_under(tmp.path(), ::getuid() + 1);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(instance.has_value());
  EXPECT_EQ(err.rfind("[tavio] column store root refused: " + (tmp.path() / engine).string() +
                          ": is owned by another user; using a fresh private folder instead\n",
                      0),
            0u)
      << err;
  EXPECT_NE(err.find(": is owned by another user\n", err.find('\n') + 1), std::string::npos) << err;
}

TEST(ColstoreInstance, ParkReleaseAndDocumentFolders) {
  release_colstore_instance();  // an empty slot: nothing happens
  TempFolder tmp;
  auto instance = open_colstore_instance_at(tmp.path() / "colstore");
  ASSERT_TRUE(instance.has_value());
  fs::path folder = instance->folder();
  EXPECT_EQ(create_document_store_dir(), std::nullopt);  // no registered folder yet
  set_colstore_instance_dir(folder);
  park_colstore_instance(std::move(instance));
  auto doc = create_document_store_dir();
  ASSERT_TRUE(doc.has_value());
  EXPECT_EQ(doc->parent_path(), folder);
  EXPECT_TRUE(fs::is_directory(*doc));
  std::string seen;
  set_colstore_breadcrumb_hook([&](const std::string& m) { seen = m; });
  testing::internal::CaptureStderr();
  colstore_breadcrumb("hello");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[tavio] hello\n");
  EXPECT_EQ(seen, "hello");
  set_colstore_breadcrumb_hook(nullptr);
  release_colstore_instance();
  EXPECT_FALSE(fs::exists(folder));
  release_colstore_instance();
  set_colstore_instance_dir(std::nullopt);
}

TEST(ColstoreSwitch, EnvironmentWords) {
  struct SwitchCase {
    const char* value;  // nullptr: unset
    bool enabled;
  };
  const SwitchCase cases[] = {{nullptr, true}, {" Off ", false}, {"0", false}, {"NO", false}, {"false", false},
                              {"", true},      {"1", true},      {"yes", true}, {"of", true}};
  for (const auto& c : cases) {
    if (c.value) {
      ::setenv("ORVAN_TAVIO_COLSTORE", c.value, 1);
    } else {
      ::unsetenv("ORVAN_TAVIO_COLSTORE");
    }
    EXPECT_EQ(colstore_enabled(true), c.enabled) << (c.value ? c.value : "(unset)");
  }
  ::setenv("ORVAN_TAVIO_COLSTORE", "\xff", 1);
  EXPECT_FALSE(colstore_enabled(false));
  ::unsetenv("ORVAN_TAVIO_COLSTORE");
  EXPECT_FALSE(colstore_enabled(false));
}

TEST(UniqueName, HexDigitsWithACounter) {
  std::string a = unique_name();
  std::string b = unique_name();
  EXPECT_NE(a, b);
  EXPECT_GE(a.size(), 36u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  unsigned long before = std::stoul(a.substr(a.size() - 4), nullptr, 16);
  unsigned long after = std::stoul(b.substr(b.size() - 4), nullptr, 16);
  EXPECT_EQ(after, before + 1);
}

}  // namespace
}  // namespace datasource
