/*
 * Tests of the application-state store: where its folder comes from, how a save writes state.json,
 * how damaged, older, oversized or special files read back, and what each failure logs. Each test
 * runs in its own folder from the StateFolder fixture. Tests compare whole files against golden
 * bytes and check stderr through captured, so paths meant to be quiet are proven quiet. Env
 * changes variables only for the life of one test, which lets the folder lookup be driven without
 * leaking into later tests. A save writes a temporary file named after the process id and then
 * replaces state.json, and several tests get in the way of that on purpose.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "tavio/state/storage.h"
#include "tavio/state/tests/storage_test_support.h"

namespace tavio {
namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// Sets or clears environment variables for one test and puts them back afterwards.
class Env {
 public:
  // Only the first set of a name records its earlier value, so setting one name twice in a test
  // still restores what the process had before the test; a null value unsets the name.
  void set(const char* name, std::optional<std::string> value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts every touched name back to its recorded value, and unsets the names that were absent
  // before the test.
  ~Env() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  // Keyed by variable name; an empty optional means the variable was unset when it was first
  // touched.
  std::map<std::string, std::optional<std::string>> saved_;
};

// Runs `run` under gtest's stderr capture and returns all it wrote, so a test can assert an exact
// log line or an empty log.
std::string captured(auto&& run) {
  ::testing::internal::CaptureStderr();
  run();
  return ::testing::internal::GetCapturedStderr();
}

using StateStorage = StateFolder;

// The state variable wins as written, spaces included, and an empty value gives an empty path
// rather than a fallback; unset, the folder goes under XDG_CONFIG_HOME; an empty XDG_CONFIG_HOME
// counts as unset and HOME/.config is used; with none of the three there is no folder.
TEST_F(StateStorage, FolderFromTheEnvironment) {
  Env env;
  env.set("ORVAN_TAVIO_STATE_DIR", " /x/y ");
  env.set("XDG_CONFIG_HOME", "/cfg");
  env.set("HOME", "/home/ann");
  EXPECT_EQ(app_state_dir(), fs::path(" /x/y "));
  env.set("ORVAN_TAVIO_STATE_DIR", "");
  EXPECT_EQ(app_state_dir(), fs::path(""));
  env.set("ORVAN_TAVIO_STATE_DIR", std::nullopt);
  EXPECT_EQ(app_state_dir(), fs::path("/cfg/OrvanTavio"));
  env.set("XDG_CONFIG_HOME", "");
  EXPECT_EQ(app_state_dir(), fs::path("/home/ann/.config/OrvanTavio"));
  env.set("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(app_state_dir(), fs::path("/home/ann/.config/OrvanTavio"));
  env.set("HOME", std::nullopt);
  EXPECT_EQ(app_state_dir(), std::nullopt);
}

// With no folder to resolve, load gives defaults, save drops the state, and neither prints
// anything; the second load shows that nothing was written.
TEST_F(StateStorage, WithoutAFolderNothingIsReadOrWrittenOrLogged) {
  Env env;
  env.set("ORVAN_TAVIO_STATE_DIR", std::nullopt);
  env.set("XDG_CONFIG_HOME", std::nullopt);
  env.set("HOME", std::nullopt);
  AppState s;
  const std::string log = captured([&] {
    s = load_app_state();
    s.recent = {"/a.tvd3"};
    save_app_state(s);
  });
  EXPECT_EQ(log, "");
  EXPECT_EQ(load_app_state(), AppState{});
}

// Loading from a folder that does not exist neither creates it nor fails; the save then makes all
// three missing levels and writes the golden bytes, which read back as the same state.
TEST_F(StateStorage, EnvironmentFolderIsCreatedOnTheFirstSave) {
  Env env;
  const fs::path nested = dir_ / "a" / "b" / "c";
  env.set("ORVAN_TAVIO_STATE_DIR", nested.string());
  EXPECT_EQ(load_app_state(), AppState{});
  EXPECT_FALSE(fs::exists(nested));
  AppState s = golden_state();
  save_app_state(s);
  EXPECT_EQ(file_bytes((nested / "state.json").string()), golden("state.json"));
  EXPECT_EQ(load_app_state(), s);
}

// The state lists the user's documents and folders: a folder the save makes is the user's alone
// (the folders above it are made as usual), and so is the file, whatever mode an older one had.
TEST_F(StateStorage, TheFolderAndFileAreTheUsersAlone) {
  // A folder the save creates gets owner-only permissions; the mask keeps only the permission bits
  // for the comparison.
  const fs::path state = dir_ / "config" / "OrvanTavio";
  save_app_state_to(golden_state(), state);
  EXPECT_EQ(fs::status(state).permissions() & fs::perms::all, fs::perms::owner_all);
  // The trailing empty component gives a path that ends in a separator; the folder it names is
  // still created owner-only.
  save_app_state_to(golden_state(), dir_ / "named" / "with a slash" / "");
  EXPECT_EQ(fs::status(dir_ / "named" / "with a slash").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(state / "state.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // An existing state.json that group and others can read is replaced, and the new file is owner
  // read-write only.
  put_bytes("{}");
  fs::permissions(file(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  save_app_state_to(golden_state(), dir_);
  EXPECT_EQ(bytes(), golden("state.json"));
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// A link planted under the temporary file's name is never written through: the file it points
// to keeps its bytes, and the state is saved all the same.
TEST_F(StateStorage, APlantedTemporaryLinkIsNotFollowed) {
  const fs::path target = dir_ / "elsewhere";
  {
    std::ofstream(target) << "precious";
  }
  // The save runs in this process, so its temporary name is state.json.tmp. followed by this pid,
  // and the link can be planted at exactly that name.
  const fs::path temp = dir_ / ("state.json.tmp." + std::to_string(::getpid()));
  fs::create_symlink(target, temp);
  const std::string log = captured([&] { save_app_state_to(golden_state(), dir_); });
  EXPECT_EQ(log, "");
  EXPECT_EQ(file_bytes(target.string()), "precious");
  EXPECT_EQ(bytes(), golden("state.json"));
  // state.json is a regular file and not the link renamed into place, and the link is gone: only
  // the target is left beside state.json.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file())));
  EXPECT_EQ(others(), std::vector<std::string>{"elsewhere"});

  // A link to a file that is not there is not created through either.
  fs::remove(target);
  // This time the link dangles; the save must not create the target through it, and again it
  // leaves no link behind.
  fs::create_symlink(target, temp);
  save_app_state_to(AppState{}, dir_);
  EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
  EXPECT_TRUE(others().empty());
}

TEST_F(StateStorage, UnreadableFileGivesDefaultsSilently) {
  // A directory where state.json should be, and then a folder that does not exist: both read as
  // defaults with no log line, unlike a damaged file.
  fs::create_directory(file());
  std::string log = captured([&] { EXPECT_EQ(load_app_state_from(dir_), AppState{}); });
  EXPECT_EQ(log, "");
  log = captured([&] { EXPECT_EQ(load_app_state_from(dir_ / "missing"), AppState{}); });
  EXPECT_EQ(log, "");
}

TEST_F(StateStorage, SaveWritesTheStateAndNothingElse) {
  AppState s = golden_state();
  save_app_state_to(s, dir_);
  EXPECT_EQ(bytes(), golden("state.json"));
  // No temporary or backup file is left beside state.json.
  EXPECT_TRUE(others().empty());
  AppState back = load_app_state_from(dir_);
  EXPECT_EQ(back, s);
  // second_instance is not stored, so a loaded state is never marked as a second instance.
  EXPECT_FALSE(back.second_instance);
}

// Each case is a file that fails to parse as a whole, with what survives: the install id and usage
// mode are salvaged only from well-formed object text whose other members have the wrong types,
// while an empty file, bytes before the object, trailing text or a top-level array salvage
// nothing.
TEST_F(StateStorage, DamagedFilesAreSalvaged) {
  const struct {
    std::string bytes;
    std::optional<std::string> install_id;
    UsageMode usage;
  } cases[] = {
      {"", std::nullopt, UsageMode::Auto},
      {"\xEF\xBB\xBF{\"install_id\":\"a\"}", std::nullopt, UsageMode::Auto},
      {"{\"install_id\":\"a\"} x", std::nullopt, UsageMode::Auto},
      {R"({"install_id":"id-1","usage_reporting":"off","windows":null,"recent":["/a"]})", "id-1", UsageMode::Off},
      {R"({"usage_reporting":"yes","settings":null})", std::nullopt, UsageMode::Auto},
      {R"({"usage_reporting":"dev","settings":null})", std::nullopt, UsageMode::Development},
      {R"({"usage_reporting":5,"install_id":7,"settings":null})", std::nullopt, UsageMode::Auto},
      {R"({"usage_reporting":"nope","install_id":"x","settings":1})", "x", UsageMode::Auto},
      {R"(["not","a","state"])", std::nullopt, UsageMode::Auto},
  };
  // A usage word salvages as its mode (off, dev); an unknown word or a number leaves Auto, and an
  // install id that is not a string is dropped.
  for (const auto& c : cases) {
    put_bytes(c.bytes);
    AppState s;
    const std::string log = captured([&] { s = load_app_state_from(dir_); });
    // Every case logs one line with the parse error and its position, between this fixed prefix
    // and suffix.
    EXPECT_TRUE(log.starts_with("[tavio] app state parse error (")) << log;
    EXPECT_TRUE(log.ends_with("); salvaging identity fields, starting fresh otherwise\n")) << log;
    EXPECT_NE(log.find(" at line "), std::string::npos) << log;
    AppState expected;
    expected.install_id = c.install_id;
    expected.usage_reporting = c.usage;
    // The result equals the defaults apart from the salvaged fields and the damaged flag.
    expected.loaded_from_damaged_file = true;
    EXPECT_EQ(s, expected) << c.bytes;
  }
}

// A damaged file is kept beside the new one at the first save, and only then: every load
// before it salvages the same identity.
TEST_F(StateStorage, DamagedFileIsKeptAtTheFirstSave) {
  // Two loads in a row leave the damaged file where it is and salvage the same id, so the damaged
  // file is moved at the save and never at a load.
  const std::string damaged = R"({"install_id":"keep-me","windows":null})";
  put_bytes(damaged);
  AppState s;
  captured([&] { s = load_app_state_from(dir_); });
  captured([&] { EXPECT_EQ(load_app_state_from(dir_).install_id, "keep-me"); });
  EXPECT_EQ(bytes(), damaged);

  // The first save moves the damaged bytes to a state.json.bad- name, logs both paths, and writes
  // the new state, whose id is still the salvaged one.
  const std::string log = captured([&] { save_app_state_to(s, dir_); });
  ASSERT_EQ(others().size(), 1u);
  const std::string kept = others()[0];
  EXPECT_TRUE(kept.starts_with("state.json.bad-")) << kept;
  EXPECT_EQ(file_bytes((dir_ / kept).string()), damaged);
  EXPECT_EQ(log, "[tavio] unreadable " + file().string() + " kept as " + (dir_ / kept).string() + "\n");
  EXPECT_EQ(load_app_state_from(dir_).install_id, "keep-me");

  // Later saves of the same run replace a readable file and keep nothing more.
  s.recent = {"/b.tvd3"};
  // s still carries the damaged flag, because a save never changes the state, yet with a readable
  // file in place nothing more is kept and nothing is logged.
  EXPECT_EQ(captured([&] { save_app_state_to(s, dir_); }), "");
  EXPECT_EQ(others().size(), 1u);
}

TEST_F(StateStorage, OlderFilesAreConverted) {
  // An older file with a top-level window_frame and layout becomes one window that carries both,
  // with the timeline at Full, and the top-level fields are cleared.
  put_bytes(R"({"window_frame":[10,20,800,600],"layout":{"root":{"leaf":{"id":0,"content":"chart"}},"next_id":1}})");
  AppState s = load_app_state_from(dir_);
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(s.windows[0].frame, (std::array<double, 4>{10, 20, 800, 600}));
  ASSERT_TRUE(s.windows[0].layout);
  EXPECT_EQ(s.windows[0].layout->root.leaf()->content, present::PersistedPaneContent(present::PaneKind::Chart));
  EXPECT_EQ(s.windows[0].timeline, TimelineVisibility::Full);
  EXPECT_FALSE(s.window_frame || s.layout);
  // Written back, the frame appears under windows as floating numbers and neither older field is
  // written; searching for layout at a two-space indent matches only a top-level member, not a
  // window's own layout.
  save_app_state_to(s, dir_);
  const std::string text = bytes();
  EXPECT_NE(text.find("\n  \"windows\": [\n    {\n      \"frame\": [\n        10.0,"), std::string::npos);
  EXPECT_EQ(text.find("window_frame"), std::string::npos);
  EXPECT_EQ(text.find("\n  \"layout\""), std::string::npos);

  // A layout alone still makes one window, without a frame; the leaf here is in its array form.
  put_bytes(R"({"layout":{"root":{"leaf":[0,"map"]},"next_id":1}})");
  s = load_app_state_from(dir_);
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_FALSE(s.windows[0].frame);
  EXPECT_TRUE(s.windows[0].layout);

  // When windows is present the older fields are ignored, not merged: the one window keeps only
  // its own timeline.
  put_bytes(R"({"windows":[{"timeline":"hidden"}],"window_frame":[1,2,3,4],"layout":{"root":{"leaf":[0,"map"]},"next_id":1}})");
  s = load_app_state_from(dir_);
  ASSERT_EQ(s.windows.size(), 1u);
  EXPECT_EQ(s.windows[0], (PersistedWindow{std::nullopt, std::nullopt, TimelineVisibility::Hidden}));
  EXPECT_FALSE(s.window_frame || s.layout);
}

TEST_F(StateStorage, ExtendedLengthRecentPathsAreShortened) {
  // After JSON unescaping the entries start with backslash, backslash, question mark, backslash;
  // that prefix is dropped only before an ASCII letter, a colon and a backslash, so the UNC form,
  // a bare drive and a digit drive stay as written, and a POSIX path is untouched.
  put_bytes(R"({"recent":["\\\\?\\C:\\","\\\\?\\c:\\x","\\\\?\\UNC\\srv\\share\\x.tvd3","\\\\?\\C:","\\\\?\\1:\\a","/home/a.tvd3"]})");
  EXPECT_EQ(load_app_state_from(dir_).recent,
            (std::vector<std::string>{"C:\\", "c:\\x", "\\\\?\\UNC\\srv\\share\\x.tvd3", "\\\\?\\C:", "\\\\?\\1:\\a",
                                      "/home/a.tvd3"}));
}

// A file listing far more recent documents and zones than the lists keep is cut to the newest
// entries when it is read, so nothing after the load walks the surplus.
TEST_F(StateStorage, OverlongRecentListsAreCutWhenRead) {
  // 100000 recent documents and seven zones; only the first entries of each list survive the read,
  // in file order: kMaxRecentDocuments documents, ending at /r/9 here, and five zones.
  std::string text = R"({"recent":[)";
  for (int n = 0; n < 100000; ++n) text += (n ? ",\"" : "\"") + std::string("/r/") + std::to_string(n) + ".tvd3\"";
  text += R"(],"recent_zones":["A/a","B/b","C/c","D/d","E/e","F/f","G/g"]})";
  put_bytes(text);
  const AppState s = load_app_state_from(dir_);
  ASSERT_EQ(s.recent.size(), kMaxRecentDocuments);
  EXPECT_EQ(s.recent.front(), "/r/0.tvd3");
  EXPECT_EQ(s.recent.back(), "/r/9.tvd3");
  EXPECT_EQ(s.recent_zones, (std::vector<std::string>{"A/a", "B/b", "C/c", "D/d", "E/e"}));
}

// A file listing thousands of windows opens the first of them only, in their order, and the
// state written back lists no more.
TEST_F(StateStorage, OverlongWindowListIsCutWhenRead) {
  // Window n has frame x equal to n, so the last kept window's x shows both how many were kept and
  // that their order held; the save and reload then give the same list.
  std::string text = R"({"windows":[)";
  for (int n = 0; n < 2000; ++n) {
    text += (n ? "," : "") + std::string(R"({"frame":[)") + std::to_string(n) + R"(,0,640,480],"timeline":"hidden"})";
  }
  text += "]}";
  put_bytes(text);
  const AppState s = load_app_state_from(dir_);
  ASSERT_EQ(s.windows.size(), kMaxRememberedWindows);
  EXPECT_EQ(s.windows.front().frame, (std::array<double, 4>{0, 0, 640, 480}));
  EXPECT_EQ(s.windows.back().frame, (std::array<double, 4>{kMaxRememberedWindows - 1.0, 0, 640, 480}));
  save_app_state_to(s, dir_);
  EXPECT_EQ(load_app_state_from(dir_).windows, s.windows);
}

// A FIFO or a device in the place of "state.json" gives the defaults at once.
TEST_F(StateStorage, SpecialFileInPlaceOfTheStateGivesDefaults) {
  // A FIFO with no writer would block an ordinary open for reading; the load must return defaults
  // without waiting on it.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_EQ(load_app_state_from(dir_), AppState{});
}

// A state marked as a second instance is refused at save with one log line, and the file and
// folder stay exactly as the first instance left them.
TEST_F(StateStorage, SecondInstanceNeverWrites) {
  save_app_state_to(golden_state(), dir_);
  AppState s = load_app_state_from(dir_);
  s.second_instance = true;
  s.recent = {"/other.tvd3"};
  const std::string log = captured([&] { save_app_state_to(s, dir_); });
  EXPECT_EQ(log, "[tavio] app state not saved \xE2\x80\x94 second instance, the first one owns state.json\n");
  EXPECT_EQ(bytes(), golden("state.json"));
  EXPECT_TRUE(others().empty());
}

TEST_F(StateStorage, FailedRenameLeavesTheOldFileAndNoTemporaryFile) {
  // state.json is a non-empty directory, so the temporary file is written but cannot be renamed
  // over it; the directory survives and the temporary file is removed.
  fs::create_directories(file() / "inside");
  const std::string log = captured([&] { save_app_state_to(golden_state(), dir_); });
  EXPECT_TRUE(log.starts_with("[tavio] could not replace app state: ")) << log;
  EXPECT_TRUE(fs::is_directory(file() / "inside"));
  EXPECT_TRUE(others().empty());
}

TEST_F(StateStorage, FailedWriteLeavesTheOldFile) {
  save_app_state_to(AppState{}, dir_);
  const std::string before = bytes();
  // A directory at the temporary file's name makes the write itself fail, before any rename, so
  // state.json keeps its earlier bytes.
  const fs::path temp = dir_ / ("state.json.tmp." + std::to_string(::getpid()));
  fs::create_directory(temp);
  const std::string log = captured([&] { save_app_state_to(golden_state(), dir_); });
  EXPECT_TRUE(log.starts_with("[tavio] could not write app state: ")) << log;
  EXPECT_EQ(bytes(), before);
}

// A write cut short (here by a file-size limit) leaves no temporary file behind.
TEST_F(StateStorage, PartialWriteRemovesItsTemporaryFile) {
  save_app_state_to(AppState{}, dir_);
  const std::string before = bytes();
  // The save runs in a child, so the file-size limit and the silenced stderr never reach the test
  // process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 2);
    // Ignoring SIGXFSZ makes a write past the 100-byte cap fail with an error instead of killing
    // the child, so the save's own cleanup runs; _exit then leaves without running the test
    // framework's exit handlers.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    save_app_state_to(golden_state(), dir_);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The child must end through _exit rather than a signal; the old file is unchanged, and the
  // streamed name of a leftover is only evaluated when the check fails.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(bytes(), before);
  EXPECT_TRUE(others().empty()) << others().front();
}

TEST_F(StateStorage, FolderThatCannotBeCreated) {
  put_bytes("{}");
  // The parent of the requested folder is a regular file, so creating the folder fails and the
  // save logs that.
  const std::string log = captured([&] { save_app_state_to(AppState{}, file() / "sub"); });
  EXPECT_TRUE(log.starts_with("[tavio] could not create app-state dir: ")) << log;
}

// A path that is not valid UTF-8 among the relink search roots stops the whole save before
// anything is written: the earlier golden file stays and no temporary file is left.
TEST_F(StateStorage, PathThatIsNotUtf8StopsTheSave) {
  save_app_state_to(golden_state(), dir_);
  AppState s = golden_state();
  s.relinks.search_roots.push_back("/mnt/\xC0\xAF");
  const std::string log = captured([&] { save_app_state_to(s, dir_); });
  EXPECT_EQ(log, "[tavio] could not serialize app state: path contains invalid UTF-8 characters\n");
  EXPECT_EQ(bytes(), golden("state.json"));
  EXPECT_TRUE(others().empty());
}

// An invalid recent document is instead dropped without a log and the rest is saved: the list
// reads back as the golden one, and the zones as set.
TEST_F(StateStorage, RecentDocumentThatIsNotUtf8DoesNotStopTheSave) {
  AppState s = golden_state();
  s.recent.insert(s.recent.begin(), "/races/\xFF.tvd3");
  s.recent_zones = {"Pacific/Auckland"};
  const std::string log = captured([&] { save_app_state_to(s, dir_); });
  EXPECT_EQ(log, "");
  const AppState back = state_of(bytes());
  EXPECT_EQ(back.recent, golden_state().recent);
  EXPECT_EQ(back.recent_zones, s.recent_zones);
  EXPECT_TRUE(others().empty());
}

// A save leaves every field of the state as it was, the damaged flag included.
TEST_F(StateStorage, SaveNeverChangesTheState) {
  AppState s = golden_state();
  s.loaded_from_damaged_file = true;
  const AppState copy = s;
  captured([&] { save_app_state_to(s, dir_); });
  EXPECT_EQ(s, copy);
}

}  // namespace
}  // namespace tavio
