#include "audio/output.h"

#include <SDL.h>

#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include "base/log.h"
#include "base/thread_name.h"

namespace audio {
namespace {

enum class DeviceFormat { F32, I16, U16 };

// The same sample type and size in this machine's byte order.
SDL_AudioFormat native_order(SDL_AudioFormat format) {
  const SDL_AudioFormat without = format & ~SDL_AUDIO_MASK_ENDIAN;
  return SDL_BYTEORDER == SDL_BIG_ENDIAN && SDL_AUDIO_BITSIZE(format) > 8 ? without | SDL_AUDIO_MASK_ENDIAN : without;
}

std::optional<DeviceFormat> writer_for(SDL_AudioFormat format) {
  switch (format) {
    case AUDIO_F32SYS: return DeviceFormat::F32;
    case AUDIO_S16SYS: return DeviceFormat::I16;
    case AUDIO_U16SYS: return DeviceFormat::U16;
    default: return std::nullopt;
  }
}

// "I8", "U8", "I32", ...
std::string format_name(SDL_AudioFormat format) {
  const char* kind = SDL_AUDIO_ISFLOAT(format) ? "F" : SDL_AUDIO_ISSIGNED(format) ? "I" : "U";
  return kind + std::to_string(SDL_AUDIO_BITSIZE(format));
}

// What the driver reports for the default device, else 48000 Hz stereo float (the dummy, disk
// and ALSA drivers report nothing).
SDL_AudioSpec default_configuration() {
  SDL_AudioSpec device{};
  if (SDL_GetDefaultAudioInfo(nullptr, &device, 0) != 0 || device.freq <= 0 || device.channels == 0) {
    device = SDL_AudioSpec{};
    device.freq = 48000;
    device.channels = 2;
    device.format = AUDIO_F32SYS;
  }
  return device;
}

std::size_t sample_bytes(DeviceFormat format) { return format == DeviceFormat::F32 ? 4 : 2; }

}  // namespace

// What the device callback works with. It belongs to the output and lives until the device
// is closed; the callback keeps its track list, buffer views and scratch buffer between calls.
struct AudioOutput::DeviceCallback {
  DeviceFormat format = DeviceFormat::F32;
  std::function<SteadyInstant()> now;
  std::shared_ptr<MixerState> mixer;
  TrackList tracks;
  std::vector<const AudioTrackBuffer*> views;
  std::vector<float> scratch;
  std::atomic<std::uint64_t> frames_taken{0};

  static void SDLCALL run(void* self, Uint8* stream, int length) {
    static_cast<DeviceCallback*>(self)->fill(stream, static_cast<std::size_t>(std::max(length, 0)));
  }

  void fill(std::uint8_t* stream, std::size_t length) noexcept {
    const std::size_t samples = length / sample_bytes(format);
    try {
      const PlaybackClock clock = mixer->clock();
      mixer->copy_tracks(tracks);
      scratch.resize(samples);
      views.clear();
      for (const auto& track : tracks) views.push_back(&track->buffer);
      mix_locked(clock);
      write(scratch, stream);
    } catch (...) {
      // Nothing may leave the device thread: this buffer plays silence instead.
      write_silence(stream, samples);
    }
    frames_taken.fetch_add(samples / std::max<std::size_t>(mixer->output_channels, 1));
  }

  // Mixes with every buffer's lock held, taken in list order.
  void mix_locked(const PlaybackClock& clock) {
    std::size_t locked = 0;
    try {
      for (; locked < tracks.size(); ++locked) tracks[locked]->mutex.lock();
      mix_into(scratch, mixer->output_channels, mixer->output_rate, clock, views, now());
    } catch (...) {
      for (std::size_t i = 0; i < locked; ++i) tracks[i]->mutex.unlock();
      throw;
    }
    for (std::size_t i = 0; i < locked; ++i) tracks[i]->mutex.unlock();
  }

  void write_silence(std::uint8_t* stream, std::size_t samples) const {
    if (format != DeviceFormat::U16) {
      std::memset(stream, 0, samples * sample_bytes(format));
      return;
    }
    const std::uint16_t zero = sample_to_u16(0.0f);
    for (std::size_t i = 0; i < samples; ++i) std::memcpy(stream + 2 * i, &zero, 2);
  }

  void write(std::span<const float> mixed, std::uint8_t* stream) const {
    switch (format) {
      case DeviceFormat::F32: write_output_f32(mixed, stream); break;
      case DeviceFormat::I16: write_output_i16(mixed, stream); break;
      case DeviceFormat::U16: write_output_u16(mixed, stream); break;
    }
  }
};

base::Result<std::thread> start_thread(std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    return base::make_error(e.what());
  }
}

AudioDecoderHandle::AudioDecoderHandle(std::shared_ptr<std::atomic<bool>> cancel,
                                       std::shared_ptr<base::Doorbell> wake, std::optional<std::thread> thread)
    : cancel_(std::move(cancel)), wake_(std::move(wake)), thread_(std::move(thread)) {}

void AudioDecoderHandle::request_stop() {
  cancel_->store(true);
  if (wake_) wake_->ring();
}

AudioDecoderHandle::~AudioDecoderHandle() { stop(); }

void AudioDecoderHandle::stop() {
  if (cancel_) request_stop();
  if (thread_ && thread_->joinable()) thread_->join();
}

std::unique_ptr<AudioOutput> AudioOutput::open_default() { return open_with(OutputOptions{}); }

