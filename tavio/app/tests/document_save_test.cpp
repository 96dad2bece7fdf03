// Saving the open document and the question before edits would be lost, in process on a
// headless loop: copies of the sample race in scratch folders, real writes, a real folder watch
// and the answers given by the test's scripted dialogs.

#include "tavio/app/commands/document_save.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "datasource/colstore/instance.h"
#include "datasource/edit/structure_builders.h"
#include "datasource/loading/body_queries.h"
#include "datasource/loading/channel_queries.h"
#include "datasource/tests/room_limit.h"
#include "datasource/tests/save/save_test_support.h"
#include "datasource/tests/segments/segment_archive.h"
#include "datasource/tests/support/failing_allocations.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/commands/media_edits.h"
#include "tavio/app/commands/disk_change_prompt.h"
#include "tavio/app/tests/support/another_user.h"
#include "tavio/app/tests/support/breadcrumbs.h"
#include "tavio/app/tests/support/exchange_interference.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/program_run.h"
#include "tavio/app/tests/support/sample_edit_test.h"
#include "tavio/app/tests/support/watched_folder.h"
#include "tavio/platform/tests/support/process_threads.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using platform::MessageAnswer;
using platform::ScriptedDialogs;
using testing::HeadlessApp;
using testing::WatchedFolder;

constexpr const char* kProduct = "Orvan Tavio 3.0.0-alpha.4";

class DocumentSaveTest : public ::testing::Test {
 protected:
  DocumentSaveTest() : dir_("tavio-save-doc"), run_("tavio-save-state") {}

  // The column store the program opens at its start, which an old-format document's channels
  // are extracted into (and saved from).
  void SetUp() override {
    auto instance = datasource::open_colstore_instance_at(dir_.file("colstore"));
    ASSERT_TRUE(instance.has_value());
    datasource::set_colstore_instance_dir(instance->folder());
    datasource::park_colstore_instance(std::move(instance));
  }
  void TearDown() override {
    datasource::set_colstore_instance_dir(std::nullopt);
    datasource::release_colstore_instance();
  }

  // Opens a copy of the sample named `sample` as `name` in the scratch folder, once `prepare`
  // had it.
  void open_copy(const char* sample = "race.tvd3", const char* name = "race.tvd3",
                 const std::function<void(const fs::path&)>& prepare = nullptr) {
    fs::copy_file(testing::sample_document(sample), dir_.file(name), fs::copy_options::overwrite_existing);
    if (prepare) prepare(dir_.file(name));
    if (app().windows.empty()) run_.resume();
    open_document(app(), dir_.file(name), false);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(run_.settle_load());
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(app().document);
  }

  App& app() { return run_.app(); }
  ScriptedDialogs& dialogs() { return run_.dialogs(); }
  std::string title() { return app().windows.at(*app().main_window).window->title(); }

  // Adds a comment to the first boat as one undoable edit.
  void add_comment(const std::string& text) {
    datasource::LoadedDocument& loaded = *app().document->model.analysis.document;
    const double t = app().document->model.timeline.data_span.lo + 60;
    auto entry = datasource::edit_add_comment(0, datasource::current_annotations(loaded, 0), "c-" + text, t, text);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(apply_media_edit(app(), std::move(*entry)));
    ASSERT_TRUE(app().document->is_edited());
  }

  std::vector<ScriptedDialogs::Record> records_titled(const std::string& title) {
    std::vector<ScriptedDialogs::Record> found;
    for (auto& record : dialogs().records()) {
      if (record.title == title) found.push_back(record);
    }
    return found;
  }

  std::vector<ScriptedDialogs::Record> save_dialogs() {
    std::vector<ScriptedDialogs::Record> found;
    for (auto& record : dialogs().records()) {
      if (record.kind == ScriptedDialogs::Record::Kind::Save) found.push_back(record);
    }
    return found;
  }

  // A burst of folder changes (the write's own, and one forced now) serviced until it has
  // settled: whether the watch asked about the file.
  bool asks_after_a_burst() {
    const std::size_t before = records_titled("The document changed on disk").size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const platform::Instant start = platform::Clock::now();
    service_document_watch(app(), [&] { return start; });
    app().document_watch->first_event = start;
    app().document_watch->last_event = start;
    for (int second = 1; second <= 10 && app().document_watch && app().document_watch->first_event; ++second) {
      service_document_watch(app(), [&] { return start + std::chrono::seconds(second); });
    }
    return records_titled("The document changed on disk").size() > before;
  }

  // The save's own question about a file another program changed (the watch's question has
  // the same title).
  std::vector<ScriptedDialogs::Record> save_questions() {
    std::vector<ScriptedDialogs::Record> found;
    for (auto& record : records_titled("The document changed on disk")) {
      if (record.text.find("Save over that version") != std::string::npos) found.push_back(record);
    }
    return found;
  }

  // Another window's save of the document: a new file, renamed over it, with a member of its
  // own holding `note`; the bytes it put there.
  std::string other_window_saves(const std::string& note = "their edit");

  WatchedFolder dir_;
  HeadlessApp run_;
};

