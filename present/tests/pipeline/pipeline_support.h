#pragma once
// What the span decoder and pipeline tests share: media files made by the media layer's
// fixture helper, scripted frame sources, and a pipeline running on its own thread that the
// test drives through its channels as the application would.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/channel.h"
#include "engine/frame.h"
#include "media-ffmpeg/mf_cpu_frame.h"
#include "media-ffmpeg/tests/fixtures.h"
#include "present/pipeline/decode_pipeline.h"

namespace present::test {

using namespace std::chrono_literals;

// ---- media files ----

// H.264 of `seconds` at `rate` frames per second (x264 with B-frames, a key frame every 10);
// noise makes every frame's pixels differ, so a frame can be told by its pixels.
inline std::string h264_clip(double seconds, int rate = 25, const std::string& size = "64x40") {
  return media::test::ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=" + std::to_string(rate) + ":duration=" +
                                       std::to_string(seconds),
              "-vf", "noise=alls=40:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt",
              "yuv420p"});
}

// Two video tracks of one second: 64x40 at 25 fps, then 32x24 at 50 fps.
inline std::string two_track_clip() {
  return media::test::ffmpeg_fixture(
      "mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x40:rate=25:duration=1", "-f", "lavfi", "-i",
              "testsrc2=size=32x24:rate=50:duration=1", "-filter_complex",
              "[0:v]noise=alls=40:allf=t[a];[1:v]noise=alls=40:allf=t[b]", "-map", "[a]", "-map", "[b]", "-c:v",
              "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p"});
}

inline std::string jpeg_photo() {
  return media::test::ffmpeg_fixture("jpg", {"-f", "lavfi", "-i", "color=c=red:s=32x24", "-frames:v", "1"});
}

// A GIF's bytes under a JPEG name: the still-image decoder recognises no format in them.
inline std::string gif_named_jpg() {
  return media::test::bytes_fixture(
      "animation.jpg", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0x2c, 0, 0,
                        0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0, 0x3b});
}

// A path in this process's scratch folder where no file is.
inline std::string missing_file(const std::string& name) { return media::test::scratch_dir() + "/" + name; }

inline MediaSpan span_of(const std::string& path, double start, double duration, std::size_t asset,
                         bool is_image = false) {
  MediaSpan span;
  span.path = path;
  span.start = start;
  span.duration = duration;
  span.asset_index = asset;
  span.group_index = 3;
  span.is_image = is_image;
  return span;
}

// A group labelled "Boat" (its lines are tagged so) of the spans given.
inline MediaGroupPlan group_of(std::vector<MediaSpan> spans) {
  MediaGroupPlan job;
  job.label = "Boat";
  job.group_index = 3;
  job.spans = std::move(spans);
  return job;
}

inline datasource::FisheyeLens lens_of(datasource::LensRecordKind kind) {
  datasource::FisheyeLens lens;
  lens.record_kind = kind;
  return lens;
}

// The luma planes of every frame of a video track, in order, with their times in seconds.
struct ReferenceFrame {
  double time = 0;
  std::vector<std::uint8_t> luma;
};
std::vector<ReferenceFrame> reference_frames(const std::string& path, std::uint32_t track);

// The luma bytes of a frame storage (an MfCpuFrame).
std::vector<std::uint8_t> luma_of(const engine::FrameStorage& storage);

// The time of the reference frame whose luma equals the storage's, or none.
std::optional<double> matching_time(const std::vector<ReferenceFrame>& reference, const engine::FrameStorage& storage);

// ---- scripted frame sources ----

// A frame source over a list of frame times (seconds, at timescale 1,000,000); each frame
// has its own storage. `on_seek` may fail a seek; reads are counted.
class ScriptedSource final : public engine::FrameSource {
 public:
  struct Script {
    std::vector<double> times;
    std::uint32_t width = 16, height = 8;
    bool without_storage = false;           // frames carry no pixels
    std::optional<std::size_t> fail_at;     // the read of this frame fails
    bool fail_seeks = false;

