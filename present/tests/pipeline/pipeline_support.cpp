/*
 * Provides the helpers the pipeline tests share. They decode reference frames and identify any
 * frame by its luma bytes. ScriptedSource plays a fixed list of times, with scripted read, storage
 * and seek failures. PipelineRun runs start_decode_pipeline on its own thread, with command and
 * frame channels built on one shared wake object. It keeps the seek slot, offsets, failures and
 * stop flag that the tests read and write while the pipeline runs. StderrCapture returns captured
 * stderr as lines.
 */
#include "present/tests/pipeline/pipeline_support.h"

#include <cmath>
#include <sstream>

#include "media-ffmpeg/frame_source.h"

namespace present::test {

// How long a frame that should come may take. Only a failing test waits this long, so it is
// generous: under ThreadSanitizer on a busy machine a first frame can take several seconds.
constexpr auto kFrameWait = std::chrono::seconds(30);

// Decodes every frame of one track, keeping each frame's time in seconds and its luma. An open
// failure is reported to gtest and yields an empty list.
std::vector<ReferenceFrame> reference_frames(const std::string& path, std::uint32_t track) {
  std::vector<ReferenceFrame> frames;
  auto decoder = media::open_decoder(path);
  if (!decoder) {
    ADD_FAILURE() << decoder.error().display();
    return frames;
  }
  auto reader = (*decoder)->open_track_reader(track);
  if (!reader) {
    ADD_FAILURE() << reader.error().display();
    return frames;
  }
  while (true) {
    auto next = (*reader)->next_frame();
    // A read error and the end of the stream both end the list; they are not told apart.
    if (!next || !*next) break;
    frames.push_back({double((*next)->pts.value) / (*next)->pts.timescale, luma_of(*(*next)->storage)});
  }
  return frames;
}

std::vector<std::uint8_t> luma_of(const engine::FrameStorage& storage) {
  // Luma is read only from CPU frames of the media library. Any other storage gives an empty
  // vector.
  const auto* frame = dynamic_cast<const media::MfCpuFrame*>(&storage);
  if (!frame) return {};
  const auto bytes = frame->y.span();
  return {bytes.begin(), bytes.end()};
}

// Returns the first reference frame with equal luma, so identical pictures always map to the
// earliest time.
std::optional<double> matching_time(const std::vector<ReferenceFrame>& reference, const engine::FrameStorage& storage) {
  const auto luma = luma_of(storage);
  for (const ReferenceFrame& frame : reference) {
    if (frame.luma == luma) return frame.time;
  }
  return std::nullopt;
}

engine::Expected<std::optional<engine::DecodedFrame>, engine::MfError> ScriptedSource::next_frame() {
  if (reads_) ++*reads_;
  // The end of the list is checked first, so a fail_at index past the last time never fires.
  if (next_ >= script_.times.size()) return std::optional<engine::DecodedFrame>();
  // next_ does not advance on a failure, so every later read fails too.
  if (script_.fail_at && *script_.fail_at == next_) return engine::unexpected(engine::mf_error("scripted read failure"));
  const double time = script_.times[next_++];
  engine::DecodedFrame frame;
  // Microsecond timescale: 0.04 s becomes 40000/1000000.
  frame.pts = engine::MediaTime{std::llround(time * 1e6), 1'000'000};
  frame.width = script_.width;
  frame.height = script_.height;
  if (!script_.without_storage) {
    auto storage = std::make_shared<ScriptedStorage>();
    storage->time = time;
    frame.storage = std::move(storage);
  }
  return std::optional<engine::DecodedFrame>(std::move(frame));
}

engine::Expected<void, engine::MfError> ScriptedSource::seek(std::int64_t value, std::int32_t timescale) {
  if (script_.fail_seeks) return engine::unexpected(engine::mf_error("scripted seek failure"));
  const double target = double(value) / timescale;
  // The frame covering the target: the last one starting at or before it.
  next_ = 0;
  while (next_ + 1 < script_.times.size() && script_.times[next_ + 1] <= target) ++next_;
  return {};
}

PipelineRun::PipelineRun(MediaGroupPlan job, Options options) : offsets_(new_shared_offsets(options.offsets)) {
  auto command_channel = base::make_channel<DecodeCommand>(0, wake_);
  auto frame_channel = base::make_channel<FrameMessage>(options.capacity, wake_);
  commands = std::move(command_channel.sender);
  frames = std::move(frame_channel.receiver);
  // The slot seek is recorded before the queued commands. Everything is in place before the thread
  // starts, so the pipeline's first turn sees it all.
  if (options.slot_seek) record_in_seek_slot(*slot, *options.slot_seek);
  for (const DecodeCommand& command : options.queued) {
    if (options.queued_in_slot) record_in_seek_slot(*slot, command);
    commands.try_send(command);
  }
  DecodePipelineEnds ends{offsets_,
                          slot,
                          std::move(frame_channel.sender),
                          std::move(command_channel.receiver),
                          barrier_,
                          stop,
                          options.start_active,
                          failures_,
                          wake_,
                          wakeups_};
  // The thread writes result_ before setting ended_, so ends_by_itself and result() see the final
  // status once ended_ is true.
  thread_ = std::thread([this, job = std::move(job), ends = std::move(ends), access = std::move(options.access)]() mutable {
    result_ = start_decode_pipeline(std::move(job), std::move(ends), std::move(access));
    ended_->store(true);
  });
}

void PipelineRun::send(const DecodeCommand& command) {
  // The slot is written before the command is sent, as the application does. The pipeline may read
  // the slot as soon as the command wakes it.
  record_in_seek_slot(*slot, command);
  commands.try_send(command);
}

FrameMessage PipelineRun::next() {
  FrameMessage message;
  const auto status = frames.recv_for(message, kFrameWait);
  EXPECT_EQ(status, base::RecvStatus::Received) << "no frame message came";
  return message;
}

FrameMessage PipelineRun::next_of(std::uint64_t generation) {
  while (true) {
    FrameMessage message;
    if (frames.recv_for(message, kFrameWait) != base::RecvStatus::Received) {
      ADD_FAILURE() << "no frame message of generation " << generation << " came";
      return message;
    }
    // Frames of older generations still in the channel are skipped.
    if (message.generation >= generation) return message;
  }
}

std::vector<FrameMessage> PipelineRun::take(std::size_t count) {
  std::vector<FrameMessage> taken;
  FrameMessage message;
  while (taken.size() < count) {
    // A timeout ends the loop early, and the frames that did come are returned.
    if (frames.recv_for(message, kFrameWait) != base::RecvStatus::Received) {
      ADD_FAILURE() << "only " << taken.size() << " of " << count << " frame messages came";
      break;
    }
    taken.push_back(std::move(message));
  }
  return taken;
}

bool PipelineRun::quiet_for(std::chrono::milliseconds wait) {
  FrameMessage message;
  // Any status other than Received counts as quiet.
  return frames.recv_for(message, wait) != base::RecvStatus::Received;
}

void PipelineRun::set_offset(std::size_t asset, double seconds) {
  std::lock_guard lock(offsets_->mutex);
  // at() throws for an asset with no offset entry. The lock is the same mutex the pipeline holds
  // while reading offsets.
  offsets_->offsets.at(asset) = seconds;
}

void PipelineRun::finish() {
  stop->store(true);
  // Closing both channel ends wakes a pipeline that is waiting on either one. The join that
  // follows therefore cannot hang on a full or empty channel.
  commands.reset();
  frames.reset();
  if (thread_.joinable()) thread_.join();
}

bool PipelineRun::ends_by_itself(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!ended_->load() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  // When the deadline passes first, the thread is left running and joinable, so a later finish can
  // still stop it.
  if (!ended_->load()) return false;
  thread_.join();
  return true;
}

std::vector<std::string> StderrCapture::lines() {
  // Records that the capture has been taken, then reads stderr captured so far.
  taken_ = true;
  std::istringstream text(::testing::internal::GetCapturedStderr());
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

}  // namespace present::test