// Adds a member no part of this system reads to the archive, as another tool might.
void add_member(const fs::path& archive, const std::string& name, const std::string& text) {
  const auto [code, out] = testing::run_command(
      {"python3", "-c", "import sys, zipfile\nzipfile.ZipFile(sys.argv[1], 'a').writestr(sys.argv[2], sys.argv[3])\n",
       archive.string(), name, text});
  ASSERT_EQ(code, 0) << out;
}

std::string DocumentSaveTest::other_window_saves(const std::string& note) {
  const fs::path written = dir_.file(".race.tvd3.other");
  fs::copy_file(testing::sample_document("race.tvd3"), written, fs::copy_options::overwrite_existing);
  add_member(written, "notes/theirs.txt", note);
  fs::rename(written, dir_.file("race.tvd3"));
  return testing::read_text_file(dir_.file("race.tvd3"));
}

std::string member_of(const fs::path& archive, const std::string& name) {
  return testing::run_command({"unzip", "-p", archive.string(), name}).second;
}

TEST_F(DocumentSaveTest, TheQuestionIsAskedOnlyForEditsAndItsAnswerDecides) {
  open_copy();
  // Unedited: nothing to lose, nothing asked.
  EXPECT_TRUE(confirm_unsaved_changes(app(), "Save changes before closing?"));
  EXPECT_TRUE(dialogs().records().empty());

  struct Case {
    MessageAnswer answer;
    bool go_on;
    bool edited_after;
  };
  const Case cases[] = {
      {MessageAnswer::No, true, true},       // the edits are given up
      {MessageAnswer::Cancel, false, true},  // the caller stops
      {MessageAnswer::Yes, true, false},     // saved in place first
  };
  for (const Case& c : cases) {
    if (!app().document->is_edited()) add_comment("note");
    dialogs().push(c.answer);
    EXPECT_EQ(confirm_unsaved_changes(app(), "Save changes before relinking media?"), c.go_on);
    EXPECT_EQ(app().document->is_edited(), c.edited_after);
  }
  const auto boxes = records_titled("Save changes before relinking media?");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text,
            "\u201crace.tvd3\u201d has changes that have not been saved. Your changes will be lost if you do not "
            "save them.");
  const auto& box = std::get<platform::MessageBoxRequest>(boxes[0].request);
  EXPECT_EQ(box.buttons, platform::MessageButtons::YesNoCancel);
  EXPECT_EQ(box.icon, platform::MessageIcon::Warning);
  EXPECT_NE(box.owner, nullptr);
  // An in-place save needs no dialog.
  EXPECT_TRUE(save_dialogs().empty());
}

TEST_F(DocumentSaveTest, YesFollowedByACancelledSaveDialogStopsTheCaller) {
  open_copy("race.tvd2", "race.tvd2");
  add_comment("note");
  dialogs().push(MessageAnswer::Yes);  // the save dialog then finds no answer: cancelled
  EXPECT_FALSE(confirm_unsaved_changes(app(), "Save changes before closing?"));
  EXPECT_TRUE(app().document->is_edited());
  ASSERT_EQ(save_dialogs().size(), 1u);
  EXPECT_FALSE(fs::exists(dir_.file("race.tvd3")));
}

TEST_F(DocumentSaveTest, InPlaceSaveWritesTheEditAndAsksNothingAfterwards) {
  open_copy();
  add_comment("Tack too early");
  EXPECT_EQ(title(), "race.tvd3 (edited) \u2014 " + std::string(kProduct));
  const fs::path path = dir_.file("race.tvd3");

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(save_document(app(), false));
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app().document->is_edited());
  EXPECT_FALSE(app().document->history.last_nudge);
  EXPECT_EQ(title(), "race.tvd3 \u2014 " + std::string(kProduct));
  EXPECT_TRUE(dialogs().records().empty());
  EXPECT_EQ(run_.state_dir().saved().recent.at(0), fs::absolute(path).string());

  // The watch knows the written version: its own save is no change by another program, even
  // once the folder's events of the write have settled.
  ASSERT_TRUE(app().document_watch);
  EXPECT_EQ(app().document_watch->recorded_stamp, file_stamp_of(path));
  EXPECT_FALSE(asks_after_a_burst());

  // A well-formed archive that begins with its version member.
  const auto [test_code, test_out] = testing::run_command({"unzip", "-t", path.string()});
  EXPECT_EQ(test_code, 0) << test_out;
  const auto [list_code, names] = testing::run_command({"zipinfo", "-1", path.string()});
  ASSERT_EQ(list_code, 0);
  EXPECT_EQ(names.rfind(".orvantavio_version\n", 0), 0u) << names;

  // The program's own report and a fresh open both see the comment.
  const testing::ProgramRun dump = testing::run_tavio({"--dump", path.string()}, dir_.folder());
  EXPECT_EQ(dump.code, 0) << dump.err;
  EXPECT_NE(dump.out.find("Tack too early"), std::string::npos) << dump.out;
  open_document(app(), path, false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run_.settle_load());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app().document);
  bool found = false;
  for (const auto& comment : app().document->model.timeline.comments) found = found || comment.text == "Tack too early";
  EXPECT_TRUE(found);

  // Saving again without edits writes again, and still asks nothing.
  ASSERT_TRUE(save_document(app(), false));
  EXPECT_FALSE(asks_after_a_burst());
}

