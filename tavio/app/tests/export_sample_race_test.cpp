// The sample race's onboard video exported through the application's export queue: the lines
// the turn logs, the file as ffprobe sees it, the clock burnt into the source read back from
// exported frames, the overlay's colours, the picture against the source, and the minute tone
// where it belongs. Also the same without the overlay, and a quit in the middle of an export.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <cstring>
#include <thread>

#include "media-ffmpeg/tests/fixtures.h"
#include "present/export/export_queue.h"
#include "present/overlay/lift_dark_colour.h"
#include "present/overlay/overlay_rows.h"
#include "present/presentation_model.h"
#include "tavio/app/core/app.h"
#include "tavio/app/tests/support/headless_app.h"
#include "tavio/app/turn/worker_replies.h"
#include "tools/fixtures/run_tool.h"
#include "tools/sample_race/clock_digits.h"

namespace tavio {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The export size, which the pixel helpers below also use as the layout of every RGB frame.
constexpr std::uint32_t kWidth = 1280;
constexpr std::uint32_t kHeight = 720;
// One source frame at 30000/1001 fps, about 33.4 ms; the clock and frame checks allow for this
// much.
constexpr double kSourceFrame = 1001.0 / 30000.0;
// One AAC frame of 1024 samples at 48 kHz, about 21.3 ms, used as the tolerance on tone times.
constexpr double kAacFrame = 1024.0 / 48000.0;

// "key=value" lines of ffprobe for one stream ("v:0", "a:0").
std::map<std::string, std::string> probe_stream(const fs::path& file, const std::string& stream) {
  // -count_frames decodes the stream so nb_read_frames is a real count; default=nw=1 prints bare
  // key=value lines.
  const std::string out =
      tools::run_tool({"ffprobe", "-v", "error", "-count_frames", "-select_streams", stream, "-show_entries",
                       "stream=codec_tag_string,codec_name,width,height,r_frame_rate,sample_rate,channels,"
                       "nb_read_frames,duration",
                       "-of", "default=nw=1", file.string()})
          .out;
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    // The last line may lack a newline; find then gives npos and substr takes the rest. Lines
    // without '=' are skipped.
    const std::string line = out.substr(at, end - at);
    if (const std::size_t eq = line.find('='); eq != std::string::npos) fields[line.substr(0, eq)] = line.substr(eq + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return fields;
}

// The file's sound as 48 kHz mono samples.
std::vector<std::int16_t> mono_samples(const fs::path& file) {
  // Each call overwrites the same scratch file, as -y allows.
  const std::string raw = media::test::scratch_dir() + "/sound.raw";
  EXPECT_TRUE(media::test::run({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-i", file.string(), "-map", "0:a:0",
                                "-ac", "1", "-ar", "48000", "-f", "s16le", raw}));
  const auto bytes = media::test::read_file(raw);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  // Two bytes per sample in s16le; an odd trailing byte is dropped.
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

// Seconds to the first loud sample at or after `from` seconds; none when all is quiet.
std::optional<double> tone_onset(const std::vector<std::int16_t>& samples, double from) {
  // The start index truncates: from = 30 starts at sample 1,440,000. Loud means a magnitude above
  // 3000.
  for (auto i = static_cast<std::size_t>(from * 48000); i < samples.size(); ++i) {
    if (std::abs(samples[i]) > 3000) return static_cast<double>(i) / 48000;
  }
  return std::nullopt;
}

// One frame of a file as RGB: frame `index` of an export, or the source frame shown `local`
// seconds into the source.
std::vector<std::uint8_t> export_frame(const fs::path& file, int index) {
  // Picks frame number index; the comma is escaped for ffmpeg's filter syntax.
  return media::test::ffmpeg_raw_frames(file.string(), "rgb24", "select=eq(n\\," + std::to_string(index) + ")");
}
std::vector<std::uint8_t> source_frame(const fs::path& file, double local) {
  // The start of the source frame on screen at local; 1e-6 keeps a time that lands on a boundary
  // from falling a frame short. For example, local = 1.0 gives floor(29.97) = 29 frames, 0.9676 s.
  const double shown = std::floor(local / kSourceFrame + 1e-6) * kSourceFrame;
  const std::string raw = media::test::scratch_dir() + "/source.rgb";
  EXPECT_TRUE(media::test::run({"ffmpeg", "-nostdin", "-y", "-loglevel", "error", "-ss",
                                std::to_string(std::max(shown - 0.005, 0.0)), "-i", file.string(), "-frames:v", "1",
                                "-pix_fmt", "rgb24", "-f", "rawvideo", raw}));
  return media::test::read_file(raw);
}

// PSNR of two RGB frames over the pixels outside the rectangle [0, skip_w) × [0, skip_h).
double psnr_outside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int skip_w, int skip_h) {
  double sum = 0;
  std::size_t n = 0;
  for (std::uint32_t y = 0; y < kHeight; ++y) {
    for (std::uint32_t x = 0; x < kWidth; ++x) {
      // The skipped rectangle is the overlay's corner; 0, 0 skips nothing.
      if (int(x) < skip_w && int(y) < skip_h) continue;
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = (std::size_t{y} * kWidth + x) * 3 + c;
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
        ++n;
      }
    }
  }
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / double(n)));
}

