#include "tavio/platform/dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tavio/platform/tests/support/no_message_box.h"

namespace tavio::platform {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

const FileFilter kDocuments{"Orvan documents (*.tvd3, *.tvd2)", {"*.tvd3", "*.tvd2"}};

TEST(ScriptedDialogsTest, AnswersInOrderAndRecordsEveryRequest) {
  ScriptedDialogs dialogs({MessageAnswer::Yes, Paths{"/data/a.mp4", "/data/b.mp4"}, Paths{"/out/race"},
                           MessageAnswer::No});
  EXPECT_EQ(dialogs.show_message({MessageIcon::Question, MessageButtons::YesNo, "Update", "Install it?", {}, nullptr}),
            MessageAnswer::Yes);
  OpenRequest media{"", "Add", {{"Media files", {"*.mp4"}}}, true, false, nullptr};
  EXPECT_EQ(dialogs.pick_open(media), (Paths{"/data/a.mp4", "/data/b.mp4"}));
  SaveRequest save{"", "race", {}, {"Orvan Tavio document (*.tvd3)", {"*.tvd3"}}, "tvd3", nullptr};
  EXPECT_EQ(dialogs.pick_save(save), fs::path("/out/race.tvd3"));
  EXPECT_EQ(dialogs.show_message({MessageIcon::Warning, MessageButtons::YesNoCancel, "Close", "Save changes?", {}, nullptr}),
            MessageAnswer::No);
  EXPECT_EQ(dialogs.answers_left(), 0u);
  const auto records = dialogs.records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].kind, ScriptedDialogs::Record::Kind::Message);
  EXPECT_EQ(records[0].text, "Install it?");
  EXPECT_EQ(records[1].kind, ScriptedDialogs::Record::Kind::Open);
  EXPECT_EQ(std::get<OpenRequest>(records[1].request).ok_label, "Add");
  EXPECT_EQ(records[2].kind, ScriptedDialogs::Record::Kind::Save);
  EXPECT_EQ(records[2].text, "race");
}

TEST(ScriptedDialogsTest, MissingOrMismatchedAnswersGiveTheEmptyAnswer) {
  ScriptedDialogs dialogs({Paths{"/x.tvd3"}, MessageAnswer::Cancel, MessageAnswer::Yes, Paths{"/a", "/b"}});
  // A path answer for a message box: closing it.
  EXPECT_EQ(dialogs.show_message({MessageIcon::Error, MessageButtons::Ok, "Error", "Broken", {}, nullptr}),
            MessageAnswer::Cancel);
  // A message answer for an open dialog: cancelled.
  EXPECT_TRUE(dialogs.pick_open({"", "", {kDocuments}, false, false, nullptr}).empty());
  // Yes on a box with only OK: closing it.
  EXPECT_EQ(dialogs.show_message({MessageIcon::Information, MessageButtons::Ok, "i", "t", {}, nullptr}),
            MessageAnswer::Cancel);
  // Several paths for a single-file dialog: the first.
  EXPECT_EQ(dialogs.pick_open({"", "", {kDocuments}, false, false, nullptr}), (Paths{"/a"}));
  // Nothing left: every dialog cancels at once.
  EXPECT_EQ(dialogs.show_message({MessageIcon::Warning, MessageButtons::YesNoCancel, "t", "x", {}, nullptr}),
            MessageAnswer::Cancel);
  EXPECT_EQ(dialogs.pick_save({"", "clip", {}, {"MPEG-4 video (*.mp4)", {"*.mp4"}}, "mp4", nullptr}), std::nullopt);
  EXPECT_EQ(dialogs.records().size(), 6u);
}

TEST(DialogsTest, DefaultExtensionOnlyForNamesWithout) {
  struct Case {
    fs::path path;
    std::string extension;
    fs::path expected;
  };
  const Case cases[] = {
      {"/out/race", "mp4", "/out/race.mp4"},
      {"/out/race.MP4", "mp4", "/out/race.MP4"},
      {"/out/v1.2/clip", "jpg", "/out/v1.2/clip.jpg"},
      {"/out/clip.tvd3", "mp4", "/out/clip.tvd3"},
      {"/out/race", "", "/out/race"},
      {"/out/dir/", "mp4", "/out/dir/"},
  };
  for (const Case& c : cases) EXPECT_EQ(with_default_extension(c.path, c.extension), c.expected) << c.path;
}

TEST(DialogsTest, PatternsIgnoreLetterCase) {
  EXPECT_EQ(case_insensitive_pattern("*.mp4"), "*.[mM][pP]4");
  EXPECT_EQ(case_insensitive_pattern("*.3gp"), "*.3[gG][pP]");
  EXPECT_EQ(case_insensitive_pattern("*"), "*");
}

