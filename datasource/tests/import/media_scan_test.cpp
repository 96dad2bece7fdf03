/*
 * Exercises the media scan. run_media_scan walks the chosen paths through an in-memory file
 * system, sets camera side files aside, probes the rest on worker threads, and reports results,
 * skips and progress. start_media_scan runs the same work on its own thread and hands the result
 * back through a channel that RunningScan::poll reads without blocking. ScanProgress is shared
 * between the caller and the scan: its cancel_requested flag stops collecting or probing, and its
 * counters track probing. The fake probe and services below stand in for real probing and the
 * processor count, so that order, cancellation and failure can be provoked.
 */
#include "datasource/import/media_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "base/json/parse.h"
#include "datasource/tests/support/memory_file_system.h"

namespace datasource {
namespace {

using Paths = std::vector<std::filesystem::path>;
using namespace std::chrono_literals;

// A ProbedFile with only its path set, which is enough for tests that compare paths.
ProbedFile probed(const std::filesystem::path& path) {
  ProbedFile file;
  file.path = path;
  return file;
}

// Probes ".bad" files as failures, everything else as media, after a delay that makes later
// files finish first.
std::variant<ProbedFile, SkippedFile> fake_probe(const std::filesystem::path& path, const std::string&, bool) {
  // The last character of the stem is read as a digit, so clip0 sleeps 18 ms and clip7 sleeps 4
  // ms.
  const int number = path.stem().string().back() - '0';
  std::this_thread::sleep_for(std::chrono::milliseconds(2 * (9 - number)));
  // The failure text is "bad " plus the file name, which the order test matches against.
  if (path.extension() == ".bad") return SkippedFile{path, SkipReason::unreadable("bad " + path.filename().string())};
  return probed(path);
}

// The services keep a pointer to fs, so fs must outlive every scan that uses them. processors is
// what available_parallelism reports, and std::nullopt stands for an unknown count.
ScanServices services(const MemoryFileSystem& fs, std::optional<std::size_t> processors = 16) {
  ScanServices s;
  s.files = &fs;
  s.probe = fake_probe;
  s.available_parallelism = [processors] { return processors; };
  return s;
}

Paths paths_of(const std::vector<ProbedFile>& files) {
  Paths out;
  for (const ProbedFile& f : files) out.push_back(f.path);
  return out;
}

// With 16 processors the cases expect at most 8 workers, and with fewer processors no more workers
// than processors. They expect 4 when the count is unknown, never more workers than files, and 1
// even with no files.
TEST(MediaScan, WorkerCount) {
  struct Case {
    std::optional<std::size_t> processors;
    std::size_t files;
    std::size_t workers;
  };
  for (const Case& c : std::vector<Case>{{16, 20, 8}, {16, 3, 3}, {16, 0, 1}, {std::nullopt, 20, 4},
                                         {std::nullopt, 2, 2}, {2, 20, 2}}) {
    EXPECT_EQ(scan_worker_count(c.processors, c.files), c.workers) << c.files;
  }
  // The real processor count must be known on the test machine and must be at least 1.
  ASSERT_TRUE(system_parallelism());
  EXPECT_GE(*system_parallelism(), 1u);
}

// Under fake_probe the files finish in reverse number order, yet the results come out in file
// order: /lone.mp4 first, then the clips by number. The skips list the side files of clip9 first,
// then the three failures, clips 0, 3 and 6.
TEST(MediaScan, ProbedInFileOrderSideFilesBeforeFailures) {
  MemoryFileSystem fs;
  for (int i = 0; i < 8; ++i) fs.add_file(fmt::format("/m/clip{}.{}", i, i % 3 == 0 ? "bad" : "mp4"));
  fs.add_file("/m/clip9.THM");
  fs.add_file("/m/clip9.LRV");
  fs.add_file("/lone.mp4");
  ScanProgress progress;
  auto result = run_media_scan({{"/m", "/lone.mp4"}, "UTC", true}, progress, services(fs));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(paths_of(result->probed), (Paths{"/lone.mp4", "/m/clip1.mp4", "/m/clip2.mp4", "/m/clip4.mp4",
                                             "/m/clip5.mp4", "/m/clip7.mp4"}));
  std::vector<std::string> skipped;
  for (const SkippedFile& f : result->skipped) skipped.push_back(f.path.string() + " " + file_role_label(f.reason));
  EXPECT_EQ(skipped, (std::vector<std::string>{"/m/clip9.LRV low-resolution preview", "/m/clip9.THM thumbnail",
                                               "/m/clip0.bad bad clip0.bad", "/m/clip3.bad bad clip3.bad",
                                               "/m/clip6.bad bad clip6.bad"}));
  // Only the path chosen directly counts as a selected file; /m counts as the one folder.
  EXPECT_EQ(result->selected_files, (Paths{"/lone.mp4"}));
  EXPECT_EQ(result->folder_count, 1u);
  EXPECT_FALSE(result->was_cancelled);
  // The total counts the 9 files actually probed; the THM and LRV files set aside are not in it.
  EXPECT_EQ(progress.files_total.load(), 9u);
  EXPECT_EQ(progress.files_probed.load(), 9u);
  EXPECT_TRUE(progress.probing.load());
}

// Even with no files, the scan reaches the probing stage and marks it.
TEST(MediaScan, NothingToProbeStillFinishes) {
  MemoryFileSystem fs;
  fs.add_dir("/empty");
  ScanProgress progress;
  auto result = run_media_scan({{"/empty"}, "UTC", true}, progress, services(fs));
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->probed.empty());
  EXPECT_TRUE(progress.probing.load());
  EXPECT_EQ(progress.files_total.load(), 0u);
}

TEST(MediaScan, CancelWhileCollectingProbesNothing) {
  MemoryFileSystem fs;
  for (int i = 0; i < 5; ++i) fs.add_file(fmt::format("/a/f{}.mp4", i));
  ScanProgress progress;
  // The first open of a path during collection raises the cancel flag. The scan then ends before
  // any probe and is reported as cancelled, not as an error.
  fs.on_open([&](const std::filesystem::path&) { progress.cancel_requested = true; });
  ScanServices s = services(fs);
  std::atomic<int> probes{0};
  s.probe = [&](const std::filesystem::path& p, const std::string& z, bool g) {
    ++probes;
    return fake_probe(p, z, g);
  };
  auto result = run_media_scan({{"/a"}, "UTC", true}, progress, s);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->was_cancelled);
  EXPECT_EQ(probes.load(), 0);
  EXPECT_TRUE(result->probed.empty());
}

