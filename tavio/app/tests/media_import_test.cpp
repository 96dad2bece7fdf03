// The media import and relink commands on a headless application with the sample race open:
// a scan started from a media window ends as one "Add Media" step, and a located file is
// remembered and reloads the document.

#include <gtest/gtest.h>

#include <fstream>

#include "datasource/relink/relink_map.h"
#include "tavio/app/core/app.h"
#include "tavio/app/commands/document_open.h"
#include "tavio/app/import/add_media.h"
#include "tavio/app/import/relink_media.h"
#include "tavio/app/commands/relink_search.h"
#include "tavio/app/tests/support/headless_app.h"
#include "datasource/tests/temp_folder.h"
#include "present/clamp.h"

namespace tavio {
namespace {

using testing::HeadlessApp;
using testing::sample_document;

// The id handed to start_add_media as the requesting window. The predicate in add accepts only
// this id as a media window.
constexpr platform::WindowId kMediaWindow = 77;

// A probe that takes every ".mp4" for a video recorded at a fixed time, and fails the rest.
std::variant<datasource::ProbedFile, datasource::SkippedFile> fake_probe(const std::filesystem::path& path,
                                                                         const std::string&, bool) {
  // The extension comparison is exact, so a ".MP4" or ".THM" file is skipped with the reason "not
  // a video".
  if (path.extension() != ".mp4") {
    return datasource::SkippedFile{path, datasource::SkipReason::unreadable("not a video")};
  }
  datasource::ProbedFile file;
  file.path = path;
  datasource::KnownTimestamp stamp;
  stamp.source = datasource::SourceType::MediaEncodedDate;
  // The seconds field is the stem's length, so "GX010001.mp4", with an 8-character stem, is
  // stamped 2024-05-01 12:00:08, and "a.mp4" 12:00:01.
  stamp.time_components = {2024, 5, 1, 12, 0, static_cast<int>(path.stem().string().size()), 0};
  stamp.time_zone = "UTC";
  // One candidate, equal to the chosen time, with zone UTC. That is why the added asset's
  // file_time_zone is expected to be "UTC".
  file.analysis.candidates = {stamp};
  file.analysis.time_components = stamp.time_components;
  file.analysis.time_zone = "UTC";
  file.analysis.duration_seconds = 30;
  return file;
}

class MediaImportTest : public ::testing::Test {
 protected:
  // Berlin is not UTC, so the "UTC" expected for an added asset shows that the probe's zone, not
  // the computer's, was kept.
  void SetUp() override { ::setenv("TZ", "Europe/Berlin", 1); }


  // Starts an import into the given group (the onboard group by default) with the fake probe. When
  // media_window is false the predicate refuses every window, as the refused-request test needs.
  void add(HeadlessApp& run, action::AddMediaSource source, GroupReference group = {"MediaGroup_onboard", {}},
           bool media_window = true) {
    datasource::ScanServices services;
    services.probe = fake_probe;
    start_add_media(run.app(), kMediaWindow, action::AddMedia{std::move(group), std::move(source)},
                    [media_window](platform::WindowId id) { return media_window && id == kMediaWindow; }, services);
  }

  // Keeps only message boxes. File and folder pickers are recorded too but are left out here.
  std::vector<std::string> boxes(HeadlessApp& run) {
    std::vector<std::string> out;
    for (const auto& r : run.dialogs().records()) {
      if (r.kind == platform::ScriptedDialogs::Record::Kind::Message) out.push_back(r.text);
    }
    return out;
  }

  // Counts the first group's assets, taking the sample's onboard group to be at index 0; at throws
  // if there are no groups.
  std::size_t onboard_assets(HeadlessApp& run) {
    return run.app().document->model.analysis.document->document.media_groups.at(0).assets.size();
  }