TEST(DialogsTest, ZenityCommandLines) {
  OpenRequest open{"Locate the missing video file \u201cclip.mp4\u201d", "Locate",
                   {{"Video files", {"*.mp4", "*.mov"}}, {"All | files", {"*.*"}}}, true, false, nullptr};
  EXPECT_EQ(zenity_open_arguments(open),
            (std::vector<std::string>{"--file-selection", "--multiple", "--separator=//",
                                      "--title=Locate the missing video file \u201cclip.mp4\u201d",
                                      "--file-filter=Video files | *.[mM][pP]4 *.[mM][oO][vV]",
                                      "--file-filter=All / files | *"}));
  OpenRequest folder{"", "", {}, false, true, nullptr};
  EXPECT_EQ(zenity_open_arguments(folder), (std::vector<std::string>{"--file-selection", "--directory"}));
  SaveRequest save{"", "race 1.tvd3", {}, {"Orvan Tavio document (*.tvd3)", {"*.tvd3"}}, "tvd3", nullptr};
  EXPECT_EQ(zenity_save_arguments(save),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite", "--filename=race 1.tvd3",
                                      "--file-filter=Orvan Tavio document (*.tvd3) | *.[tT][vV][dD]3"}));
  // In a folder: zenity opens the folder of the whole path and fills in its name.
  save.folder = "/home/sailor/races";
  EXPECT_EQ(zenity_save_arguments(save).at(3), "--filename=/home/sailor/races/race 1.tvd3");
  save.folder = "races";
  EXPECT_EQ(zenity_save_arguments(save).at(3), "--filename=" + (fs::current_path() / "races/race 1.tvd3").string());
  save.suggested_name.clear();
  save.folder = "/home/sailor/races";
  EXPECT_EQ(zenity_save_arguments(save).at(3), "--filename=/home/sailor/races/");
}