TEST_F(DocumentSaveTest, AnOldFormatDocumentIsSavedThroughTheDialogUnderANewName) {
  open_copy("race.tvd2", "race.tvd2");
  EXPECT_FALSE(save_permissions(app()).in_place);
  EXPECT_TRUE(save_permissions(app()).save_as);
  add_comment("note");
  // A name with another extension brings the dialog back with the extension replaced.
  dialogs().push(std::vector<fs::path>{dir_.file("elsewhere/x.mp4")});
  dialogs().push(std::vector<fs::path>{dir_.file("x.tvd3")});
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(save_document(app(), false));
  ::testing::internal::GetCapturedStderr();

  const auto asked = save_dialogs();
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].text, "race.tvd3");
  EXPECT_EQ(asked[1].text, "x.tvd3");
  // The dialog opens in the document's folder, and comes back in the folder chosen.
  EXPECT_EQ(std::get<platform::SaveRequest>(asked[0].request).folder, dir_.folder());
  EXPECT_EQ(std::get<platform::SaveRequest>(asked[1].request).folder, dir_.file("elsewhere"));
  const auto& request = std::get<platform::SaveRequest>(asked[0].request);
  EXPECT_EQ(request.filter.name, "Orvan Tavio document (*.tvd3)");
  EXPECT_EQ(request.filter.patterns, std::vector<std::string>{"*.tvd3"});
  EXPECT_EQ(request.default_extension, "tvd3");
  EXPECT_NE(request.owner, nullptr);

  EXPECT_FALSE(fs::exists(dir_.file("elsewhere/x.mp4")));
  EXPECT_TRUE(fs::exists(dir_.file("x.tvd3")));
  EXPECT_EQ(app().document->path, dir_.file("x.tvd3"));
  EXPECT_FALSE(app().document->is_edited());
  // Now a .tvd3 document: Save writes in place without a dialog.
  EXPECT_TRUE(save_permissions(app()).in_place);
  ASSERT_TRUE(save_document(app(), false));
  EXPECT_EQ(save_dialogs().size(), 2u);
  EXPECT_EQ(title(), "x.tvd3 \u2014 " + std::string(kProduct));
}

TEST_F(DocumentSaveTest, SaveAsIntoAnotherFolderMovesTheWatchThere) {
  open_copy();
  WatchedFolder other("tavio-save-other");
  testing::BreadcrumbRecorder breadcrumbs;
  dialogs().push(std::vector<fs::path>{other.file("copy.tvd3")});
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(save_document(app(), true));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(save_dialogs().at(0).text, "race.tvd3");
  EXPECT_EQ(std::get<platform::SaveRequest>(save_dialogs().at(0).request).folder, dir_.folder());
  EXPECT_EQ(breadcrumbs.messages().front(), "saved copy.tvd3");
  ASSERT_TRUE(app().document_watch);
  EXPECT_EQ(app().document_watch->path, other.file("copy.tvd3"));
  EXPECT_EQ(testing::threads_named("orvan-docwatch"), 1u);
  // Changes in the new folder reach the watch.
  other.write("notes.txt", "x");
  EXPECT_TRUE(WatchedFolder::await_events(*app().document_watch));
  EXPECT_FALSE(asks_after_a_burst());
}

// A document opened through a link in another folder: the save replaces the file the link
// leads to, the link stays a link, and the watch is on that file's folder, where another
// program's change of it shows.
TEST_F(DocumentSaveTest, ADocumentReachedThroughALinkIsSavedIntoTheFileItLeadsTo) {
  fs::create_directories(dir_.file("store"));
  fs::create_directories(dir_.file("docs"));
  fs::copy_file(testing::sample_document("race.tvd3"), dir_.file("store/race.tvd3"));
  const fs::path link = dir_.file("docs/race.tvd3");
  fs::create_symlink("../store/race.tvd3", link);
  run_.resume();
  open_document(app(), link, false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run_.settle_load());
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app().document);
  add_comment("Ease the vang");

  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(save_document(app(), false));
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "../store/race.tvd3");
  EXPECT_EQ(app().document->path, link);
  const testing::ProgramRun dump = testing::run_tavio({"--dump", dir_.file("store/race.tvd3").string()}, dir_.folder());
  EXPECT_NE(dump.out.find("Ease the vang"), std::string::npos) << dump.out << dump.err;

  ASSERT_TRUE(app().document_watch);
  EXPECT_EQ(app().document_watch->recorded_stamp, file_stamp_of(link));
  EXPECT_FALSE(asks_after_a_burst());
  // Once the save's own changes are all taken, a new file beside the real one is seen.
  for (int drained = 0; drained < 2; ++drained) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    platform::FolderChanged change;
    while (app().document_watch->folder->events().try_recv(change) == base::RecvStatus::Received) {
    }
  }
  dir_.write("store/notes.txt", "x");
  EXPECT_TRUE(WatchedFolder::await_events(*app().document_watch));
}

