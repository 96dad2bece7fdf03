// The real program on a private X server, its document rewritten by another program while the
// window holds an edit. The folder watch's question about it is left with Escape, which answers
// neither Reload nor Keep (SDL's box waits for an answer and is then closed, zenity's goes
// without one), so it keeps nothing; Ctrl+S then asks whether to save over the other version,
// and that question is left without an answer in each way a user can: Escape, Return (its
// default answer is Cancel), closing the box, and a box that cannot be shown at all. None of
// them writes or reloads anything: the file stays the other program's, byte for byte, and the
// window keeps its edit.
//
// SDL's own box is answered where the server has the X core fonts. Where it has none, SDL
// cannot draw its box and zenity's is shown instead, through a stand-in that hands every box to
// the real zenity until the test has it fail, as a zenity that cannot be started does.
//
// A question's windows may also be destroyed from outside: SDL's box, then the real zenity's box
// shown in its place. That answers nothing either, at the question before closing the window as
// at the two about the other program's version: nothing is saved, the window stays open with its
// edit, and it asks again when told to close.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/tests/support/sample_program.h"
#include "tavio/app/tests/support/window_close.h"
#include "tavio/platform/tests/support/x_windows.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {
namespace save_question_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::count_of;

constexpr const char* kTitle = "The document changed on disk";
constexpr const char* kWatchAsked = "[tavio] race.tvd3 changed on disk\n";
constexpr const char* kWatchLeft =
    "[tavio] race.tvd3: the question about its change on disk was left without an answer\n";
constexpr const char* kSaveAsked = "[tavio] race.tvd3 changed on disk; asking before saving over it\n";
constexpr const char* kNotShown = "[tavio] message box could not be shown (";
constexpr const char* kClosing = "Save changes before closing?";

enum class LeftBy { Escape, Return, Closing, NotShown };

const char* name_of(LeftBy way) {
  switch (way) {
    case LeftBy::Escape: return "Escape";
    case LeftBy::Return: return "Return";
    case LeftBy::Closing: return "closing the box";
    case LeftBy::NotShown: return "a box that cannot be shown";
  }
  return "";
}

struct Route {
  const char* name;
  bool core_fonts;  // SDL draws its own box only where the server has them
  std::vector<LeftBy> ways;
};

const Route kRoutes[] = {
    {"SDL's box", true, {LeftBy::Escape, LeftBy::Return, LeftBy::Closing}},
    {"zenity's box", false, {LeftBy::Escape, LeftBy::Return, LeftBy::Closing, LeftBy::NotShown}},
};

class SaveQuestionProgramTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (previous_display_) {
      ::setenv("DISPLAY", previous_display_->c_str(), 1);
    } else {
      ::unsetenv("DISPLAY");
    }
  }

  // The stand-in for zenity, first in the program's PATH (the variable, for its environment):
  // the real zenity, found in the test's own PATH, while the folder holds no "boxes-fail".
  static std::string zenity_path(const fs::path& dir) {
    const fs::path bin = dir / "bin";
    fs::create_directories(bin);
    const char* found = std::getenv("PATH");
    const std::string path = found != nullptr ? found : "/usr/bin:/bin";
    std::ofstream(bin / "zenity") << "#!/bin/sh\n[ -e '" << (dir / "boxes-fail").string()
                                  << "' ] && exit 255\nPATH='" << path << "' exec zenity \"$@\"\n";
    fs::permissions(bin / "zenity", fs::perms::owner_all);
    return "PATH=" + bin.string() + ":" + path;
  }

  // Another program's version of the document, a member of its own added, renamed over it.
  static std::string other_program_writes(const fs::path& document) {
    const fs::path written = document.parent_path() / "other.tvd3";
    fs::copy_file(document, written);
    const auto [code, out] = testing::run_command(
        {"python3", "-c", "import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'a').writestr('notes/theirs.txt', 'x')\n",
         written.string()});
    EXPECT_EQ(code, 0) << out;
    fs::rename(written, document);
    return testing::read_text_file(document);
  }

  // Types the chord into the program's window once, and again only while `shows` does not hold
  // and no question titled `title` is open: one typed while the question is open would ask
  // again once it is gone. False when `shows` never held.
  template <class Shows>
  static bool type_until_asked(testing::SampleProgram& program, const char* chord, const std::string& title,
                               Shows shows) {
    return testing::repeat_until(
        [&] {
          if (!platform::testing::top_level_window_titled(title)) testing::type_into(program.document_window(), chord);
        },
        shows, 15s, 90s);
  }

  // Leaves the question that shows (or cannot show) in `way`; false when it never showed or did
  // not go away.
  bool leave(LeftBy way, const std::string& display, testing::SampleProgram& program) {
    if (way == LeftBy::NotShown) {
      return testing::wait_until([&] { return count_of(program.errors(), kNotShown) > not_shown_; }, 60s);
    }
    const std::optional<std::string> box = platform::testing::wait_for_window_titled(kTitle, 60s);
    if (!box) return false;
    switch (way) {
      case LeftBy::Escape: platform::testing::press_keys(*box, {"Escape"}); break;
      case LeftBy::Return: platform::testing::press_keys(*box, {"Return"}); break;
      case LeftBy::Closing: testing::ask_window_to_close(display, *box); break;
      case LeftBy::NotShown: break;
    }
    return platform::testing::wait_until_gone(kTitle, 20s);
  }

  // Escape in the question that shows, and closing it where it waits for an answer after that;
  // false when it never showed or did not go away.
  static bool escape_then_close(const std::string& display) {
    const std::optional<std::string> box = platform::testing::wait_for_window_titled(kTitle, 60s);
    if (!box) return false;
    platform::testing::press_keys(*box, {"Escape"});
    if (!platform::testing::wait_until_gone(kTitle, 3s)) testing::ask_window_to_close(display, *box);
    return platform::testing::wait_until_gone(kTitle, 20s);
  }

  // Destroys the windows of the question titled `title` as they show: SDL's box, and then
  // zenity's, which the program shows in its place; true once zenity's is gone too.
  static bool destroy_question(const std::string& title) {
    bool sdl_box = false;
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < end) {
      const std::optional<std::string> box = platform::testing::wait_for_window_titled(title, 60s);
      if (!box) return false;
      const bool zenity = platform::testing::window_class(*box).find("\"zenity\"") != std::string::npos;
      sdl_box = sdl_box || !zenity;
      platform::testing::destroy_window(*box);
      if (zenity) {
        EXPECT_TRUE(sdl_box) << "zenity's box was shown before SDL's";
        return platform::testing::wait_until_gone(title, 20s);
      }
    }
    return false;
  }

  std::optional<std::string> previous_display_ =
      std::getenv("DISPLAY") != nullptr ? std::optional<std::string>(std::getenv("DISPLAY")) : std::nullopt;
  std::size_t not_shown_ = 0;
};

TEST_F(SaveQuestionProgramTest, AQuestionLeftWithoutAnAnswerWritesAndReloadsNothing) {
  for (const Route& route : kRoutes) {
    SCOPED_TRACE(route.name);
    platform::testing::PrivateXvfb server(route.core_fonts ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"-fp", "built-ins"});
    ASSERT_FALSE(server.display().empty());
    ::setenv("DISPLAY", server.display().c_str(), 1);
    testing::SampleProgram program("tavio-save-question-program");
    ASSERT_TRUE(program.start(server.display(), {zenity_path(program.dir())}, 600)) << program.errors();
    ASSERT_TRUE(program.add_comment("Mine, not to be lost")) << program.errors();
    const std::string edited = "^race\\.tvd3 \\(edited\\) ";
    ASSERT_TRUE(testing::wait_until([&] { return !testing::windows_named(edited).empty(); }, 30s));

    const std::string theirs = other_program_writes(program.document());
    // The watch asks first; Escape there keeps nothing, and neither does its box closed.
    ASSERT_TRUE(testing::wait_until([&] { return count_of(program.errors(), kWatchAsked) == 1; }, 60s))
        << program.errors();
    ASSERT_TRUE(escape_then_close(server.display())) << program.errors();
    ASSERT_TRUE(testing::wait_until([&] { return count_of(program.errors(), kWatchLeft) == 1; }, 30s))
        << program.errors();

    for (const LeftBy way : route.ways) {
      SCOPED_TRACE(name_of(way));
      if (way == LeftBy::NotShown) std::ofstream(program.dir() / "boxes-fail").put('\n');
      not_shown_ = count_of(program.errors(), kNotShown);
      const std::size_t asked = count_of(program.errors(), kSaveAsked);
      const auto save_asked = [&] { return count_of(program.errors(), kSaveAsked) > asked; };
      ASSERT_TRUE(type_until_asked(program, "ctrl+s", kTitle, save_asked)) << program.errors();
      ASSERT_TRUE(leave(way, server.display(), program)) << program.errors();
      fs::remove(program.dir() / "boxes-fail");

      EXPECT_TRUE(testing::read_text_file(program.document()) == theirs) << "the other program's version is gone";
      EXPECT_FALSE(testing::windows_named(edited).empty()) << program.errors();
      for (const auto& entry : fs::directory_iterator(program.dir())) {
        EXPECT_EQ(entry.path().filename().string().find(".orvansave-"), std::string::npos) << entry.path();
      }
    }
    // Nothing was reloaded behind the questions either: the edit is still there a while later.
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(testing::windows_named(edited).empty()) << program.errors();
    EXPECT_EQ(count_of(program.errors(), kWatchAsked), 1u) << program.errors();
    EXPECT_EQ(count_of(program.errors(), "save failed"), 0u) << program.errors();
    EXPECT_TRUE(testing::read_text_file(program.document()) == theirs) << "the other program's version is gone";
  }
}

