// The real program on a private X server saves copies of the sample race whose onboard video is
// not on this machine: a comment added through Edit ▸ Add Comment… and Ctrl+S. Put back into the
// media folder, the video is found when the saved document is opened again. A copy reached
// through a symbolic link is saved into the file the link leads to, and the link stays a link.
// A copy of the longest names is saved too. Save As onto a folder named like the document, the
// real file chooser's name confirmed at the question about replacing it, saves nothing and
// leaves the folder as it was.
//
// Controls are clicked where the program reports it drew them, and no input is trusted to land:
// each is given again until its effect shows in the program's report or in the saved copy.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tavio/app/tests/support/reported_controls.h"
#include "tavio/app/tests/support/sample_program.h"
#include "tavio/platform/tests/support/x_windows.h"
#include "tavio/platform/tests/support/xvfb.h"

namespace tavio {
namespace {
namespace document_save_program_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kVideo = "GX010042.MP4";
// What the report says of the sample's comments with one more, and of the video.
constexpr const char* kCommented = "\ncomments: 11\n";
constexpr const char* kVideoMissing = "GX010042.MP4 kind=Video resolvable=false";
constexpr const char* kVideoFound = "GX010042.MP4 kind=Video resolvable=true";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::set<std::string> entries_of(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class DocumentSaveProgramTest : public ::testing::Test {
 protected:
  // The copy's onboard video is taken out of its media folder, to be put back after the save.
  void SetUp() override {
    ASSERT_FALSE(display_.empty());
    fs::create_directories(aside());
    fs::rename(program_.dir() / "media" / kVideo, aside() / kVideo);
  }

  fs::path aside() const { return program_.dir() / "aside"; }
  fs::path controls() const { return program_.dir() / "controls"; }
  void put_video_back() { fs::rename(aside() / kVideo, program_.dir() / "media" / kVideo); }

  // Starts the program on the copy, adds a comment and saves it with Ctrl+S; the saved copy's
  // report once it holds the comment, and the program quit.
  std::string comment_and_save() {
    if (!program_.start(display_, {"ORVAN_TAVIO_CONTROL_REPORT=" + controls().string()})) {
      ADD_FAILURE() << "no document window\n" << program_.errors();
      return {};
    }
    const std::string window = program_.document_window();
    EXPECT_TRUE(program_.add_comment("Video back on board")) << program_.errors();
    const std::string report =
        program_.save_until(window, [](const std::string& dump) { return has(dump, kCommented); }, 90s);
    const testing::ProgramRun quit = program_.quit();
    EXPECT_EQ(quit.code, 0) << quit.err;
    return report;
  }

  std::string display_ = platform::testing::start_xvfb();
  testing::SampleProgram program_{"tavio-document-save-program"};
};

TEST_F(DocumentSaveProgramTest, AVideoMissingAtTheSaveIsFoundOnceItIsBack) {
  const std::string saved = comment_and_save();
  EXPECT_TRUE(has(saved, kCommented)) << saved << program_.errors();
  EXPECT_TRUE(has(saved, kVideoMissing)) << saved;
  put_video_back();
  const std::string reopened = program_.dump();
  EXPECT_TRUE(has(reopened, kVideoFound)) << reopened;
  EXPECT_TRUE(has(reopened, kCommented)) << reopened;
}

TEST_F(DocumentSaveProgramTest, ADocumentReachedThroughALinkStaysALink) {
  // The document itself lies in a folder of its own; the link is where the program opens it,
  // beside the media folder.
  const fs::path file = program_.dir() / "store" / "race.tvd3";
  fs::create_directories(file.parent_path());
  fs::rename(program_.document(), file);
  fs::create_symlink("store/race.tvd3", program_.document());

  const std::string saved = comment_and_save();
  EXPECT_TRUE(has(saved, kCommented)) << saved << program_.errors();
  EXPECT_TRUE(fs::is_symlink(program_.document()));
  EXPECT_EQ(fs::read_symlink(program_.document()), "store/race.tvd3");
  EXPECT_EQ(entries_of(file.parent_path()), std::set<std::string>{"race.tvd3"});
  fs::create_directories(program_.dir() / "dump");
  const testing::ProgramRun target = testing::run_tavio({"--dump", file.string()}, program_.dir() / "dump");
  EXPECT_TRUE(has(target.out, kCommented)) << target.out << target.err;

  put_video_back();
  const std::string reopened = program_.dump();
  EXPECT_TRUE(has(reopened, kVideoFound)) << reopened;
}

// A document whose name takes 250 of the 255 bytes a file name may have is saved with Ctrl+S:
// the save's temporary file borrows only as much of the name as leaves room for its own parts,
// cut before a two-byte character that would not fit whole, and is gone once the save is done.
TEST_F(DocumentSaveProgramTest, ADocumentOfALongNameIsSaved) {
  const std::string name = "race " + std::string(197, 'r') + "\u00e9" + std::string(41, 's') + ".tvd3";
  ASSERT_EQ(name.size(), 250u);
  const fs::path file = program_.dir() / name;
  fs::rename(program_.document(), file);
  ASSERT_TRUE(program_.start(display_, {}, 120, file)) << program_.errors();
  const auto before = fs::last_write_time(file);
  EXPECT_TRUE(testing::type_until(
      program_.document_window(), "ctrl+s", [&] { return fs::last_write_time(file) != before; }, 5s, 60s))
      << program_.errors();
  const testing::ProgramRun quit = program_.quit();
  EXPECT_EQ(quit.code, 0) << quit.err;
  EXPECT_EQ(quit.err.find("save failed"), std::string::npos) << quit.err;
  for (const std::string& entry : entries_of(program_.dir())) EXPECT_FALSE(has(entry, ".orvansave-")) << entry;
  fs::create_directories(program_.dir() / "dump");
  const testing::ProgramRun saved = testing::run_tavio({"--dump", file.string()}, program_.dir() / "dump");
  EXPECT_TRUE(has(saved.out, "\ncomments: 10\n")) << saved.out << saved.err;
}

// File ▸ Save As… in the real file chooser, "Regatta" typed where a folder "Regatta.tvd3"
// stands: the program adds the extension, asks whether to replace what has that name, and is
// told Yes.
// A folder is no document to replace: the save fails and says what stands there, the folder
// keeps its place and its files, and the window keeps its edit.
TEST_F(DocumentSaveProgramTest, SaveAsOntoAFolderOfTheNameLeavesTheFolderAsItIs) {
  const fs::path folder = program_.dir() / "Regatta.tvd3";
  fs::create_directories(folder);
  std::ofstream(folder / "notes.txt") << "the folder's own";
  ASSERT_TRUE(program_.start(display_, {}, 300)) << program_.errors();
  const std::string window = program_.document_window();
  ASSERT_TRUE(program_.add_comment("Not into a folder")) << program_.errors();
  const std::string edited = "^race\\.tvd3 \\(edited\\) ";
  ASSERT_TRUE(testing::wait_until([&] { return !testing::windows_named(edited).empty(); }, 30s));

  std::vector<std::string> chooser;
  const auto chooser_shown = [&] { return !(chooser = platform::testing::windows_of_class("zenity")).empty(); };
  ASSERT_TRUE(testing::click_path_until(program_.controls(), window, {"menu:File", "menu-item:Save As\u2026"},
                                        chooser_shown))
      << program_.errors();
  std::this_thread::sleep_for(1s);  // the chooser takes its keys once it has drawn
  platform::testing::press_keys(chooser.front(), {"ctrl+a"});
  platform::testing::type_text((program_.dir() / "Regatta").string());
  platform::testing::press_keys(chooser.front(), {"Return"});
  const std::optional<std::string> replace = platform::testing::wait_for_window_titled("Save", 60s);
  ASSERT_TRUE(replace) << program_.errors();
  platform::testing::press_keys(*replace, {"Return"});
  const std::optional<std::string> failed = platform::testing::wait_for_window_titled("Could not save document", 60s);
  ASSERT_TRUE(failed) << program_.errors();
  platform::testing::press_keys(*failed, {"Return"});
  EXPECT_TRUE(platform::testing::wait_until_gone("Could not save document", 20s));

  EXPECT_TRUE(has(program_.errors(), "save failed: " + folder.string() +
                                         ": a folder stands there, not a document; it is left as it is\n"))
      << program_.errors();
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(testing::read_text_file(folder / "notes.txt"), "the folder's own");
  for (const std::string& entry : entries_of(program_.dir())) EXPECT_FALSE(has(entry, ".orvansave-")) << entry;
  EXPECT_FALSE(testing::windows_named(edited).empty()) << program_.errors();
}

}  // namespace document_save_program_test
}  // namespace
}  // namespace tavio
