// The question about a document another program rewrote, in process on a headless loop: a
// real document in a scratch folder, a real watch thread, the burst timing on a clock the test
// moves, and the answers given by the test.

#include "tavio/app/commands/disk_change_prompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "present/presentation_model.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/tests/support/watched_folder.h"
#include "tavio/app/core/window_bookkeeping.h"
#include "tavio/platform/tests/support/process_threads.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using testing::FakeClock;
using testing::HeadlessApp;
using testing::WatchedFolder;

constexpr const char* kQuestion = "“race.tvd3” was changed by another application. Reload it now?";

// Boxes answered by the test's own function, which may change files while the box is open.
class AnsweringDialogs final : public platform::Dialogs {
 public:
  explicit AnsweringDialogs(std::function<platform::MessageAnswer(const platform::MessageBoxRequest&)> answer)
      : answer_(std::move(answer)) {}
  platform::MessageAnswer show_message(const platform::MessageBoxRequest& request) override {
    requests.push_back(request);
    return answer_(request);
  }
  std::vector<fs::path> pick_open(const platform::OpenRequest&) override { return {}; }
  std::optional<fs::path> pick_save(const platform::SaveRequest&) override { return std::nullopt; }

  std::vector<platform::MessageBoxRequest> requests;

 private:
  std::function<platform::MessageAnswer(const platform::MessageBoxRequest&)> answer_;
};

class DiskChangePromptTest : public ::testing::Test {
 protected:
  DiskChangePromptTest() : dir_("tavio-prompt-doc"), run_("tavio-prompt-state") {}

  void SetUp() override {
    fs::copy_file(testing::sample_document(), document());
    run_.resume();
    open_document(run_.app(), document(), false);
    ASSERT_TRUE(run_.settle_load());
    ASSERT_TRUE(run_.app().document);
    ASSERT_TRUE(run_.app().document_watch);
  }

  fs::path document() const { return dir_.file("race.tvd3"); }
  App& app() { return run_.app(); }

  // Another program writes the document (or another file of its folder) anew.
  void rewrite(const std::string& name = "race.tvd3") {
    fs::copy_file(testing::sample_document(), dir_.file(name), fs::copy_options::overwrite_existing);
    ASSERT_TRUE(WatchedFolder::await_events(*app().document_watch));
  }

  // Step 4 of a turn at `seconds` on the test's clock.
  void service_at(double seconds) {
    clock_.at = start_ + std::chrono::duration_cast<platform::Clock::duration>(std::chrono::duration<double>(seconds));
    service_document_watch(app(), [this] { return clock_.at; });
  }

  std::vector<std::string> questions() {
    std::vector<std::string> texts;
    for (const auto& record : run_.dialogs().records()) {
      if (record.title == "The document changed on disk") texts.push_back(record.text);
    }
    return texts;
  }

  WatchedFolder dir_;
  HeadlessApp run_;
  FakeClock clock_;
  platform::Instant start_ = clock_.at;
};