TEST_F(DocumentSaveTest, RefusalsAndFailuresWriteNothingAndKeepTheEdits) {
  open_copy();
  add_comment("note");
  const fs::path path = dir_.file("race.tvd3");
  const auto before = file_stamp_of(path);
  const std::string in_use = "The document is in use and could not be written.";
  const std::string reloading = "The document is being reloaded and could not be written.";

  {
    // Another holder, such as a running export, shares the document.
    const auto share = app().document->model.analysis.document;
    EXPECT_FALSE(save_document(app(), false));
  }
  // A reload in flight would install the version read before this save.
  open_document(app(), path, true);
  EXPECT_FALSE(save_document(app(), false));
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run_.settle_load());
  ::testing::internal::GetCapturedStderr();
  add_comment("again");
  // The writer fails: a folder that does not exist.
  const fs::path nowhere = dir_.file("gone/race.tvd3");
  dialogs().push(std::vector<fs::path>{nowhere});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(save_document(app(), true));
  const std::string err = ::testing::internal::GetCapturedStderr();

  const auto failures = records_titled("Could not save document");
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].text, in_use);
  EXPECT_EQ(failures[1].text, reloading);
  EXPECT_EQ(failures[2].text.rfind(nowhere.string() + "\n\n", 0), 0u) << failures[2].text;
  EXPECT_NE(err.find("[tavio] save failed: "), std::string::npos) << err;
  EXPECT_EQ(std::get<platform::MessageBoxRequest>(failures[0].request).icon, platform::MessageIcon::Error);
  EXPECT_EQ(file_stamp_of(path), before);
  EXPECT_TRUE(app().document->is_edited());
  EXPECT_EQ(app().document->path, path);
  EXPECT_EQ(app().document_watch->path, path);
}

// Another window (or program) saved the document after this window read it: a save asks before
// it overwrites that version. Cancel, which a box closed, left with Escape or Return, or never
// shown also answers, writes and reloads nothing; Reload reads the file again, giving up this
// window's edit as the question says; Save Over It writes this window's version. A version this
// window wrote itself asks nothing.
TEST_F(DocumentSaveTest, ASaveOverAFileChangedOnDiskAsksFirstAndEachAnswerDoesWhatItSays) {
  open_copy();
  const fs::path path = dir_.file("race.tvd3");
  add_comment("Mine, lost by choice");
  const std::string theirs = other_window_saves();

  ::testing::internal::CaptureStderr();
  // Cancel, and a box that could not be shown (no answer at all).
  const std::optional<MessageAnswer> dismissals[] = {MessageAnswer::Cancel, std::nullopt};
  for (const std::optional<MessageAnswer>& dismissed : dismissals) {
    if (dismissed) dialogs().push(*dismissed);
    EXPECT_FALSE(save_document(app(), false));
    EXPECT_FALSE(app().loader);
    EXPECT_TRUE(testing::read_text_file(path) == theirs);
    EXPECT_TRUE(app().document->is_edited());
    EXPECT_EQ(title(), "race.tvd3 (edited) \u2014 " + std::string(kProduct));
  }
  ASSERT_EQ(save_questions().size(), 2u);
  EXPECT_EQ(save_questions()[0].text,
            "\u201crace.tvd3\u201d was changed by another application. Save over that version, or reload it? "
            "Reloading loses your unsaved changes.");
  const platform::MessageBoxRequest box = std::get<platform::MessageBoxRequest>(save_questions()[0].request);
  EXPECT_EQ(box.buttons, platform::MessageButtons::YesNoCancel);
  EXPECT_EQ(box.labels, (std::vector<std::string>{"Save Over It", "Reload and Lose Changes", "Cancel"}));
  EXPECT_EQ(box.default_button, platform::DefaultButton::Cancel);
  EXPECT_NE(box.owner, nullptr);

  dialogs().push(MessageAnswer::No);  // Reload
  EXPECT_FALSE(save_document(app(), false));
  ASSERT_TRUE(run_.settle_load());
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(save_questions().size(), 3u);
  EXPECT_NE(err.find("[tavio] race.tvd3 changed on disk; asking before saving over it\n"), std::string::npos) << err;
  EXPECT_TRUE(testing::read_text_file(path) == theirs);
  ASSERT_TRUE(app().document);
  EXPECT_FALSE(app().document->is_edited());

  // The version read again is this window's now: saving over it asks nothing, and keeps the
  // other window's edit along with this one.
  add_comment("Mine after the reload");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(save_document(app(), false));
  EXPECT_EQ(save_questions().size(), 3u);
  EXPECT_EQ(member_of(path, "notes/theirs.txt"), "their edit");

  add_comment("Mine, saved over theirs by choice");
  other_window_saves();
  dialogs().push(MessageAnswer::Yes);  // Save Over It
  ASSERT_TRUE(save_document(app(), false));
  EXPECT_EQ(save_questions().size(), 4u);
  EXPECT_FALSE(app().document->is_edited());
  ASSERT_TRUE(save_document(app(), false));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(save_questions().size(), 4u);
  // Nothing was reloaded along the way: the watch was not asked, and no load is in flight.
  EXPECT_FALSE(app().loader);
  const testing::ProgramRun dump = testing::run_tavio({"--dump", path.string()}, dir_.folder());
  EXPECT_NE(dump.out.find("Mine after the reload"), std::string::npos) << dump.out << dump.err;
  EXPECT_NE(dump.out.find("Mine, saved over theirs by choice"), std::string::npos) << dump.out;
}