TEST_F(SaveQuestionProgramTest, AQuestionWhoseWindowsAreDestroyedSavesNothing) {
  platform::testing::PrivateXvfb server({});
  ASSERT_FALSE(server.display().empty());
  ::setenv("DISPLAY", server.display().c_str(), 1);
  testing::SampleProgram program("tavio-destroyed-question-program");
  ASSERT_TRUE(program.start(server.display(), {}, 600)) << program.errors();
  const std::string ours = testing::read_text_file(program.document());
  ASSERT_TRUE(program.add_comment("Mine, not to be lost")) << program.errors();
  const std::string edited = "^race\\.tvd3 \\(edited\\) ";
  ASSERT_TRUE(testing::wait_until([&] { return !testing::windows_named(edited).empty(); }, 30s));

  // Ctrl+Q until the question before closing shows: the program, with the edit unsaved, must
  // still be there to ask.
  const auto ask_to_close = [&] {
    const auto asked = [&] { return platform::testing::top_level_window_titled(kClosing).has_value(); };
    type_until_asked(program, "ctrl+q", kClosing, [&] { return asked() || program.ended(); });
    return asked();
  };
  // Its windows destroyed, the question asks again when told to close: the window stayed open,
  // its edit unsaved.
  ASSERT_TRUE(ask_to_close()) << program.errors();
  ASSERT_TRUE(destroy_question(kClosing)) << program.errors();
  ASSERT_TRUE(ask_to_close()) << "no question before closing (ended: " << program.ended() << ")\n"
                              << program.errors();
  EXPECT_TRUE(testing::read_text_file(program.document()) == ours) << "the edit was saved";
  EXPECT_FALSE(testing::windows_named(edited).empty()) << program.errors();
  ASSERT_TRUE(destroy_question(kClosing)) << program.errors();

  // The watch's question about another program's version, destroyed, keeps nothing.
  const std::string theirs = other_program_writes(program.document());
  ASSERT_TRUE(testing::wait_until([&] { return count_of(program.errors(), kWatchAsked) == 1; }, 60s))
      << program.errors();
  ASSERT_TRUE(destroy_question(kTitle)) << program.errors();
  ASSERT_TRUE(testing::wait_until([&] { return count_of(program.errors(), kWatchLeft) == 1; }, 30s))
      << program.errors();

  // Ctrl+S asks before saving over that version; its windows destroyed, nothing is saved or
  // reloaded.
  ASSERT_TRUE(type_until_asked(program, "ctrl+s", kTitle, [&] { return count_of(program.errors(), kSaveAsked) == 1; }))
      << program.errors();
  ASSERT_TRUE(destroy_question(kTitle)) << program.errors();
  // Asked after the question above was gone, the question before closing shows that the program
  // has taken that answer: whatever it did is done.
  EXPECT_TRUE(ask_to_close()) << "no question before closing (ended: " << program.ended() << ")\n"
                              << program.errors();
  EXPECT_TRUE(testing::read_text_file(program.document()) == theirs) << "the other program's version is gone";
  EXPECT_FALSE(testing::windows_named(edited).empty()) << program.errors();
  for (const auto& entry : fs::directory_iterator(program.dir())) {
    EXPECT_EQ(entry.path().filename().string().find(".orvansave-"), std::string::npos) << entry.path();
  }
  EXPECT_EQ(count_of(program.errors(), kWatchAsked), 1u) << program.errors();
  EXPECT_EQ(count_of(program.errors(), "save failed"), 0u) << program.errors();
}

}  // namespace save_question_program_test
}  // namespace
}  // namespace tavio