// zenity's answer is the chosen path up to the one newline it ends with, whatever the name
// holds; several files are parted by two slashes, which never stand inside a path it prints.
TEST(DialogsTest, ZenityAnswersAreTakenWhole) {
  struct Case {
    const char* out;
    bool multiple;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"/home/sailor/we\nird.tvd3\n", false, {"/home/sailor/we\nird.tvd3"}},
      {"/home/sailor/ends with a newline\n\n", false, {"/home/sailor/ends with a newline\n"}},
      {"/home/sailor/no newline", false, {"/home/sailor/no newline"}},
      {"\n", false, {}},
      {"", false, {}},
      {"/media/b.MP4///media/a\nb.mov///media/c.mp4\n", true, {"/media/b.MP4", "/media/a\nb.mov", "/media/c.mp4"}},
      {"/media/one.mp4\n", true, {"/media/one.mp4"}},
      // A path may begin with two slashes.
      {"//server/a.mp4////server/b.mp4\n", true, {"//server/a.mp4", "//server/b.mp4"}},
      {"", true, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(zenity_chosen_paths(c.out, c.multiple), c.paths) << c.out;
}

// Each box kind in the words zenity takes for it: an OK box by its icon, a question's answers
// each as an extra button (so a closed or destroyed box prints no label), Cancel first, where
// Return picks, when it is the default; the texts never as markup.
TEST(DialogsTest, ZenityMessageCommandLines) {
  struct Case {
    MessageBoxRequest request;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {{MessageIcon::Error, MessageButtons::Ok, "Could not open document", "a <b>.tvd3", {}, nullptr},
       {"--error", "--ok-label=OK", "--no-markup", "--no-wrap", "--title=Could not open document",
        "--text=a <b>.tvd3"}},
      {{MessageIcon::Information, MessageButtons::Ok, "About", "t", {}, nullptr},
       {"--info", "--ok-label=OK", "--no-markup", "--no-wrap", "--title=About", "--text=t"}},
      {{MessageIcon::Warning, MessageButtons::Ok, "W", "t", {}, nullptr},
       {"--warning", "--ok-label=OK", "--no-markup", "--no-wrap", "--title=W", "--text=t"}},
      {{MessageIcon::Question, MessageButtons::YesNo, "The document changed on disk", "Reload it now?",
        {"Reload", "Keep"}, nullptr},
       {"--question", "--switch", "--extra-button=Reload", "--extra-button=Keep", "--no-markup", "--no-wrap",
        "--title=The document changed on disk", "--text=Reload it now?"}},
      {{MessageIcon::Warning, MessageButtons::YesNoCancel, "Close", "Save changes?", {}, nullptr},
       {"--question", "--switch", "--icon-name=dialog-warning", "--extra-button=Yes", "--extra-button=No",
        "--extra-button=Cancel", "--no-markup", "--no-wrap", "--title=Close", "--text=Save changes?"}},
      {{MessageIcon::Warning, MessageButtons::YesNoCancel, "Changed", "Save over it?", {"Save Over It", "Reload",
        "Cancel"}, nullptr, DefaultButton::Cancel},
       {"--question", "--switch", "--icon-name=dialog-warning", "--extra-button=Cancel", "--extra-button=Save Over It",
        "--extra-button=Reload", "--no-markup", "--no-wrap", "--title=Changed", "--text=Save over it?"}},
  };
  for (const Case& c : cases) EXPECT_EQ(zenity_message_arguments(c.request), c.arguments) << c.request.title;
}

// zenity's exit status and output back to the button: an OK box's status; a question's printed
// label, whatever the order of its buttons, and nothing printed a box left without an answer:
// closed or left with Escape (status 1), or destroyed (status 0, as OK would give). Any other
// status is a failure.
TEST(DialogsTest, ZenityMessageAnswers) {
  const MessageBoxRequest ok{MessageIcon::Error, MessageButtons::Ok, "E", "t", {}, nullptr};
  const MessageBoxRequest yes_no{MessageIcon::Question, MessageButtons::YesNo, "Q", "t", {"Reload", "Keep"}, nullptr};
  const MessageBoxRequest three{MessageIcon::Warning, MessageButtons::YesNoCancel, "C", "t", {}, nullptr};
  const MessageBoxRequest save_over{MessageIcon::Warning, MessageButtons::YesNoCancel, "S", "t",
                                    {"Save Over It", "Reload", "Cancel"}, nullptr, DefaultButton::Cancel};
  struct Case {
    const MessageBoxRequest* request;
    int exit_code;
    std::string out;
    std::optional<MessageAnswer> answer;
  };
  const Case cases[] = {
      {&ok, 0, "", MessageAnswer::Ok},
      {&ok, 1, "", MessageAnswer::Cancel},
      {&yes_no, 1, "Reload\n", MessageAnswer::Yes},
      {&yes_no, 1, "Keep\n", MessageAnswer::No},
      {&yes_no, 1, "", MessageAnswer::Cancel},
      {&yes_no, 0, "", MessageAnswer::Cancel},
      {&three, 1, "Yes\n", MessageAnswer::Yes},
      {&three, 1, "No\n", MessageAnswer::No},
      {&three, 1, "Cancel\n", MessageAnswer::Cancel},
      {&three, 1, "", MessageAnswer::Cancel},
      {&three, 0, "", MessageAnswer::Cancel},
      {&three, 1, "Nope\n", MessageAnswer::Cancel},
      {&save_over, 1, "Save Over It\n", MessageAnswer::Yes},
      {&save_over, 1, "Reload\n", MessageAnswer::No},
      {&save_over, 1, "Cancel\n", MessageAnswer::Cancel},
      {&save_over, 0, "", MessageAnswer::Cancel},
      {&save_over, 1, "", MessageAnswer::Cancel},
      {&yes_no, 255, "", std::nullopt},
      {&ok, 5, "", std::nullopt},
      {&three, -1, "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zenity_message_answer(*c.request, c.exit_code, c.out), c.answer)
        << c.request->title << " " << c.exit_code << " " << c.out;
  }
}

// A stand-in for zenity written into a temporary folder: it records its arguments (NUL
// separated) and prints what the test asks for.
class FakeZenity : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavio-dialogs-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    program_ = dir_ / "fake-zenity";
    std::ofstream(program_) << "#!/bin/sh\n"
                               "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$FAKE_ZENITY_ARGS\"; done\n"
                               "printf '%s' \"$FAKE_ZENITY_OUT\"\n"
                               "exit \"$FAKE_ZENITY_EXIT\"\n";
    chmod(program_.c_str(), 0755);
    setenv("FAKE_ZENITY_ARGS", (dir_ / "args").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void answer(const std::string& out, int exit_code) {
    fs::remove(dir_ / "args");
    setenv("FAKE_ZENITY_OUT", out.c_str(), 1);
    setenv("FAKE_ZENITY_EXIT", std::to_string(exit_code).c_str(), 1);
  }

  std::vector<std::string> arguments() const {
    std::ifstream in(dir_ / "args", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::vector<std::string> args;
    std::string text = all.str();
    for (size_t start = 0; start < text.size();) {
      const size_t end = text.find('\0', start);
      args.push_back(text.substr(start, end - start));
      start = end + 1;
    }
    return args;
  }

  fs::path dir_;
  fs::path program_;
};

TEST_F(FakeZenity, OpenReturnsTheChosenPathsInOrder) {
  auto dialogs = make_system_dialogs(program_.string());
  answer("/media/b.MP4//relative/skipped.mp4///media/a; rm -rf ~.mov///media/line\nbreak.mp4\n", 0);
  OpenRequest request{"", "Add", {{"Media files", {"*.mp4"}}}, true, false, nullptr};
  EXPECT_EQ(dialogs->pick_open(request), (Paths{"/media/b.MP4", "/media/a; rm -rf ~.mov", "/media/line\nbreak.mp4"}));
  EXPECT_EQ(arguments(), zenity_open_arguments(request));

  // One file or folder: the whole answer, a newline in the name included.
  request.multiple = false;
  answer("/media/line\nbreak.mp4\n", 0);
  EXPECT_EQ(dialogs->pick_open(request), (Paths{"/media/line\nbreak.mp4"}));
  request.folders = true;
  answer("/media/new\nfolder\n", 0);
  EXPECT_EQ(dialogs->pick_open(request), (Paths{"/media/new\nfolder"}));
}

TEST_F(FakeZenity, CancelAndFailureGiveNothing) {
  auto dialogs = make_system_dialogs(program_.string(), testing::no_message_box);
  const OpenRequest request{"", "", {kDocuments}, false, false, nullptr};
  answer("", 1);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(dialogs->pick_open(request).empty());
  EXPECT_EQ(arguments(), zenity_open_arguments(request));
  // Cancelling is no failure: no box, no log line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  // A dialog zenity could not show is said in an error box (zenity's here, SDL's failing),
  // besides giving nothing.
  answer("/partial/output", 255);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(dialogs->pick_open(request).empty());
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::vector<std::string> expected = zenity_open_arguments(request);
  const std::vector<std::string> error_box = {
      "--error", "--ok-label=OK", "--no-markup", "--no-wrap", "--title=Could not show the file dialog",
      "--text=The file dialog could not be shown: zenity ended with exit status 255."};
  expected.insert(expected.end(), error_box.begin(), error_box.end());
  EXPECT_EQ(arguments(), expected);
  EXPECT_NE(said.find("file dialog could not be shown: zenity ended with exit status 255"), std::string::npos) << said;

  // Without zenity the error box is SDL's, and it names the reason.
  std::vector<MessageBoxRequest> shown;
  auto missing = make_system_dialogs((dir_ / "not-installed").string(),
                                     [&](const MessageBoxRequest& box, std::string&) -> std::optional<MessageAnswer> {
                                       shown.push_back(box);
                                       return MessageAnswer::Ok;
                                     });
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(missing->pick_open(request).empty());
  EXPECT_EQ(missing->pick_save({"", "x", {}, kDocuments, "tvd3", nullptr}), std::nullopt);
  const std::string missing_said = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(shown.size(), 2u);
  for (const MessageBoxRequest& box : shown) {
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);
    EXPECT_EQ(box.title, "Could not show the file dialog");
    EXPECT_NE(box.text.find("zenity could not be started: "), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("not-installed"), std::string::npos) << box.text;
  }
  EXPECT_NE(missing_said.find("file dialog could not be shown: zenity could not be started"), std::string::npos)
      << missing_said;
}

// Where the first route cannot show a box, zenity's box is asked with the same request and
// its answer is the box's; where neither can, the box counts as Cancel with a log line.
TEST_F(FakeZenity, MessageBoxesFallBackToZenity) {
  const MessageBoxRequest save{MessageIcon::Warning, MessageButtons::YesNoCancel, "Orvan Tavio",
                               "Save changes before closing?", {}, nullptr};
  auto dialogs = make_system_dialogs(program_.string(), testing::no_message_box);
  struct Case {
    std::string out;
    int exit_code;
    MessageAnswer answer;
  };
  for (const Case& c : {Case{"Yes\n", 1, MessageAnswer::Yes}, Case{"No\n", 1, MessageAnswer::No},
                        Case{"", 1, MessageAnswer::Cancel}, Case{"", 0, MessageAnswer::Cancel}}) {
    answer(c.out, c.exit_code);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs->show_message(save), c.answer) << c.exit_code << " " << c.out;
    EXPECT_EQ(arguments(), zenity_message_arguments(save));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }

  // The first route's answer stands: zenity is not asked.
  auto sdl_answers = make_system_dialogs(program_.string(), [](const MessageBoxRequest&, std::string&) {
    return std::optional<MessageAnswer>(MessageAnswer::No);
  });
  answer("", 0);
  EXPECT_EQ(sdl_answers->show_message(save), MessageAnswer::No);
  EXPECT_TRUE(arguments().empty());

  // zenity fails too: Cancel, and a log line with both reasons and the box's words.
  answer("", 255);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(dialogs->show_message(save), MessageAnswer::Cancel);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("[tavio] message box could not be shown (No message system available; zenity: exit status 255)"
                      ": Orvan Tavio: Save changes before closing?\n"),
            std::string::npos)
      << said;
  auto neither = make_system_dialogs((dir_ / "not-installed").string(), testing::no_message_box);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(neither->show_message(save), MessageAnswer::Cancel);
  said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("[tavio] message box could not be shown (No message system available; zenity: "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("): Orvan Tavio: Save changes before closing?\n"), std::string::npos) << said;
}