// Another user's version, readable by that user alone, renamed over the document in a shared
// folder: the save cannot read it, and asks about it as about any other version.
TEST_F(DocumentSaveTest, AVersionTheSavingUserCannotReadIsAskedAboutNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user takes root";
  open_copy();
  const fs::path path = dir_.file("race.tvd3");
  add_comment("Mine");
  const std::string theirs = other_window_saves();
  ASSERT_TRUE(testing::make_private_to_owner(path));
  fs::permissions(dir_.folder(), fs::perms::all);

  dialogs().push(MessageAnswer::Cancel);
  {
    testing::FileAccessAsStranger stranger;
    ASSERT_TRUE(stranger.active());
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(save_document(app(), false));
    ::testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(save_questions().size(), 1u);
  EXPECT_TRUE(testing::read_text_file(path) == theirs);
  EXPECT_TRUE(app().document->is_edited());
  for (const auto& entry : fs::directory_iterator(dir_.folder())) {
    EXPECT_EQ(entry.path().filename().string().find(".orvansave-"), std::string::npos) << entry.path();
  }
}

// The folder watch asked about another program's version first. Only its Keep lets a save
// replace that version unasked; a watch question left without an answer (closed, or never
// shown) keeps nothing, and the save asks.
TEST_F(DocumentSaveTest, OnlyKeepAtTheWatchsQuestionLetsASaveGoOnUnasked) {
  struct Case {
    std::optional<MessageAnswer> watch_answer;
    bool save_asks;
  };
  for (const Case& c : {Case{std::nullopt, true}, Case{MessageAnswer::Cancel, true}, Case{MessageAnswer::No, false}}) {
    SCOPED_TRACE(c.watch_answer ? static_cast<int>(*c.watch_answer) : -1);
    open_copy();
    const fs::path path = dir_.file("race.tvd3");
    add_comment("Mine");
    const std::string theirs = other_window_saves();
    const std::size_t asked_before = save_questions().size();
    if (c.watch_answer) dialogs().push(*c.watch_answer);
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(asks_after_a_burst());
    EXPECT_FALSE(app().loader);
    EXPECT_TRUE(app().document->is_edited());

    // The save's own question, when it comes, is left unanswered.
    EXPECT_EQ(save_document(app(), false), !c.save_asks);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(save_questions().size(), asked_before + (c.save_asks ? 1 : 0));
    EXPECT_EQ(testing::read_text_file(path) == theirs, c.save_asks);
    EXPECT_EQ(app().document->is_edited(), c.save_asks);
  }
}

// Another version is put in place after the question and before the save replaces the file
// (as one moved there while the save writes): the check right before the replace finds it,
// nothing is replaced, and the question is asked again about it.
TEST_F(DocumentSaveTest, AVersionPutInPlaceBeforeTheReplaceIsAskedAboutAgain) {
  open_copy();
  const fs::path path = dir_.file("race.tvd3");
  add_comment("Mine");
  other_window_saves();
  std::string newest;
  auto answers = std::make_shared<testing::ChangingDialogs>([&] { newest = other_window_saves("a later edit"); });
  std::shared_ptr<platform::Dialogs> scripted = std::exchange(app().dialogs, answers);

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(save_document(app(), false));
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Saved over the first version, then asked about the newest, whose box was left unanswered.
  ASSERT_EQ(answers->texts.size(), 2u);
  EXPECT_EQ(answers->texts[0], answers->texts[1]);
  EXPECT_NE(err.find("[tavio] save failed: " + path.string() + ": another version was put in its place while it "
                     "was saved\n"),
            std::string::npos)
      << err;
  EXPECT_TRUE(testing::read_text_file(path) == newest);
  EXPECT_EQ(member_of(path, "notes/theirs.txt"), "a later edit");
  EXPECT_TRUE(app().document->is_edited());
  for (const auto& entry : fs::directory_iterator(dir_.folder())) {
    EXPECT_EQ(entry.path().filename().string().find(".orvansave-"), std::string::npos) << entry.path();
  }

  // Save Over It, asked about the newest version: it is replaced.
  app().dialogs = std::move(scripted);
  dialogs().push(MessageAnswer::Yes);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(save_document(app(), false));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(save_questions().size(), 1u);
  EXPECT_FALSE(app().document->is_edited());
  EXPECT_FALSE(testing::read_text_file(path) == newest);
}

// Another window saves the document as this one's save exchanges it for its own file, and again
// as the save puts that version back: the document ends with the newest version, and the one
// the save took off it stands beside it, under a name no later save's cleanup takes. The box
// that says the save failed names it; nothing asks about the newest meanwhile, and the edit is
// kept.
TEST_F(DocumentSaveTest, AVersionThatCannotGoBackIsKeptBesideTheDocumentAndNamed) {
  open_copy();
  const fs::path path = dir_.file("race.tvd3");
  add_comment("Mine");
  std::string theirs;
  std::string newest;
  ::testing::internal::CaptureStderr();
  {
    const testing::ExchangeInterference other_window([&](int exchange) {
      if (exchange == 1) theirs = other_window_saves("their edit");
      if (exchange == 2) newest = other_window_saves("a later edit");
    });
    EXPECT_FALSE(save_document(app(), false));
    EXPECT_GE(other_window.exchanges(), 2);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();

  EXPECT_TRUE(testing::read_text_file(path) == newest);
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(dir_.folder())) {
    const std::string name = entry.path().filename().string();
    EXPECT_EQ(name.find(".orvansave-"), std::string::npos) << name;
    if (name.starts_with("race (kept ")) kept.push_back(entry.path());
  }
  ASSERT_EQ(kept.size(), 1u) << err;
  EXPECT_TRUE(testing::read_text_file(kept[0]) == theirs);
  EXPECT_EQ(member_of(kept[0], "notes/theirs.txt"), "their edit");
  EXPECT_TRUE(save_questions().empty());
  const auto failures = records_titled("Could not save document");
  ASSERT_EQ(failures.size(), 1u) << err;
  EXPECT_NE(failures[0].text.find("is kept as " + kept[0].string()), std::string::npos) << failures[0].text;
  EXPECT_TRUE(app().document->is_edited());
  // A later save's cleanup of leftovers leaves it where it is, however old.
  ASSERT_TRUE(save_testing::age(kept[0]));
  dialogs().push(MessageAnswer::Yes);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(save_document(app(), false));
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(testing::read_text_file(kept[0]) == theirs);
}

// The column store's copy of the opened archive, which saves copy the unchanged members from, is
// removed while the document is open (a cleaner of the temporary folder): a save takes them from
// the document file instead. Once that file changed too, a save over it is refused with a message
// that names the document, and Save As writes what can still be written, after saying what not.
TEST_F(DocumentSaveTest, ASaveWhoseStoreCopyWasRemovedTakesTheMembersFromTheDocumentFile) {
  const std::string notes = "Forestay tension 32 at the start.";
  open_copy("race.tvd3", "race.tvd3", [&](const fs::path& file) { add_member(file, "attachments/notes.txt", notes); });
  const fs::path path = dir_.file("race.tvd3");
  for (const auto& entry : fs::directory_iterator(*datasource::colstore_instance_dir())) {
    if (entry.is_directory()) fs::remove_all(entry.path());
  }
  add_comment("Ease the runner");
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(save_document(app(), false));
  EXPECT_EQ(member_of(path, "attachments/notes.txt"), notes);

  add_comment("Tack on the shift");
  const std::string other_version = "PK\x05\x06 another program's bytes";
  dir_.write("race.tvd3", other_version);
  dialogs().push(MessageAnswer::Yes);  // Save over the other version
  EXPECT_FALSE(save_document(app(), false));
  const auto failures = records_titled("Could not save document");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].text,
            path.string() +
                "\n\n\u201crace.tvd3\u201d was changed, moved or removed after it was opened, so the parts of it "
                "that a save keeps cannot be copied from it. Use Save As to save the document as a new file.");
  EXPECT_EQ(testing::read_text_file(path), other_version);
  EXPECT_TRUE(app().document->is_edited());

  // Save As: the question's Cancel button writes nothing and says nothing more; a question
  // closed or never shown (no answer) writes nothing and says so; Save writes without them.
  const fs::path rescued = dir_.file("rescued.tvd3");
  const std::string not_saved =
      rescued.string() +
      "\n\n\u201crace.tvd3\u201d was changed, moved or removed after it was opened, and the document was not saved "
      "without the parts of it that can no longer be copied.";
  struct Case {
    std::optional<MessageAnswer> answer;
    std::size_t failures;
  };
  for (const Case& c : {Case{MessageAnswer::No, 1}, Case{std::nullopt, 2}}) {
    dialogs().push(std::vector<fs::path>{rescued});
    if (c.answer) dialogs().push(*c.answer);
    EXPECT_FALSE(save_document(app(), true));
    EXPECT_FALSE(fs::exists(rescued));
    EXPECT_TRUE(app().document->is_edited());
    ASSERT_EQ(records_titled("Could not save document").size(), c.failures);
  }
  EXPECT_EQ(records_titled("Could not save document").back().text, not_saved);
  dialogs().push(std::vector<fs::path>{rescued});
  dialogs().push(MessageAnswer::Yes);  // Save without the notes
  ASSERT_TRUE(save_document(app(), true));
  ::testing::internal::GetCapturedStderr();
  const auto asked = records_titled("Save without some parts of the document?");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].text,
            "\u201crace.tvd3\u201d was changed, moved or removed after it was opened, so these parts of it cannot be "
            "copied into \u201crescued.tvd3\u201d: attachments/notes.txt. Save the document without them?");
  EXPECT_FALSE(app().document->is_edited());
  EXPECT_EQ(testing::read_text_file(path), other_version);
  const testing::ProgramRun dump = testing::run_tavio({"--dump", rescued.string()}, dir_.folder());
  EXPECT_EQ(dump.code, 0) << dump.err;
  EXPECT_NE(dump.out.find("Tack on the shift"), std::string::npos) << dump.out;
}