TEST_F(DiskChangePromptTest, ARewrittenDocumentIsAskedAboutOnceAfterTheFolderIsQuiet) {
  const auto loaded = app().document_watch->recorded_stamp;
  ::testing::internal::CaptureStderr();
  rewrite();
  service_at(0);
  service_at(0.74);
  EXPECT_TRUE(questions().empty());
  service_at(0.75);
  const std::string err = ::testing::internal::GetCapturedStderr();

  ASSERT_EQ(questions(), std::vector<std::string>{kQuestion});
  const auto records = run_.dialogs().records();
  const auto& box = std::get<platform::MessageBoxRequest>(records.back().request);
  EXPECT_EQ(box.buttons, platform::MessageButtons::YesNo);
  EXPECT_EQ(box.labels, (std::vector<std::string>{"Reload", "Keep"}));
  EXPECT_EQ(box.owner, dialog_parent_window(app()));
  EXPECT_NE(box.owner, nullptr);
  // The log line names the file as the question does, not its whole path.
  EXPECT_NE(err.find("[tavio] " + document().filename().string() + " changed on disk\n"), std::string::npos)
      << err;
  EXPECT_EQ(err.find(document().string() + " changed on disk"), std::string::npos) << err;

  // No answer (a box closed, or never shown) reloads nothing and keeps nothing: the watch goes
  // on comparing with the version it was read from, having seen the new one, and a save over
  // it still asks.
  EXPECT_NE(err.find("[tavio] race.tvd3: the question about its change on disk was left without an answer\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(app().loader);
  EXPECT_EQ(app().document_watch->recorded_stamp, loaded);
  EXPECT_EQ(app().document_watch->seen_stamp, file_stamp_of(document()));
  EXPECT_FALSE(app().document_watch->kept_stamp);
  EXPECT_FALSE(app().document_watch->first_event);

  // More changes in the folder, the kept version unchanged: nothing more is asked.
  rewrite("notes.txt");
  service_at(1);
  service_at(2);
  EXPECT_EQ(questions().size(), 1u);

  // A further version is asked about again.
  rewrite();
  service_at(3);
  service_at(3.75);
  EXPECT_EQ(questions().size(), 2u);
}

TEST_F(DiskChangePromptTest, OtherFilesAndADeletedDocumentAskNothing) {
  rewrite("other.tvd3");
  service_at(0);
  service_at(5);
  fs::remove(document());
  ASSERT_TRUE(WatchedFolder::await_events(*app().document_watch));
  service_at(6);
  service_at(7);
  EXPECT_TRUE(questions().empty());
  EXPECT_TRUE(app().document_watch);
}

TEST_F(DiskChangePromptTest, UnsavedEditsAreNamedInTheQuestion) {
  app().document->history.saved_mark.reset();
  ASSERT_TRUE(app().document->is_edited());
  rewrite();
  service_at(0);
  service_at(1);
  EXPECT_EQ(questions(), std::vector<std::string>{std::string(kQuestion) + " Your unsaved changes will be lost."});
}

TEST_F(DiskChangePromptTest, ANameThatIsNotUtf8IsShownWithReplacementCharacters) {
  const std::string name = "r\xff" "ce.tvd3";
  fs::copy_file(testing::sample_document(), dir_.file(name));
  open_document(app(), dir_.file(name), false);
  ASSERT_TRUE(run_.settle_load());
  rewrite(name);
  service_at(0);
  service_at(1);
  EXPECT_EQ(questions(), std::vector<std::string>{
                             "“r\xEF\xBF\xBD" "ce.tvd3” was changed by another application. Reload it now?"});
}

TEST_F(DiskChangePromptTest, AChangeWhileTheQuestionIsOpenIsLookedAtSoonAfterKeep) {
  auto dialogs = std::make_unique<AnsweringDialogs>([&](const platform::MessageBoxRequest&) {
    // The user takes half a minute to answer; meanwhile the file is written once more.
    clock_.at += std::chrono::seconds(30);
    fs::copy_file(testing::sample_document(), document(), fs::copy_options::overwrite_existing);
    return platform::MessageAnswer::No;
  });
  AnsweringDialogs& answers = *dialogs;
  app().dialogs = std::move(dialogs);

  rewrite();
  service_at(0);
  service_at(0.75);
  ASSERT_EQ(answers.requests.size(), 1u);
  EXPECT_TRUE(app().document_watch->kept_stamp);
  EXPECT_EQ(app().document_watch->kept_stamp, app().document_watch->seen_stamp);
  const platform::Instant answered = clock_.at;
  ASSERT_TRUE(app().document_watch->first_event);
  EXPECT_EQ(*app().document_watch->first_event, answered);

  clock_.at = answered + std::chrono::milliseconds(740);
  service_document_watch(app(), [this] { return clock_.at; });
  EXPECT_EQ(answers.requests.size(), 1u);
  clock_.at = answered + std::chrono::milliseconds(750);
  service_document_watch(app(), [this] { return clock_.at; });
  ASSERT_EQ(answers.requests.size(), 2u);
  EXPECT_EQ(answers.requests[1].text, kQuestion);
}

TEST_F(DiskChangePromptTest, ReloadReadsTheDocumentAgainWhileTheOldOneStays) {
  run_.dialogs().push(platform::MessageAnswer::Yes);
  const std::uint64_t generation = app().load_generation;
  rewrite();
  service_at(0);
  service_at(0.75);
  ASSERT_TRUE(app().loader);
  EXPECT_TRUE(app().loader->reload);
  EXPECT_EQ(app().load_generation, generation + 1);
  EXPECT_TRUE(app().document);
  // The watch is armed afresh on the version being read.
  EXPECT_EQ(app().document_watch->recorded_stamp, file_stamp_of(document()));
  EXPECT_FALSE(app().document_watch->seen_stamp);
  ASSERT_TRUE(run_.settle_load());
  EXPECT_TRUE(app().document);
  EXPECT_EQ(questions().size(), 1u);
}

TEST_F(DiskChangePromptTest, AReloadThatCannotStampTheFileCarriesTheStampsAndEventsWaitForItsReply) {
  const auto loaded = app().document_watch->recorded_stamp;
  // The document is briefly not there to be read when the reload starts.
  fs::rename(document(), dir_.file("race.moved"));
  fs::create_symlink(dir_.file("nothing"), document());
  open_document(app(), document(), true);
  ASSERT_TRUE(app().loader);
  EXPECT_EQ(app().document_watch->recorded_stamp, loaded);
  EXPECT_TRUE(app().document_watch->adopt_stamp);

  // The load in flight is the test's: its reply comes when the test sends it.
  auto channel = base::make_channel<LoadReply>(1);
  app().loader->reply = std::move(channel.receiver);
  fs::remove(document());
  fs::rename(dir_.file("race.moved"), document());
  rewrite("notes.txt");
  for (int i = 0; i < 3; ++i) run_.turn();
  EXPECT_FALSE(app().document_watch->first_event);
  EXPECT_GT(app().document_watch->folder->events().size(), 0u);

  auto model = present::load_presentation_model(document(), {});
  ASSERT_TRUE(model.ok()) << model.error();
  LoadReply reply;
  reply.stamp = file_stamp_of(document());
  reply.result = std::make_unique<present::PresentationModel>(std::move(*model));
  reply.generation = app().load_generation;
  channel.sender.send(std::move(reply));
  run_.turn();
  EXPECT_FALSE(app().loader);
  EXPECT_EQ(app().document_watch->recorded_stamp, file_stamp_of(document()));
  EXPECT_FALSE(app().document_watch->adopt_stamp);
  // The same turn looked at the events that waited.
  EXPECT_TRUE(app().document_watch->first_event);
}

TEST_F(DiskChangePromptTest, AReloadOfAFolderThatCannotBeWatchedKeepsTheWatch) {
  const platform::FolderWatch* watching = app().document_watch->folder.get();
  open_document(app(), dir_.file("gone/race.tvd3"), true);
  ASSERT_TRUE(app().document_watch);
  EXPECT_EQ(app().document_watch->folder.get(), watching);
  // An open of it goes on without a watch.
  open_document(app(), dir_.file("gone/race.tvd3"), false);
  EXPECT_FALSE(app().document_watch);
}

TEST_F(DiskChangePromptTest, OneWatchThreadWhileADocumentIsOpenAndNoneOnceItIsClosed) {
  EXPECT_EQ(testing::threads_named("orvan-docwatch"), 1u);
  WatchedFolder other("tavio-prompt-other");
  fs::copy_file(testing::sample_document(), other.file("race.tvd3"));
  open_document(app(), other.file("race.tvd3"), false);
  ASSERT_TRUE(run_.settle_load());
  EXPECT_EQ(app().document_watch->path, other.file("race.tvd3"));
  EXPECT_EQ(testing::threads_named("orvan-docwatch"), 1u);
  close_current_document(app());
  EXPECT_FALSE(app().document_watch);
  EXPECT_EQ(testing::threads_named("orvan-docwatch"), 0u);
}

}  // namespace
}  // namespace tavio
