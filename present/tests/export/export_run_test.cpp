// Whole exports of a generated clip: gap frames and silence before the footage, a source
// without sound, and every way a run can stop early (cancel, a failing frame, a failing
// finalisation, a throwing worker, an output that is one of the sources), none of which may
// leave the output or its temporary behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>

#include "media-ffmpeg/tests/fixtures.h"
#include "present/export/export_queue.h"
#include "present/export/export_run.h"
#include "tools/fixtures/run_tool.h"

namespace present {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kStart = 100;  // the clip's start on the group clock
constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 240;

// Two seconds of a moving test pattern at 30 fps, with a 1 kHz tone or without sound.
std::string clip(bool sound) {
  // The clip is built from ffmpeg's lavfi sources, so every run gets the same 60-frame, two-second
  // input.
  std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=30:duration=2"};
  if (sound) {
    // The tone is a second lavfi input encoded as AAC, so the file has an audio stream only when
    // sound is asked for.
    for (const char* a : {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=2", "-c:a", "aac"}) {
      args.push_back(a);
    }
  }
  for (const char* a : {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}) args.push_back(a);
  return media::test::ffmpeg_fixture("mp4", args);
}

// One group holding one span over the clip's two seconds. Tests copy and edit spans[0] to build
// plans with several spans.
MediaGroupPlan group_of(const std::string& file) {
  MediaGroupPlan plan;
  plan.group_index = 0;
  plan.label = "Camera";
  MediaSpan span;
  span.path = file;
  span.start = kStart;
  span.duration = 2;
  plan.spans.push_back(span);
  return plan;
}

// The folder is removed first, so it starts empty and names_in can require exactly the expected
// files.
fs::path fresh_folder(const std::string& name) {
  const fs::path folder = fs::path(media::test::scratch_dir()) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The output size matches the clip's own 320×240 at 30 fps. The audio mode is stored as the raw
// enum value. Tests change only the range, and the fps or document path where needed.
ExportSettings settings_for(const fs::path& output, double start, double end) {
  ExportSettings s;
  s.output_path = output;
  s.start = start;
  s.end = end;
  s.fps = 30;
  s.width = kWidth;
  s.height = kHeight;
  s.video_bitrate = 2'000'000;
  s.audio_mode = static_cast<std::uint32_t>(ExportAudioMode::Aac);
  return s;
}

// The files in a folder, by name.
std::vector<std::string> names_in(const fs::path& folder) {
  // Sorting makes the comparison independent of directory iteration order.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What ffprobe says of the streams, one "codec_type,nb_read_frames" line per stream.
std::string probe_streams(const fs::path& file) {
  // -count_frames makes ffprobe decode each stream, so nb_read_frames counts frames actually
  // present. csv=p=0 drops the section prefix from each line.
  return tools::run_tool({"ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=codec_type,nb_read_frames",
                          "-of", "csv=p=0", file.string()})
      .out;
}

// The MP4 output with faults put in: a failing or throwing frame, a cancel after a frame, a
// finalisation that fails after the file was written.
struct Faults {
  // A fault fires when the written index equals the stored one. An empty optional never compares
  // equal, so unset fields leave writing as it is.
  std::optional<std::uint64_t> fail_frame;
  std::optional<std::uint64_t> throw_frame;
  std::optional<std::uint64_t> cancel_after;
  bool fail_finish = false;
  // Only cancel_after uses this. Each run sets it to the progress that same run reports through.
  ExportProgress* progress = nullptr;
};

// Wraps the real MP4 target and forwards every call, changing only what the Faults ask for. The
// export therefore runs real encoding and real files.
class FaultyTarget final : public ReportingTarget {
 public:
  FaultyTarget(std::unique_ptr<ReportingTarget> inner, Faults faults) : inner_(std::move(inner)), faults_(faults) {}
  base::Result<TargetView> target_view(gpu::Device& device) override { return inner_->target_view(device); }
  base::Status write_frame(gpu::Device& device, TargetView view, std::uint64_t index) override {
    // Both faults fire before the inner target sees the frame, so that frame is never encoded.
    if (faults_.fail_frame == index) return base::make_error("export: frame written nowhere");
    if (faults_.throw_frame == index) throw std::runtime_error("deliberate");
    base::Status written = inner_->write_frame(device, std::move(view), index);
    // The cancel is requested after the frame is written. With cancel_after 4, frames 0 to 4 are
    // all encoded.
    if (faults_.cancel_after == index) faults_.progress->request_cancel();
    return written;
  }
  base::Status finish() override { return inner_->finish(); }
  base::Result<std::pair<AudioStats, ReadbackTimings>> finish_reporting() override {
    // The inner finish runs first, so the file is complete on disk before the failure is returned.
    // The test then shows the run still removes it.
    auto finished = inner_->finish_reporting();
    if (faults_.fail_finish) return base::make_error("export: the file could not be finalised");
    return finished;
  }
  std::optional<bool> hardware() const override { return inner_->hardware(); }
  AudioStats audio_stats() const override { return inner_->audio_stats(); }
  ReadbackTimings timings() const override { return inner_->timings(); }

 private:
  std::unique_ptr<ReportingTarget> inner_;
  Faults faults_;
};

// Faults are captured by value. The real MP4 output is opened first, and an open failure is passed
// straight through unwrapped.
OpenExportOutput with_faults(Faults faults) {
  return [faults](gpu::Device& device, const ExportSettings& settings, std::optional<AudioPlan> audio,
                  const fs::path& file) -> base::Result<std::unique_ptr<ReportingTarget>> {
    auto inner = open_mp4_output(device, settings, std::move(audio), file);
    if (!inner) return std::move(inner).take_error();
    return std::unique_ptr<ReportingTarget>(std::make_unique<FaultyTarget>(std::move(*inner), faults));
  };
}

TEST(ExportRun, FootageStartsLaterThanTheRange) {
  const fs::path folder = fresh_folder("gap");
  const fs::path output = folder / "gap.mp4";
  const MediaGroupPlan plan = group_of(clip(true));
  AnalysisModel analysis;
  ExportProgress progress(0);
  // The range starts 5 s before the footage and ends 1 s into it. 6 s at 30 fps is 180 frames, of
  // which 5 × 30 = 150 come before kStart and are gap frames. Audio covers 6 × 48000 PCM frames, 5
  // × 48000 of them silence.
  auto report = run_export(settings_for(output, kStart - 5, kStart + 1), plan, analysis, progress);
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(report->video.frames_encoded, 180u);
  EXPECT_EQ(report->video.gap_frames, 150u);
  EXPECT_EQ(report->video.spans_opened, 1u);
  EXPECT_FALSE(report->video.overlay_drawn);  // no boats, no metrics
  EXPECT_TRUE(report->audio.track_written);
  EXPECT_EQ(report->audio.pcm_frames, 6u * 48000);
  EXPECT_EQ(report->audio.silence_frames, 5u * 48000);
  EXPECT_EQ(progress.phase(), ExportPhase::Done);
  EXPECT_EQ(progress.frames_done(), 180u);
  // A successful run leaves only the output, with no temporary beside it.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"gap.mp4"});
  // Only the first line is checked: the video stream with its 180 frames. The audio line's count
  // is not compared.
  EXPECT_EQ(probe_streams(output).substr(0, 10), "video,180\n");

  // Black until the footage starts, then the picture; silent for the first five seconds.
  const auto luma = media::test::ffmpeg_raw_frames(output.string(), "gray",
                                                   "select=eq(n\\,0)+eq(n\\,149)+eq(n\\,150)");
  // A gray frame is width × height bytes, so the selected frames 0, 149 and 150 arrive back to
  // back in one buffer.
  const std::size_t frame = std::size_t{kWidth} * kHeight;
  ASSERT_EQ(luma.size(), 3 * frame);
  for (int f = 0; f < 3; ++f) {
    const auto brightest = *std::max_element(luma.begin() + f * frame, luma.begin() + (f + 1) * frame);
    // Frames 0 and 149 fall in the gap and must stay dark, with a small ceiling rather than zero.
    // Frame 150 is the first footage frame and must be bright somewhere.
    if (f < 2) {
      EXPECT_LE(brightest, 20) << "frame " << f;
    } else {
      EXPECT_GT(brightest, 100);
    }
  }
}

TEST(ExportRun, SpansInTurnAndTheLastFrameHeldOneFramePeriod) {
  const fs::path folder = fresh_folder("turns");
  const fs::path output = folder / "turns.mp4";
  // The same two-second clip twice: for two seconds, then for three from where the first ends.
  MediaGroupPlan plan = group_of(clip(false));
  // Span 1 starts where span 0 ends, at kStart + 2, and asks three seconds of a two-second file.
  // Its own asset_index shows in spans_opened as a second open. The range kStart + 1 to kStart + 5
  // at 25 fps is 100 frames.
  plan.spans.push_back(plan.spans[0]);
  plan.spans[1].start = kStart + 2;
  plan.spans[1].duration = 3;
  plan.spans[1].asset_index = 1;
  ExportSettings s = settings_for(output, kStart + 1, kStart + 5);
  s.fps = 25;
  AnalysisModel analysis;
  ExportProgress progress(0);
  auto report = run_export(s, plan, analysis, progress);
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(report->video.frames_encoded, 100u);
  EXPECT_EQ(report->video.spans_opened, 2u);
  // The second clip's last frame (at 59/30 s) stays until 2.00 s into its span, one output
  // frame period; from 2.04 s on (frame 76) the frames are black.
  EXPECT_EQ(report->video.gap_frames, 24u);
}

TEST(ExportRun, ASilentSourceGivesNoAudioStream) {
  const fs::path folder = fresh_folder("silent");
  const fs::path output = folder / "silent.mp4";
  AnalysisModel analysis;
  ExportProgress progress(0);
  // Half a second at 30 fps is 15 frames. The source has no sound, so ffprobe reports a single
  // video line.
  auto report = run_export(settings_for(output, kStart, kStart + 0.5), group_of(clip(false)), analysis, progress);
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_FALSE(report->audio.track_written);
  EXPECT_EQ(probe_streams(output), "video,15\n");
}

// Each case runs over an existing out.mp4 holding marker text. After a cancel at frame 4, a
// failing frame 3 or a failing finalisation, the folder must still hold only that file at its old
// size. The output is thus neither replaced nor truncated, and no temporary remains.
TEST(ExportRun, EarlyStopsLeaveNoFile) {
  const MediaGroupPlan plan = group_of(clip(true));
  struct Case {
    const char* name;
    Faults faults;
    std::optional<std::string> error;  // none: cancelled
    ExportPhase phase;
  };
  const Case cases[] = {
      {"cancel", {std::nullopt, std::nullopt, 4, false, nullptr}, std::nullopt, ExportPhase::Cancelled},
      {"frame", {3, std::nullopt, std::nullopt, false, nullptr}, "export: frame written nowhere", ExportPhase::Failed},
      {"finish", {std::nullopt, std::nullopt, std::nullopt, true, nullptr}, "export: the file could not be finalised",
       ExportPhase::Failed},
  };
  // Each case is copied, because faults.progress is set to this iteration's own progress.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = fresh_folder(c.name);
    // An earlier file of that name stays as it was.
    const fs::path output = folder / "out.mp4";
    std::ofstream(output) << "an earlier export";
    AnalysisModel analysis;
    ExportProgress progress(0);
    c.faults.progress = &progress;
    // The empty argument takes the place of the context.part_files that the queue test passes.
    // with_faults replaces the output opener.
    auto report = run_export(settings_for(output, kStart, kStart + 1), plan, analysis, progress, {},
                             with_faults(c.faults));
    if (c.error) {
      ASSERT_FALSE(report.ok());
      EXPECT_EQ(report.error(), *c.error);
    } else {
      ASSERT_TRUE(report.ok()) << report.error();
      EXPECT_TRUE(report->video.cancelled);
      EXPECT_EQ(report->video.frames_encoded, 5u);  // frames 0 to 4, then it stopped
      EXPECT_TRUE(report->audio.track_written);
    }
    EXPECT_EQ(progress.phase(), c.phase);
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"out.mp4"});
    EXPECT_EQ(fs::file_size(output), std::string("an earlier export").size());
  }
}

// Frame 2 throws inside a queued job. The queue is expected to report that as a Failed state, and
// the folder must end empty, temporary included.
TEST(ExportRun, AThrowingWorkerLeavesNoTemporary) {
  const MediaGroupPlan plan = group_of(clip(true));
  const fs::path folder = fresh_folder("throw");
  const fs::path output = folder / "out.mp4";
  ExportQueue queue;
  const std::uint64_t id = queue.push_queued(
      std::nullopt, true, "throws", output, 30, [&](const ExportJobContext& context) {
        AnalysisModel analysis;
        return run_export(settings_for(output, kStart, kStart + 1), plan, analysis, *context.progress,
                          context.part_files, with_faults({std::nullopt, 2, std::nullopt, false, nullptr}));
      });
  // The job runs on a worker, so the test polls until it finishes. The 60 s cap makes a hang fail
  // the test instead of blocking it.
  const auto limit = std::chrono::steady_clock::now() + 60s;
  while (!queue.job(id)->state.finished() && std::chrono::steady_clock::now() < limit) {
    queue.poll();
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(queue.job(id)->state.debug_text(), "Failed(\"the export worker panicked\")");
  EXPECT_TRUE(names_in(folder).empty());
}

// The output is refused when it is the source, a symlink to the source, or the document path. Each
// refusal comes before progress leaves Queued. The source keeps its size, and no new file appears.
TEST(ExportRun, AnOutputThatIsASourceIsRefused) {
  const fs::path folder = fresh_folder("source");
  const fs::path source = folder / "camera.mp4";
  fs::copy_file(clip(true), source);
  const auto size = fs::file_size(source);
  fs::create_symlink(source, folder / "link.mp4");
  const fs::path document = folder / "race.tvd3";
  std::ofstream(document) << "a document";
  // link.mp4 differs from the source as path text, so its refusal shows the check compares the
  // file itself.
  for (const fs::path& output : {source, folder / "link.mp4", document}) {
    SCOPED_TRACE(output);
    ExportSettings settings = settings_for(output, kStart, kStart + 1);
    settings.document_path = document;
    AnalysisModel analysis;
    ExportProgress progress(0);
    auto report = run_export(settings, group_of(source.string()), analysis, progress);
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error(), "export: " + output.string() + " is one of this export's sources; choose another file");
    EXPECT_EQ(progress.phase(), ExportPhase::Queued);
  }
  EXPECT_EQ(fs::file_size(source), size);
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"camera.mp4", "link.mp4", "race.tvd3"}));
}

