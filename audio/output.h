#pragma once
// The sound of playback on the default output device. The device's callback thread mixes
// every audible media group at the playback clock's media time; one "audio-decode:" thread per
// group keeps that group's buffer filled around the playhead. The application hands the
// output a copy of its clock after every seek, play, pause and rate change, and a new list of
// sources whenever the audible groups change.
//
// The device is open only while the clock runs. SDL's device thread keeps waking for every
// buffer even when the device is paused, so a clock that has stood for a moment closes it
// (nothing would sound anyway) and the next play opens it again in the configuration it had at
// first. Opening and closing happen on a thread of the output's own ("audio-device"): closing
// waits for SDL's thread to drain two buffers, which the caller of set_clock never waits for.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <SDL_audio.h>

#include "audio/audio_source.h"
#include "audio/chunk_source.h"
#include "audio/decode_loop.h"
#include "audio/mixer.h"
#include "base/result.h"

namespace audio {

// Starts a thread running `body`, or says why it could not.
using ThreadStarter = std::function<base::Result<std::thread>(std::function<void()> body)>;
base::Result<std::thread> start_thread(std::function<void()> body);

struct OutputOptions {
  // The instant the mixer and the decode threads measure the playhead at, and the decode
  // threads' wait between rounds.
  DecodeTiming timing;
  ThreadStarter thread_starter = start_thread;
  OpenReader open_reader = open_audio_reader_callback;
  // For tests: an SDL sample format to ask instead of the device's own.
  std::optional<std::uint16_t> sample_format;
  // How long the clock stands before the device is closed: a play within it resumes at once.
  std::chrono::milliseconds close_after{1000};
};

// One decode thread: dropping the handle cancels the thread and waits for it. Cancelling rings
// `wake`, the doorbell the thread sleeps on.
class AudioDecoderHandle {
 public:
  AudioDecoderHandle(std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<base::Doorbell> wake,
                     std::optional<std::thread> thread);
  AudioDecoderHandle(AudioDecoderHandle&&) noexcept = default;
  AudioDecoderHandle& operator=(AudioDecoderHandle&&) = delete;
  ~AudioDecoderHandle();

  void request_stop();
  // Cancels and waits for the thread to end.
  void stop();

 private:
  std::shared_ptr<std::atomic<bool>> cancel_;
  std::shared_ptr<base::Doorbell> wake_;
  std::optional<std::thread> thread_;
};

class AudioOutput {
 public:
  // The default device in its default configuration, playing silence; null (with a log line
  // where there is something to say) when there is no device or it cannot play.
  static std::unique_ptr<AudioOutput> open_default();
  static std::unique_ptr<AudioOutput> open_with(OutputOptions options);
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Replaces the clock copy the mixer and the decode threads read; has the device opened when
  // the clock runs and closed once it has stood for `close_after`. Never waits for the device.
  void set_clock(const PlaybackClock& clock);
  // Whether the device is open (its thread running) now.
  bool device_open() const;
  // Ends every decode thread (waiting for each), then starts one per source and swaps in
  // their buffers.
  void set_sources(std::vector<AudioSource> sources);
  // A device error reported after start (a removed device): logged; the output stays.
  void report_stream_error(std::string_view text);

  double output_rate() const { return mixer_->output_rate; }
  std::uint16_t output_channels() const { return mixer_->output_channels; }
  // Frames handed to the device since the output was made, over all its openings.
  std::uint64_t frames_taken() const;

 private:
  struct DeviceCallback;
  AudioOutput() = default;
  // Opens the device in the configuration it was first opened in and starts it; 0 (logged)
  // when it cannot.
  std::uint32_t open_device();
  // The body of the "audio-device" thread: opens and closes the device as the clock asks.
  void keep_device();

  OutputOptions options_;
  std::shared_ptr<MixerState> mixer_;
  std::unique_ptr<DeviceCallback> callback_;
  // What the device was first opened with (SDL converts to it on later openings, so the
  // mixer's rate and channels never change).
  SDL_AudioSpec spec_{};
  mutable std::mutex device_mutex_;
  std::condition_variable device_wanted_;
  std::uint32_t device_ = 0;  // 0: closed
  bool want_open_ = false;
  bool stopping_ = false;
  std::thread keeper_;
  std::vector<AudioDecoderHandle> handles_;
};

}  // namespace audio