TEST(MediaScan, CancelWhileProbingFinishesTheProbesUnderWay) {
  MemoryFileSystem fs;
  for (int i = 0; i < 6; ++i) fs.add_file(fmt::format("/a/f{}.mp4", i));
  ScanProgress progress;
  ScanServices s = services(fs, 2);
  std::atomic<int> probes{0};
  s.probe = [&](const std::filesystem::path& p, const std::string&, bool) -> std::variant<ProbedFile, SkippedFile> {
    // The second probe raises the cancel flag while both workers are busy.
    if (++probes == 2) progress.cancel_requested = true;
    std::this_thread::sleep_for(5ms);
    return probed(p);
  };
  auto result = run_media_scan({{"/a"}, "UTC", true}, progress, s);
  ASSERT_TRUE(result.ok());
  EXPECT_TRUE(result->was_cancelled);
  // The two workers each finish the file they hold; no new one starts.
  EXPECT_LE(probes.load(), 3);
  // Probes that were already under way are kept: every probe that ran appears both in the results
  // and in the progress count.
  EXPECT_EQ(result->probed.size(), static_cast<std::size_t>(probes.load()));
  EXPECT_EQ(progress.files_probed.load(), static_cast<std::size_t>(probes.load()));
}

TEST(MediaScan, FailingWorkerFailsTheScan) {
  MemoryFileSystem fs;
  for (int i = 0; i < 4; ++i) fs.add_file(fmt::format("/a/f{}.mp4", i));
  ScanServices s = services(fs);
  s.probe = [](const std::filesystem::path& p, const std::string&, bool) -> std::variant<ProbedFile, SkippedFile> {
    // An exception from a single probe turns the whole scan into an error result.
    if (p.filename() == "f2.mp4") throw std::runtime_error("boom");
    return probed(p);
  };
  ScanProgress progress;
  EXPECT_FALSE(run_media_scan({{"/a"}, "UTC", true}, progress, s).ok());
}