  test_support::TempFolder folder_;
};

TEST_F(MediaImportTest, FolderScanEndsAsOneAddMediaStep) {
  HeadlessApp run("tavio-import-folder");
  run.open_sample();
  const std::size_t before = onboard_assets(run);
  folder_.write("card/GX010001.mp4");
  folder_.write("card/GX010002.mp4");
  folder_.write("card/GX010001.THM");
  folder_.write("card/notes.txt");
  // The picker's answer is queued before the request, since PickFolder asks for it straight away.
  run.dialogs().push(std::vector<std::filesystem::path>{folder_.path() / "card"});
  add(run, action::PickFolder{});
  // The scan runs in the background, so the app is turned until media_scan is cleared. Anything
  // written to stderr meanwhile is captured and dropped.
  ASSERT_TRUE(run.app().media_scan);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(run.turn_until([](App& app) { return !app.media_scan; }));
  ::testing::internal::GetCapturedStderr();
  // Two new assets after the old ones, one undo step, no box.
  EXPECT_EQ(onboard_assets(run), before + 2);
  // Both files go into a single history entry.
  ASSERT_EQ(run.app().document->history.entries.size(), 1u);
  EXPECT_EQ(datasource::edit_label(run.app().document->history.entries[0].redo), "Add Media");
  const auto& assets = run.app().document->model.analysis.document->document.media_groups.at(0).assets;
  // New assets are appended after the existing ones.
  EXPECT_EQ(assets[before].name, "GX010001.mp4");
  EXPECT_EQ(assets[before + 1].name, "GX010002.mp4");
  EXPECT_EQ(assets[before].file_time_zone, "UTC");
  EXPECT_TRUE(boxes(run).empty());
  // The folder picker was asked for a folder.
  const auto records = run.dialogs().records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(std::get<platform::OpenRequest>(records[0].request).folders);
}

// The box gives "thumbnail" as the reason, not the fake probe's "not a video", so a ".THM" file is
// turned away before any probe. No history entry is made.
TEST_F(MediaImportTest, OneChosenFileThatCannotBeAdded) {
  HeadlessApp run("tavio-import-one");
  run.open_sample();
  const auto thumb = folder_.write("clip.THM");
  add(run, action::GivenFiles{{thumb}});
  EXPECT_TRUE(run.turn_until([](App& app) { return !app.media_scan; }));
  EXPECT_EQ(boxes(run), (std::vector<std::string>{"\u201c" "clip.THM\u201d could not be added \u2014 thumbnail."}));
  EXPECT_TRUE(run.app().document->history.entries.empty());
}

TEST_F(MediaImportTest, RequestsThatStartNothing) {
  HeadlessApp run("tavio-import-refused");
  run.open_sample();
  const auto clip = folder_.write("a.mp4");
  // A group that is not in the document: the box, and nothing starts.
  add(run, action::GivenFiles{{clip}}, {"no-such-group", {}});
  EXPECT_FALSE(run.app().media_scan);
  EXPECT_EQ(boxes(run), (std::vector<std::string>{"That media group is not in the document any more. It may have "
                                                  "been deleted or undone in another window."}));
  // A window that is no media window, a cancelled picker: silently nothing.
  add(run, action::GivenFiles{{clip}}, {"MediaGroup_onboard", {}}, false);
  EXPECT_FALSE(run.app().media_scan);
  // With no answer queued, the scripted picker counts as cancelled.
  add(run, action::PickFiles{});
  EXPECT_FALSE(run.app().media_scan);
  EXPECT_EQ(boxes(run).size(), 1u);
  // A second request while a scan runs is ignored without a word, and asks for no files.
  add(run, action::GivenFiles{{clip}});
  ASSERT_TRUE(run.app().media_scan);
  const std::size_t records = run.dialogs().records().size();
  // The count of dialog records is unchanged, so the ignored request never opened a picker.
  add(run, action::PickFiles{});
  EXPECT_EQ(run.dialogs().records().size(), records);
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(run.turn_until([](App& app) { return !app.media_scan; }));
  ::testing::internal::GetCapturedStderr();
  // Only the scan that was running produces a step.
  EXPECT_EQ(run.app().document->history.entries.size(), 1u);
}

TEST_F(MediaImportTest, LocatedFileIsRememberedAndTheDocumentReloads) {
  HeadlessApp run("tavio-import-relink");
  run.open_sample();
  const auto found = folder_.write("moved/GX010001.MP4");
  folder_.write("roots/x.txt");
  // Two answers in one pick: the folder becomes a search root, and the located file remaps the old
  // folder "C:\Race" to its new folder.
  run.dialogs().push(std::vector<std::filesystem::path>{folder_.path() / "roots", found});
  relink_media(run.app(), std::nullopt, action::RelinkMedia{"C:\\Race\\GX010001.MP4", false});
  const datasource::RelinkMap& relinks = run.app().state.relinks;
  EXPECT_EQ(relinks.search_roots, (std::vector<std::string>{(folder_.path() / "roots").string()}));
  EXPECT_EQ(relinks.dirs, (std::vector<datasource::DirRemap>{{"C:\\Race", (folder_.path() / "moved").string()}}));
  const auto records = run.dialogs().records();
  ASSERT_EQ(records.size(), 1u);
  const auto& request = std::get<platform::OpenRequest>(records[0].request);
  EXPECT_EQ(request.title, "Locate the missing video file \u201cGX010001.MP4\u201d");
  EXPECT_EQ(request.ok_label, "Locate");
  EXPECT_TRUE(request.multiple);
  EXPECT_TRUE(run.app().loader.has_value());  // the reload
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(run.settle_load());
  ::testing::internal::GetCapturedStderr();

  // A cancelled picker changes nothing and reloads nothing.
  const datasource::RelinkMap kept = relinks;
  // No answer is queued here, so the picker is cancelled.
  relink_media(run.app(), std::nullopt, action::RelinkMedia{"/x/a.wav", true});
  EXPECT_EQ(run.app().state.relinks, kept);
  EXPECT_FALSE(run.app().loader.has_value());
}

// A known duration is carried over in seconds, while kUnknownEnd leaves duration_seconds empty.
TEST(LoaderRelinkSearch, MissingFilesCarryTheirKnownLengths) {
  present::UnresolvedAsset known;
  known.path = "/race/a.mp4";
  known.duration = 1800;
  present::UnresolvedAsset unknown;
  unknown.path = "/race/b.mp4";
  unknown.duration = present::kUnknownEnd;
  const auto missing = missing_media_of({known, unknown});
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_EQ(missing[0].path, "/race/a.mp4");
  EXPECT_EQ(missing[0].duration_seconds, 1800.0);
  EXPECT_FALSE(missing[1].duration_seconds);
}

}  // namespace
}  // namespace tavio