// An old-format document opened while the temporary folder had no room for its channel data:
// the save tries the extraction again. While there is still no room the box names the folder and
// the cause, nothing is written and the edits stay; once room is made the document is saved,
// with every boat's channels as the document file holds them.
TEST_F(DocumentSaveTest, AnOldFormatDocumentOpenedWithoutRoomIsSavedOnceThereIsRoom) {
  constexpr std::uint64_t kRoom = 64 * 1024;  // far less than the sample's channel data
  std::optional<test_support::RoomLimit> no_room;
  open_copy("race.tvd2", "race.tvd2", [&](const fs::path&) { no_room.emplace(kRoom); });
  no_room.reset();
  EXPECT_FALSE(save_permissions(app()).save_as);
  add_comment("Ease the vang");
  const fs::path target = dir_.file("race.tvd3");

  dialogs().push(std::vector<fs::path>{target});
  ::testing::internal::CaptureStderr();
  no_room.emplace(kRoom);
  EXPECT_FALSE(save_document(app(), false));
  no_room.reset();
  ::testing::internal::GetCapturedStderr();
  const auto failures = records_titled("Could not save document");
  ASSERT_EQ(failures.size(), 1u);
  const std::string said = failures[0].text;
  EXPECT_EQ(said.rfind(target.string() + "\n\nthis document's channel data could not be extracted into the "
                                         "temporary folder " +
                           datasource::colstore_instance_dir()->string() + ", so it cannot be written as a .tvd3: ",
                       0),
            0u)
      << said;
  EXPECT_TRUE(said.ends_with(std::string(": ") + std::strerror(EFBIG))) << said;
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(app().document->is_edited());

  dialogs().push(std::vector<fs::path>{target});
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(save_document(app(), false));
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app().document->is_edited());
  EXPECT_EQ(app().document->path, target);
  EXPECT_TRUE(save_permissions(app()).in_place);

  ::testing::internal::CaptureStderr();
  const auto original = datasource::load_document(dir_.file("race.tvd2"));
  const auto saved = datasource::load_document(target);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(original.ok() && saved.ok());
  ASSERT_FALSE(original->document.boats.empty());
  for (const datasource::Boat& boat : original->document.boats) {
    SCOPED_TRACE(boat.key);
    const auto expected = datasource::boat_channel_data(*original, boat.key);
    const auto written = datasource::boat_channel_data(*saved, boat.key);
    ASSERT_TRUE(expected.ok() && written.ok());
    ASSERT_EQ(written->len(), expected->len());
    const auto times = [](const datasource::BoatColumns& columns) {
      std::vector<double> out;
      for (double t : columns.index()) out.push_back(t);
      return out;
    };
    EXPECT_EQ(times(*written), times(*expected));
    ASSERT_EQ(written->channel_names(), expected->channel_names());
    for (const auto& [name, column] : expected->columns) {
      EXPECT_TRUE(test_support::same_values(test_support::values_of(written->columns.at(name)),
                                            test_support::values_of(column)))
          << name;
    }
  }
  const testing::ProgramRun dump = testing::run_tavio({"--dump", target.string()}, dir_.folder());
  EXPECT_NE(dump.out.find("Ease the vang"), std::string::npos) << dump.out << dump.err;
}