TEST_F(FakeZenity, SaveAddsTheDefaultExtension) {
  auto dialogs = make_system_dialogs(program_.string());
  const SaveRequest request{"", "clip", {}, {"MPEG-4 video (*.mp4)", {"*.mp4"}}, "mp4", nullptr};
  answer((dir_ / "clip").string() + "\n", 0);
  EXPECT_EQ(dialogs->pick_save(request), dir_ / "clip.mp4");
  EXPECT_EQ(arguments(), zenity_save_arguments(request));
  answer((dir_ / "clip.mov").string() + "\n", 0);
  EXPECT_EQ(dialogs->pick_save(request), dir_ / "clip.mov");
  answer("", 1);
  EXPECT_EQ(dialogs->pick_save(request), std::nullopt);
}

// A name that holds a newline is the name saved under: the part before the newline names
// another file, which the dialog never asked about.
TEST_F(FakeZenity, SaveTakesTheWholeNameChosen) {
  std::ofstream(dir_ / "we.mp4") << "an earlier export";
  std::vector<MessageBoxRequest> asked;
  auto dialogs = make_system_dialogs(program_.string(),
                                     [&](const MessageBoxRequest& box, std::string&) -> std::optional<MessageAnswer> {
                                       asked.push_back(box);
                                       return MessageAnswer::Yes;
                                     });
  const SaveRequest request{"", "we\nird.mp4", dir_, {"MPEG-4 video (*.mp4)", {"*.mp4"}}, "mp4", nullptr};
  answer((dir_ / "we\nird.mp4").string() + "\n", 0);
  EXPECT_EQ(dialogs->pick_save(request), dir_ / "we\nird.mp4");
  EXPECT_EQ(arguments(), zenity_save_arguments(request));
  // Without an extension the kind's is added to the whole name.
  answer((dir_ / "we\nird").string() + "\n", 0);
  EXPECT_EQ(dialogs->pick_save(request), dir_ / "we\nird.mp4");
  EXPECT_TRUE(asked.empty());
}