    static Script at(std::vector<double> frame_times) {
      Script script;
      script.times = std::move(frame_times);
      return script;
    }
  };
  ScriptedSource(Script script, std::shared_ptr<int> reads = nullptr)
      : script_(std::move(script)), reads_(std::move(reads)) {}

  engine::Expected<std::optional<engine::DecodedFrame>, engine::MfError> next_frame() override;
  engine::Expected<void, engine::MfError> seek(std::int64_t value, std::int32_t timescale) override;

 private:
  Script script_;
  std::shared_ptr<int> reads_;
  std::size_t next_ = 0;
};

// Storage that remembers the time of the frame it was made for.
struct ScriptedStorage final : engine::FrameStorage {
  double time = 0;
  std::string_view type_name() const override { return "scripted"; }
};

// ---- a pipeline on its own thread ----

class PipelineRun {
 public:
  struct Options {
    bool start_active = true;
    std::size_t capacity = 8;
    std::size_t offsets = 8;
    SpanAccess access;
    // Commands waiting before the pipeline starts, so that its first turn drains them together;
    // without `queued_in_slot` they reach only the channel.
    std::vector<DecodeCommand> queued;
    bool queued_in_slot = true;
    // A position written into the slot alone before the start.
    std::optional<SeekCommand> slot_seek;

    Options& parked() { start_active = false; return *this; }
    Options& capacity_of(std::size_t n) { capacity = n; return *this; }
    Options& with_access(SpanAccess a) { access = std::move(a); return *this; }
    Options& with_queued(std::vector<DecodeCommand> commands, bool in_slot) {
      queued = std::move(commands);
      queued_in_slot = in_slot;
      return *this;
    }
    Options& with_slot_seek(SeekCommand seek) { slot_seek = seek; return *this; }
  };

  PipelineRun(MediaGroupPlan job, Options options);
  PipelineRun(MediaGroupPlan job) : PipelineRun(std::move(job), Options{}) {}
  ~PipelineRun() { finish(); }

  // As the application sends a command: the slot first, then the channel.
  void send(const DecodeCommand& command);
  // The next frame message, failing the test when none comes within five seconds.
  FrameMessage next();
  // The next message of generation `generation` or newer, skipping older ones.
  FrameMessage next_of(std::uint64_t generation);
  // The next `count` messages (failing the test when they do not come).
  std::vector<FrameMessage> take(std::size_t count);
  // True when no message comes within `wait`.
  bool quiet_for(std::chrono::milliseconds wait = 150ms);
  bool barrier_passed() const { return barrier_->try_wait(); }
  void set_offset(std::size_t asset, double seconds);
  std::vector<SpanFailure> failures() const { return snapshot_failures(failures_); }
  const SharedSpanFailures& failure_list() const { return failures_; }
  // Raises the stop flag, lets go of both channel ends and joins the thread.
  void finish();
  // Joins the thread once it has ended by itself within `wait`; false when it has not.
  bool ends_by_itself(std::chrono::milliseconds wait = 5000ms);
  const base::Status& result() const { return result_; }
  // How often the pipeline has come back from a sleep on its bell.
  std::uint64_t wakeups() const { return wakeups_->load(); }

  SeekSlot slot = new_seek_slot();
  base::Sender<DecodeCommand> commands;
  base::Receiver<FrameMessage> frames;
  StopFlag stop = new_stop_flag();

 private:
  SharedOffsets offsets_;
  SharedSpanFailures failures_ = new_span_failures();
  std::shared_ptr<std::latch> barrier_ = std::make_shared<std::latch>(1);
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<base::Doorbell> wake_ = std::make_shared<base::Doorbell>();
  std::shared_ptr<std::atomic<std::uint64_t>> wakeups_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::thread thread_;
  base::Status result_;
};

// ---- captured log lines ----

// Collects what is written to standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() { ::testing::internal::CaptureStderr(); }
  ~StderrCapture() {
    if (!taken_) ::testing::internal::GetCapturedStderr();
  }
  std::vector<std::string> lines();

 private:
  bool taken_ = false;
};

}  // namespace present::test