TEST_F(DocumentSaveTest, TheWatchFollowsASaveWhoseFolderCannotBeWatched) {
  open_copy();
  const fs::path path = dir_.file("race.tvd3");
  const auto stamp = file_stamp_of(path);
  const platform::FolderWatch* running = app().document_watch->folder.get();
  app().document_watch->seen_stamp = FileStamp{};
  app().document_watch->kept_stamp = FileStamp{};
  app().document_watch->first_event = platform::Clock::now();

  // The same folder: the running watch is pointed at the new file.
  follow_saved_document(app(), dir_.file("renamed.tvd3"), stamp, std::nullopt);
  ASSERT_TRUE(app().document_watch);
  EXPECT_EQ(app().document_watch->folder.get(), running);
  EXPECT_EQ(app().document_watch->path, dir_.file("renamed.tvd3"));
  EXPECT_EQ(app().document_watch->recorded_stamp, stamp);
  EXPECT_FALSE(app().document_watch->seen_stamp);
  EXPECT_FALSE(app().document_watch->kept_stamp);
  EXPECT_FALSE(app().document_watch->first_event);

  // Another folder: the document is no longer watched, and the watch thread has ended. The
  // report names the file, never the user's folders.
  testing::BreadcrumbRecorder breadcrumbs;
  follow_saved_document(app(), "/home/ann/regatta/race.tvd3", stamp, std::nullopt);
  EXPECT_FALSE(app().document_watch);
  EXPECT_EQ(testing::threads_named("orvan-docwatch"), 0u);
  const std::vector<std::string> messages = breadcrumbs.messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(),
            "saved to race.tvd3, which is outside the watched folder, and a watch for it could not be started "
            "\u2014 the document is no longer watched");
}