TEST_F(FakeZenity, SaveNeverReplacesAnUnconfirmedFileBehindTheAddedExtension) {
  // The dialog confirmed "clip", but the file written would be the existing "clip.mp4": the
  // user is asked again, and only "Yes" replaces it.
  std::ofstream(dir_ / "clip.mp4") << "an earlier export";
  const SaveRequest request{"", "clip", {}, {"MPEG-4 video (*.mp4)", {"*.mp4"}}, "mp4", nullptr};
  for (const MessageAnswer reply : {MessageAnswer::No, MessageAnswer::Cancel, MessageAnswer::Yes}) {
    std::vector<MessageBoxRequest> asked;
    auto dialogs = make_system_dialogs(program_.string(),
                                       [&](const MessageBoxRequest& box, std::string&) -> std::optional<MessageAnswer> {
                                         asked.push_back(box);
                                         return reply;
                                       });
    answer((dir_ / "clip").string() + "\n", 0);
    const std::optional<fs::path> chosen = dialogs->pick_save(request);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(asked[0].text, "A file named \u201cclip.mp4\u201d already exists. Replace it?");
    EXPECT_EQ(chosen, reply == MessageAnswer::Yes ? std::optional<fs::path>(dir_ / "clip.mp4") : std::nullopt);
  }
  std::ifstream kept(dir_ / "clip.mp4");
  std::string content;
  std::getline(kept, content);
  EXPECT_EQ(content, "an earlier export");
}

}  // namespace
}  // namespace tavio::platform