// The data-clock time the onboard camera's clock shows in an RGB frame.
std::optional<double> clock_time(const std::vector<std::uint8_t>& rgb, double near) {
  namespace cd = tools::clock_digits;
  // Reads the green channel only: offset 1, three bytes per pixel, 3·width bytes per row.
  const cd::BrightnessView view{rgb.data() + 1, int(kWidth), int(kHeight), std::ptrdiff_t{kWidth} * 3, 3};
  const std::optional<double> shown = cd::read_clock(view, cd::kOnboardClock);
  if (!shown) return std::nullopt;
  // time_near turns the clock reading into the data-clock time near the frame's own time.
  return cd::time_near(*shown, near);
}

class ExportSampleRace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("ORVAN_TAVIO_COLSTORE", "off", 1);
    // Loaded once for the suite and shared through the static pointers below; the onboard plan is
    // the one with a span from GX010042.MP4.
    auto model = present::load_presentation_model(testing::sample_document(), {});
    ASSERT_TRUE(model.ok()) << model.error();
    model_ = new present::PresentationModel(std::move(*model));
    for (const present::MediaGroupPlan& plan : model_->plans) {
      for (const present::MediaSpan& span : plan.spans) {
        if (span.path.filename() == "GX010042.MP4") onboard_ = &plan;
      }
    }
    ASSERT_NE(onboard_, nullptr);
    // The tone a minute before the gun: a whole minute of the data clock.
    const present::MediaSpan& span = onboard_->spans.front();
    // Searches from 30 s into the source; the onset is rounded to a whole second of the data
    // clock, and the check below requires it to lie within one AAC frame of that second.
    const auto onset = tone_onset(mono_samples(span.path), 30);
    ASSERT_TRUE(onset);
    tone_ = span.start + std::round(*onset);
    EXPECT_NEAR(span.start + *onset, tone_, kAacFrame);
  }
  static void TearDownTestSuite() {
    delete model_;
    model_ = nullptr;
    ::unsetenv("ORVAN_TAVIO_COLSTORE");
  }

  static const present::MediaSpan& span() { return onboard_->spans.front(); }

  static present::ExportSettings settings(const fs::path& output, double start, double end) {
    present::ExportSettings s;
    s.output_path = output;
    s.start = start;
    s.end = end;
    s.fps = 30;
    s.width = kWidth;
    s.height = kHeight;
    s.video_bitrate = 8'000'000;
    s.audio_mode = static_cast<std::uint32_t>(present::ExportAudioMode::Aac);
    // Every boat is in the overlay, in analysis list order, as in the application's dialog.
    s.overlay_metrics = present::MetricSet::default_pane().before_gun;  // SOG, Heading, TWD, TWS
    for (const present::AnalysisBoat& boat : model_->analysis.boat_list()) s.overlay_boats.push_back(boat.key);
    return s;
  }

  // Runs the export through the application's queue; the lines the turns printed.
  static std::string export_through_app(testing::HeadlessApp& run, const present::ExportSettings& s) {
    present::ExportQueue& queue = *run.app().exports->queue();
    // Enqueued straight onto the application's queue; poll_export_queue is what prints the log
    // lines captured here.
    const std::uint64_t id = queue.enqueue_video(std::nullopt, onboard_->label, s, *onboard_, model_->analysis);
    ::testing::internal::CaptureStdout();
    const auto limit = std::chrono::steady_clock::now() + 15min;
    // Polls every 20 ms until the job is finished or 15 minutes have passed.
    while (!queue.job(id)->state.finished() && std::chrono::steady_clock::now() < limit) {
      poll_export_queue(run.app());
      std::this_thread::sleep_for(20ms);
    }
    return ::testing::internal::GetCapturedStdout();
  }

  static fs::path fresh_folder(const std::string& name) {
    const fs::path folder = fs::path(media::test::scratch_dir()) / name;
    // Clears anything an earlier run left so the folder-count checks start from nothing.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
  }

  static inline present::PresentationModel* model_ = nullptr;
  static inline const present::MediaGroupPlan* onboard_ = nullptr;
  static inline double tone_ = 0;
};