// Polls until the scan answers something other than Pending.
RunningScan::Poll wait_for(RunningScan& scan) {
  // 2000 polls at least 1 ms apart bound the wait to two seconds or more. A scan that never
  // answers yields Pending, which fails the caller's assertion instead of hanging.
  for (int i = 0; i < 2000; ++i) {
    RunningScan::Poll poll = scan.poll();
    if (!std::holds_alternative<RunningScan::Pending>(poll)) return poll;
    std::this_thread::sleep_for(1ms);
  }
  return RunningScan::Pending{};
}

TEST(MediaScan, ThreadRepliesOnceAndPollsNeverBlock) {
  MemoryFileSystem fs;
  fs.add_file("/a/f1.mp4");
  // into_job bundles the paths, time zone, flag and services into the job that the scan thread
  // runs.
  auto started = start_media_scan(ImportRequest::into_job({"/a"}, "UTC", true, services(fs)));
  ASSERT_TRUE(started.ok());
  RunningScan::Poll poll = wait_for(*started);
  ASSERT_TRUE(std::holds_alternative<RunningScan::Finished>(poll));
  EXPECT_EQ(paths_of(std::get<RunningScan::Finished>(poll).result.probed), (Paths{"/a/f1.mp4"}));
  EXPECT_FALSE(std::get<RunningScan::Finished>(poll).result.was_cancelled);
}

TEST(MediaScan, CancelAfterTheReplyStillCounts) {
  MemoryFileSystem fs;
  fs.add_file("/a/f1.mp4");
  auto started = start_media_scan(ImportRequest::into_job({"/a"}, "UTC", true, services(fs)));
  ASSERT_TRUE(started.ok());
  // Wait for the reply to sit in the channel, then cancel before polling it.
  while (started->progress()->files_probed.load() == 0) std::this_thread::sleep_for(1ms);
  // The extra 20 ms gives the scan time to send its reply after the last probe was counted. Since
  // the cancel comes before the poll, the test expects was_cancelled either way.
  std::this_thread::sleep_for(20ms);
  started->request_cancel();
  RunningScan::Poll poll = wait_for(*started);
  ASSERT_TRUE(std::holds_alternative<RunningScan::Finished>(poll));
  EXPECT_TRUE(std::get<RunningScan::Finished>(poll).result.was_cancelled);
}

TEST(MediaScan, ThreadEndingWithoutReplyIsAFailure) {
  MemoryFileSystem fs;
  fs.add_file("/a/f1.mp4");
  ScanServices s = services(fs);
  s.probe = [](const std::filesystem::path&, const std::string&, bool) -> std::variant<ProbedFile, SkippedFile> {
    throw std::runtime_error("boom");
  };
  auto started = start_media_scan(ImportRequest::into_job({"/a"}, "UTC", true, s));
  ASSERT_TRUE(started.ok());
  RunningScan::Poll poll = wait_for(*started);
  ASSERT_TRUE(std::holds_alternative<RunningScan::Failed>(poll));
  // A thread that dies from an exception sends no reply, and the poll reports a fixed text rather
  // than the exception's own message.
  EXPECT_EQ(std::get<RunningScan::Failed>(poll).error, "the media scan stopped unexpectedly");
}

TEST(MediaScan, DroppingTheScanCancelsIt) {
  auto progress = std::make_shared<ScanProgress>();
  auto channel = base::make_channel<ImportScanResult>(1);
  { RunningScan scan(std::move(channel.receiver), progress); }
  EXPECT_TRUE(progress->cancel_requested.load());
}

TEST(MediaScan, GpmfPreference) {
  struct Case {
    const char* body;
    bool expected;
  };
  // Only an explicit false turns the preference off. A missing or non-boolean loadGpmf, or
  // preferences that are not an object, leave it on.
  for (const Case& c : std::vector<Case>{{"{}", true},
                                         {R"({"preferences": {}})", true},
                                         {R"({"preferences": {"loadGpmf": "no"}})", true},
                                         {R"({"preferences": {"loadGpmf": false}})", false},
                                         {R"({"preferences": {"loadGpmf": true}})", true},
                                         {R"({"preferences": 3})", true}}) {
    auto body = base::json::parse_json_value(c.body);
    ASSERT_TRUE(body.ok()) << c.body;
    EXPECT_EQ(load_gpmf_preference(*body), c.expected) << c.body;
  }
}

}  // namespace
}  // namespace datasource