namespace tavio {
namespace {

// A scan whose thread already replied with one probed file.
datasource::RunningScan finished_scan(bool cancelled = false) {
  // Capacity 1 is enough for the one result, which is sent before RunningScan takes the receiver,
  // so the first poll can already see it.
  auto channel = base::make_channel<datasource::ImportScanResult>(1);
  datasource::ImportScanResult result;
  // An ".mp4" path always gets a ProbedFile from fake_probe, so this std::get does not throw.
  result.probed.push_back(std::get<datasource::ProbedFile>(fake_probe("/card/a.mp4", "UTC", true)));
  result.was_cancelled = cancelled;
  EXPECT_EQ(channel.sender.try_send(std::move(result)), base::SendResult::Sent);
  return datasource::RunningScan(std::move(channel.receiver), std::make_shared<datasource::ScanProgress>());
}

TEST(ImportScanPort, WaitsWhileAnExportSharesTheDocument) {
  bool shared = true;
  // The last argument reports whether an export shares the document. While it returns true, poll
  // yields nothing even though the result is waiting.
  ImportScan scan(finished_scan(), "UTC", {"g", {}}, 1, 0, {}, [&] { return shared; });
  EXPECT_FALSE(scan.poll());
  EXPECT_FALSE(scan.poll());
  shared = false;
  auto outcome = scan.poll();
  ASSERT_TRUE(outcome);
  ASSERT_TRUE(std::holds_alternative<ScanFinished>(*outcome));
  EXPECT_EQ(std::get<ScanFinished>(*outcome).assets.size(), 1u);
  EXPECT_FALSE(scan.result_message(1));

  // Cancel while it waits ends it.
  ImportScan waiting(finished_scan(), "UTC", {"g", {}}, 1, 0, {}, [] { return true; });
  EXPECT_FALSE(waiting.poll());
  // Cancelling while it waits makes the next poll report ScanCancelled, although the scan thread's
  // own result was not cancelled.
  waiting.cancel();
  auto cancelled = waiting.poll();
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(std::holds_alternative<ScanCancelled>(*cancelled));
}

}  // namespace
}  // namespace tavio

namespace tavio {
namespace {

TEST(LoaderRelinkSearch, FoundFilesComeBackWithTheReplyAndResolve) {
  test_support::TempFolder folder;
  const auto moved = folder.write("found/day1/clip.mp4");
  // The stored path "C:\Race\day1\clip.mp4" does not exist here. The only copy is under the search
  // root, at found/day1/clip.mp4.
  const auto document = folder.write(
      "race.tvd2", R"({"mediaGroups":[{"key":"g","assets":[{"key":"a","name":"clip.mp4","kind":"Video",)"
                   R"("path":"C:\\Race\\day1\\clip.mp4","durationSeconds":5,"fileTimeZone":"UTC",)"
                   R"("fileStartTimeComponents":{"year":2024,"month":5,"date":1,"hour":12,"minute":0,"second":0}}]}]})");
  auto channel = base::make_channel<LoadReply>(1);
  datasource::RelinkMap relinks;
  relinks.add_search_root((folder.path() / "found").string());
  // Called directly on this thread, so the reply is already in the channel when try_recv runs.
  document_loader_thread(LoadRequest{std::move(channel.sender), relinks, document, 1});
  LoadReply reply;
  ASSERT_EQ(channel.receiver.try_recv(reply), base::RecvStatus::Received);
  ASSERT_TRUE(reply.result.ok()) << reply.result.error();
  ASSERT_TRUE(reply.relinks);
  // The remap found during the load is a per-file entry from the old path to the moved copy, and
  // it comes back with the reply.
  EXPECT_EQ(reply.relinks->files,
            (std::vector<datasource::FileRemap>{{"C:\\Race\\day1\\clip.mp4", moved.string()}}));
  // The model was built again with the answer: nothing is missing any more.
  EXPECT_TRUE((*reply.result)->unresolved.empty());
}

}  // namespace
}  // namespace tavio