std::unique_ptr<AudioOutput> AudioOutput::open_with(OutputOptions options) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
  // From here on the output's destructor balances the initialisation, on failure too.
  std::unique_ptr<AudioOutput> output(new AudioOutput());
  output->options_ = std::move(options);

  SDL_AudioSpec wanted = default_configuration();
  wanted.format = native_order(output->options_.sample_format.value_or(wanted.format));
  const std::optional<DeviceFormat> format = writer_for(wanted.format);
  if (!format) {
    base::log("audio", "unsupported output sample format {}; running without audio", format_name(wanted.format));
    return nullptr;
  }

  output->callback_ = std::make_unique<DeviceCallback>();
  output->callback_->format = *format;
  output->callback_->now = output->options_.timing.now;
  wanted.samples = 0;  // the driver's own buffer size
  wanted.callback = &DeviceCallback::run;
  wanted.userdata = output->callback_.get();
  // This opening also learns (and checks) the device's own configuration, which later ones keep.
  SDL_AudioSpec obtained{};
  output->device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                        SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE |
                                            SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  if (output->device_ == 0) {
    base::log("audio", "failed to build output stream: {}", SDL_GetError());
    return nullptr;
  }
  output->spec_ = wanted;
  output->spec_.freq = obtained.freq;
  output->spec_.channels = obtained.channels;
  output->spec_.samples = obtained.samples;
  // The device stays paused, so its callback does not run, until the mixer is in place.
  output->mixer_ = std::make_shared<MixerState>(static_cast<double>(obtained.freq),
                                                static_cast<std::uint16_t>(obtained.channels),
                                                output->options_.timing.now());
  output->callback_->mixer = output->mixer_;
  SDL_PauseAudioDevice(output->device_, 0);
  base::log("audio", "output device open: {:.0f} Hz, {} ch", output->mixer_->output_rate,
            output->mixer_->output_channels);
  // The clock stands at first: the keeper closes the device unless a play comes first. Without
  // a keeper the device simply stays open.
  auto keeper = start_thread([raw = output.get()] { raw->keep_device(); });
  if (keeper) {
    output->keeper_ = std::move(*keeper);
  } else {
    base::log("audio", "could not start audio-device: {}; the device stays open", keeper.error());
  }
  return output;
}

std::uint32_t AudioOutput::open_device() {
  SDL_AudioSpec wanted = spec_;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL converts to the first configuration, which the mixer keeps.
  const std::uint32_t device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device == 0) {
    base::log("audio", "failed to build output stream: {}", SDL_GetError());
    return 0;
  }
  // SDL opens a device paused; the mixer is in place, so it starts at once.
  SDL_PauseAudioDevice(device, 0);
  return device;
}

void AudioOutput::keep_device() {
  base::name_current_thread("audio-device");
  std::unique_lock lock(device_mutex_);
  while (!stopping_) {
    if (want_open_ && device_ == 0) {
      // Opened and closed without the lock, so that set_clock never waits for SDL.
      lock.unlock();
      const std::uint32_t opened = open_device();
      lock.lock();
      device_ = opened;
      // A device that cannot open is tried again at the next clock that runs.
      if (opened == 0) want_open_ = false;
      continue;
    }
    if (!want_open_ && device_ != 0) {
      if (device_wanted_.wait_for(lock, options_.close_after, [&] { return stopping_ || want_open_; })) continue;
      const std::uint32_t closing = device_;
      lock.unlock();
      SDL_CloseAudioDevice(closing);  // waits for SDL's thread to drain and end
      lock.lock();
      device_ = 0;
      continue;
    }
    device_wanted_.wait(lock);
  }
  if (device_ != 0) {
    const std::uint32_t closing = device_;
    lock.unlock();
    SDL_CloseAudioDevice(closing);
    lock.lock();
    device_ = 0;
  }
}

AudioOutput::~AudioOutput() {
  for (auto& handle : handles_) handle.request_stop();
  handles_.clear();
  if (keeper_.joinable()) {
    {
      std::lock_guard lock(device_mutex_);
      stopping_ = true;
    }
    device_wanted_.notify_all();
    keeper_.join();
  } else if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
  }
  callback_.reset();
  mixer_.reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::set_clock(const PlaybackClock& clock) {
  mixer_->set_clock(clock);
  {
    std::lock_guard lock(device_mutex_);
    want_open_ = !clock.paused;
  }
  device_wanted_.notify_all();
}

bool AudioOutput::device_open() const {
  std::lock_guard lock(device_mutex_);
  return device_ != 0;
}

void AudioOutput::set_sources(std::vector<AudioSource> sources) {
  // Every old thread is told to stop before the first is waited for, so they wind down together.
  for (auto& handle : handles_) handle.request_stop();
  handles_.clear();

  TrackList tracks;
  std::vector<AudioDecoderHandle> handles;
  tracks.reserve(sources.size());
  handles.reserve(sources.size());
  for (AudioSource& source : sources) {
    auto track = std::make_shared<SharedTrackBuffer>(mixer_->output_rate, mixer_->output_channels);
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    const std::string name = source.name;
    auto started = options_.thread_starter(
        [source = std::move(source), track, mixer = mixer_, cancel, open = options_.open_reader,
         timing = options_.timing] { run_decode_thread(source, track, mixer, *cancel, open, timing); });
    std::optional<std::thread> thread;
    if (started) {
      thread = std::move(*started);
    } else {
      base::log("audio", "could not start audio-decode:{}: {}; that group stays silent", name, started.error());
    }
    handles.emplace_back(std::move(cancel), mixer_->changes, std::move(thread));
    tracks.push_back(std::move(track));
  }
  mixer_->set_tracks(std::move(tracks));
  handles_ = std::move(handles);
}

void AudioOutput::report_stream_error(std::string_view text) { base::log("audio", "output stream error: {}", text); }

std::uint64_t AudioOutput::frames_taken() const { return callback_->frames_taken.load(); }

}  // namespace audio