TEST_F(ExportSampleRace, ThirtySecondsAroundAMinuteTone) {
  testing::HeadlessApp run("tavio-export-race");
  const fs::path folder = fresh_folder("race");
  const fs::path output = folder / "tone.mp4";
  // A 30 s window centred on the tone: 900 frames at 30 fps, with the tone 15 s in.
  const present::ExportSettings s = settings(output, tone_ - 15, tone_ + 15);
  const std::string printed = export_through_app(run, s);

  // The log quotes the label in typographic quotes.
  const std::string label = "“" + onboard_->label + "”";
  // Timing figures may be any number; everything else must match exactly, in this order.
  const std::regex expected(
      "\\[tavio\\] export start: job 1 " + label + " — 30\\.00s media, 1280x720 @ 30\\.000 fps, avc1 8\\.0 Mbit/s, "
      "900 frames -> " + output.string() + "\n"
      "\\[tavio\\] export done:  job 1 " + label + " -> " + output.string() + "\n"
      "\\[tavio\\] export video: 900 frames \\(0 gap\\), 1 span open\\(s\\), hardware=unstated, overlay=true\n"
      "\\[tavio\\] export audio: track=true, 30\\.000s written \\(0\\.000s generated silence\\)\n"
      "\\[tavio\\] export TOTAL: 30\\.00s media in [0-9.]+s wall = [0-9.]+x realtime  \\(overlay cpu [0-9.]+s\\)\n");
  EXPECT_TRUE(std::regex_match(printed, expected)) << printed;
  ASSERT_TRUE(fs::exists(output));
  // Only the output remains in the folder, so the temporary was renamed or removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  const auto video = probe_stream(output, "v:0");
  EXPECT_EQ(video.at("codec_tag_string"), "avc1");
  EXPECT_EQ(video.at("width"), "1280");
  EXPECT_EQ(video.at("height"), "720");
  EXPECT_EQ(video.at("r_frame_rate"), "30/1");
  EXPECT_EQ(video.at("nb_read_frames"), "900");
  const auto audio = probe_stream(output, "a:0");
  EXPECT_EQ(audio.at("codec_name"), "aac");
  EXPECT_EQ(audio.at("sample_rate"), "48000");
  EXPECT_EQ(audio.at("channels"), "2");
  EXPECT_NEAR(std::stod(audio.at("duration")), 30.0, 0.03);

  // The tone sounds where the minute falls: 15 s into the file.
  const auto onset = tone_onset(mono_samples(output), 10);
  ASSERT_TRUE(onset);
  EXPECT_NEAR(*onset, 15.0, kAacFrame);

  // Each frame shows the source's clock at the frame's own time.
  for (int i : {0, 450, 899}) {
    SCOPED_TRACE(i);
    const double t = s.start + i / 30.0;
    const auto shown = clock_time(export_frame(output, i), t);
    ASSERT_TRUE(shown);
    // The clock must show the last source frame at or before t: 0 ≤ t − shown ≤ one source frame,
    // with 2 ms of slack.
    EXPECT_LE(t - *shown, kSourceFrame + 0.002);
    EXPECT_GE(t - *shown, -0.002);
  }

  // Frame 450: the first boat's swatch and value in its colour, the rest as the source.
  const auto frame = export_frame(output, 450);
  // Frame 450 is at start + 15 = tone_, so the rows are built for that moment.
  auto rows = present::build_overlay_rows(model_->analysis, s.overlay_boats, s.overlay_metrics, tone_,
                                          s.settings.value_sampling, s.settings.boat_colors);
  const present::Rgb colour = present::lift_dark_colour(rows.front().colour);
  const int expected_rgb[3] = {int(colour & 0xff), int((colour >> 8) & 0xff), int((colour >> 16) & 0xff)};
  auto near_colour = [&](int x, int y) {
    const std::uint8_t* p = &frame[(std::size_t(y) * kWidth + x) * 3];
    for (int c = 0; c < 3; ++c) {
      if (std::abs(int(p[c]) - expected_rgb[c]) > 12) return false;
    }
    return true;
  };
  // A point inside the first row's swatch.
  EXPECT_TRUE(near_colour(12, 19)) << "swatch";
  int value_pixels = 0;
  // Counts value-text pixels in the first boat's colour in the band 6…133 × 60…111.
  for (int y = 60; y < 112; ++y) {
    for (int x = 6; x < 134; ++x) value_pixels += near_colour(x, y) ? 1 : 0;
  }
  EXPECT_GT(value_pixels, 40);
  const double local = tone_ - span().start;
  // Outside the overlay's 450×380 corner, frame 450 must match the source frame shown at the same
  // moment, at 35 dB or better.
  EXPECT_GE(psnr_outside(frame, source_frame(span().path, local), 450, 380), 35.0);
}