// The first argument halves both sides once per step: 0 keeps them, 2 quarters them. Each side
// then rounds half up, is made even, and is at least 2. A width of 0 gives 2, and the odd largest
// uint32 drops to 4294967294 without wrapping.
TEST(ScaledOutputSize, EverySideEvenAndAtLeastTwo) {
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  EXPECT_EQ(scaled_output_size(0, 1920, 1080), Size(1920, 1080));
  EXPECT_EQ(scaled_output_size(1, 1919, 1081), Size(960, 540));  // 959.5 rounds up, 540.5 to 541, made even
  EXPECT_EQ(scaled_output_size(2, 6, 6), Size(2, 2));
  EXPECT_EQ(scaled_output_size(1, 5, 3), Size(2, 2));  // 2.5 rounds to 3, made even: 2
  EXPECT_EQ(scaled_output_size(0, 0, 4294967295u), Size(2, 4294967294u));
}

// Two spans of equal area, 64×36 and 36×64, are expected to give the first one, with the clip's 25
// fps. A file that cannot be opened gives an empty result.
TEST(ProbeExportChain, TheLargestPictureTurnedAsDrawn) {
  auto video = [](const char* size) {
    return media::test::ffmpeg_fixture("mp4", {"-f", "lavfi", "-i", std::string("testsrc2=size=") + size +
                                               ":rate=25:duration=0.2", "-c:v", "libx264", "-preset", "ultrafast"});
  };
  MediaGroupPlan plan = group_of(video("64x36"));
  plan.spans.push_back(plan.spans[0]);
  plan.spans[1].path = video("36x64");
  plan.spans[1].asset_index = 1;
  auto probe = probe_export_chain(plan, nullptr);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->width, 64u);  // equal areas: the first one
  EXPECT_EQ(probe->height, 36u);
  EXPECT_DOUBLE_EQ(probe->fps, 25);
  EXPECT_EQ(probe->rotation, 0u);

  // A picture the document turns by a quarter probes as it is drawn.
  datasource::Document document;
  // Group 0, asset 0 is where the rotation is expected to be found for group_of's single span.
  document.media_groups.resize(1);
  document.media_groups[0].assets.resize(1);
  document.media_groups[0].assets[0].user_rotation = 90;
  probe = probe_export_chain(group_of(video("64x36")), &document);
  ASSERT_TRUE(probe);
  EXPECT_EQ(probe->rotation, 90u);
  EXPECT_EQ(probe->width, 36u);
  EXPECT_EQ(probe->height, 64u);

  EXPECT_FALSE(probe_export_chain(group_of("/nowhere/missing.mp4"), nullptr));
}

}  // namespace
}  // namespace present