TEST_F(DocumentSaveTest, AFileChangedAgainRightAfterItsSaveIsLookedAtSoon) {
  open_copy();
  const fs::path path = dir_.file("race.tvd3");
  const auto written = file_stamp_of(path);
  dir_.write("race.tvd3", "another program's bytes");
  follow_saved_document(app(), path, written, start_document_watch(path));
  ASSERT_TRUE(app().document_watch);
  EXPECT_EQ(app().document_watch->recorded_stamp, written);
  EXPECT_TRUE(app().document_watch->first_event);
  EXPECT_TRUE(app().document_watch->last_event);
}

TEST_F(DocumentSaveTest, AFailedOpenAfterADocumentLeavesNothingBehind) {
  open_copy();
  ASSERT_EQ(testing::threads_named("orvan-docwatch"), 1u);
  dir_.write("broken.tvd3", "not a document");
  open_document(app(), dir_.file("broken.tvd3"), false);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(run_.settle_load());
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(app().document);
  EXPECT_FALSE(app().document_watch);
  EXPECT_EQ(testing::threads_named("orvan-docwatch"), 0u);
  EXPECT_EQ(title(), kProduct);
  EXPECT_EQ(records_titled("Could not open document").size(), 1u);
}

// Running out of memory once the written file has replaced the document: the save has happened
// and stands. Every allocation after the replace is made to fail in turn, one save each (in place,
// and as a new file), a comment added before it: each says it saved, its edits are marked saved,
// the window takes the file, no error is shown and the program goes on; the last save, past the
// last allocation, brings the title, the watch and the recent list up to date.
TEST_F(DocumentSaveTest, RunningOutOfMemoryAfterTheReplaceKeepsTheSave) {
  open_copy();
  const std::size_t opened_comments = app().document->model.timeline.comments.size();
  std::size_t added = 0;
  ::testing::internal::CaptureStderr();
  for (const bool save_as : {false, true}) {
    SCOPED_TRACE(save_as ? "Save As" : "Save");
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> faults;
    std::uint64_t points = 0;
    fs::path path;
    for (;; ++points) {
      path = save_as ? dir_.file(fmt::format("copy {}.tvd3", points)) : dir_.file("race.tvd3");
      add_comment(fmt::format("note {}", added++));
      if (save_as) dialogs().push(std::vector<fs::path>{path});
      test_support::fail_allocations_after_replacing(path, points);
      const bool saved = save_document(app(), save_as);
      test_support::stop_failing_allocations();
      if (!test_support::allocation_failed()) break;
      std::string fault;
      if (!saved) fault += "said it did not save; ";
      if (app().document->is_edited()) fault += "the edits are not marked saved; ";
      if (app().document->path != path) fault += "the window's document is " + app().document->path.string() + "; ";
      if (!fault.empty()) faults.push_back(fmt::format("allocation {} after the replace: {}", points, fault));
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << fmt::format("{}: {} allocations after the replace failed in turn; {:.1f} s\n",
                             save_as ? "Save As" : "Save", points, took.count());
    EXPECT_GT(points, 10u);
    EXPECT_TRUE(faults.empty()) << fmt::format("{}", fmt::join(faults, "\n"));

    EXPECT_EQ(title(), path.filename().string() + " \u2014 " + std::string(kProduct));
    ASSERT_TRUE(app().document_watch);
    EXPECT_EQ(app().document_watch->recorded_stamp, file_stamp_of(path));
    EXPECT_EQ(run_.state_dir().saved().recent.at(0), fs::absolute(path).string());
    const testing::ProgramRun dump = testing::run_tavio({"--dump", path.string()}, dir_.folder());
    EXPECT_NE(dump.out.find(fmt::format("\ncomments: {}\n", opened_comments + added)), std::string::npos) << dump.out;
  }
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(records_titled("Could not save document").empty());
  EXPECT_NE(log.find("but there was not enough memory left to update the window"), std::string::npos) << log;
}

TEST(SaveDetails, TheSaveTimeCountsFrom1970WithNanoseconds) {
  struct Case {
    std::timespec now;
    double seconds;
  };
  for (const Case& c : {Case{{1718448000, 500000000}, 1718448000.5}, Case{{0, 0}, 0}, Case{{-1, 999999999}, 0},
                        Case{{-86400, 0}, 0}}) {
    EXPECT_DOUBLE_EQ(save_time_of(c.now), c.seconds) << c.now.tv_sec;
  }
}

TEST(SaveDetails, TheComputerNameIsTakenOnlyWhenSetAndValidText) {
  const char* kept = std::getenv("COMPUTERNAME");
  const std::string saved = kept ? kept : "";
  ::setenv("COMPUTERNAME", "CHART-TABLE", 1);
  EXPECT_EQ(saving_computer_name(), "CHART-TABLE");
  ::setenv("COMPUTERNAME", "BO\xff", 1);
  EXPECT_FALSE(saving_computer_name());
  // An empty name is no name: the saved record's host is then an empty object.
  ::setenv("COMPUTERNAME", "", 1);
  EXPECT_FALSE(saving_computer_name());
  ::unsetenv("COMPUTERNAME");
  EXPECT_FALSE(saving_computer_name());
  if (kept) ::setenv("COMPUTERNAME", saved.c_str(), 1);
}

}  // namespace
}  // namespace tavio