TEST_F(ExportSampleRace, WithoutTheOverlayTheWholeFrameIsTheSource) {
  testing::HeadlessApp run("tavio-export-plain");
  const fs::path output = fresh_folder("plain") / "plain.mp4";
  ::setenv("TAVIO_RS_EXPORT_OVERLAY", " off ", 1);
  const std::string printed = export_through_app(run, settings(output, tone_ - 0.5, tone_ + 0.5));
  ::unsetenv("TAVIO_RS_EXPORT_OVERLAY");
  EXPECT_NE(printed.find("overlay=false"), std::string::npos) << printed;
  // In this 1 s window frame 15 falls on tone_, and with no overlay the whole frame is compared.
  const auto frame = export_frame(output, 15);
  EXPECT_GE(psnr_outside(frame, source_frame(span().path, tone_ - span().start), 0, 0), 35.0);
}

TEST_F(ExportSampleRace, QuittingMidExportLeavesNoPartialFile) {
  const fs::path folder = fresh_folder("quit");
  {
    testing::HeadlessApp run("tavio-export-quit");
    present::ExportQueue& queue = *run.app().exports->queue();
    const std::uint64_t id =
        queue.enqueue_video(std::nullopt, "quit", settings(folder / "quit.mp4", tone_ - 15, tone_ + 15), *onboard_,
                            model_->analysis);
    const auto limit = std::chrono::steady_clock::now() + 5min;
    // Waits until five frames are encoded so the temporary exists before quitting.
    while (queue.job(id)->progress->frames_done() < 5 && std::chrono::steady_clock::now() < limit) {
      queue.poll();
      std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(fs::is_empty(folder));  // the temporary
    // Shutdown removes the temporary at once, before the job has stopped.
    run.app().exports->shutdown();
    EXPECT_TRUE(fs::is_empty(folder));
    while (run.app().exports->busy() && std::chrono::steady_clock::now() < limit) {
      queue.poll();
      std::this_thread::sleep_for(5ms);
    }
    // Once the queue is idle, the job ends as cancelled rather than done.
    EXPECT_EQ(queue.job(id)->state.kind, present::ExportJobState::Kind::Cancelled);
  }
  // Destroying the application leaves nothing behind either.
  EXPECT_TRUE(fs::is_empty(folder));
}

}  // namespace
}  // namespace tavio
