/*
 * Sets up the AAC stream and turns the interleaved 16-bit PCM the writer receives into the
 * encoder's planar float frames. write_audio appends to pending_pcm and encodes as many whole
 * 1024-sample frames as it holds, leaving the remainder for later; flush_audio, called by
 * finalize, encodes that remainder as a shorter last frame and drains the encoder. Audio frames
 * are stamped by audio_pts, the running count of samples per channel, in a time base of one
 * sample.
 */
#include "media-ffmpeg/mp4_writer_state.h"

#include <fmt/format.h>

namespace media {

using engine::unexpected;

// Rules are checked in order and the first one broken is returned, so a bad rate is reported even
// when the channel count is bad too.
std::optional<MfError> check_aac_settings(const AacSettings& a) {
  if (a.sample_rate != 44100 && a.sample_rate != 48000) {
    return engine::mf_error(fmt::format(
        "export: {} Hz audio cannot be encoded — Media Foundation's AAC encoder accepts only 44100 or 48000 Hz, so "
        "the source must be resampled first",
        a.sample_rate));
  }
  if (a.channels != 1 && a.channels != 2) {
    return engine::mf_error(fmt::format(
        "export: {} audio channels cannot be encoded — Media Foundation's AAC encoder accepts mono or stereo only",
        a.channels));
  }
  return std::nullopt;
}

engine::Expected<void, MfError> add_aac_stream(Mp4WriterState& s, const AacSettings& a) {
  const std::string refusal =
      fmt::format("no AAC encoder accepted {} Hz / {} channel(s) at {} kbit/s", a.sample_rate, a.channels,
                  a.bitrate / 1000);
  const AVCodec* codec = avcodec_find_encoder_by_name("aac");
  if (!codec) return unexpected(engine::mf_error(refusal + ": this FFmpeg has no AAC encoder"));
  s.audio = avcodec_alloc_context3(codec);
  s.audio_stream = avformat_new_stream(s.format, nullptr);
  s.audio_frame = av_frame_alloc();
  if (!s.audio || !s.audio_stream || !s.audio_frame) return unexpected(ffmpeg_error(refusal, AVERROR(ENOMEM)));
  AVCodecContext* c = s.audio;
  // Planar float is the layout FFmpeg's native AAC encoder takes, which is why PCM is converted in
  // encode_pending.
  c->sample_fmt = AV_SAMPLE_FMT_FLTP;
  c->sample_rate = static_cast<int>(a.sample_rate);
  av_channel_layout_default(&c->ch_layout, static_cast<int>(a.channels));
  c->bit_rate = a.bitrate;
  // A time base of one sample lets audio_pts count samples per channel directly.
  c->time_base = AVRational{1, c->sample_rate};
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int rc = avcodec_open2(c, codec, nullptr);
  if (rc < 0) return unexpected(ffmpeg_error(refusal, rc));
  rc = avcodec_parameters_from_context(s.audio_stream->codecpar, c);
  if (rc < 0) return unexpected(ffmpeg_error(refusal, rc));
  s.audio_stream->time_base = c->time_base;

  s.audio_frame->format = c->sample_fmt;
  s.audio_frame->sample_rate = c->sample_rate;
  // frame_size is known only once avcodec_open2 has run, so the buffer is sized here, afterwards.
  s.audio_frame->nb_samples = c->frame_size;  // 1024 for AAC
  rc = av_channel_layout_copy(&s.audio_frame->ch_layout, &c->ch_layout);
  if (rc >= 0) rc = av_frame_get_buffer(s.audio_frame, 0);
  if (rc < 0) return unexpected(ffmpeg_error(refusal, rc));
  // Stored last; flush_audio and write_audio divide by these channels, and they only run when the
  // stream exists.
  s.audio_settings = a;
  return {};
}

namespace {

// Encodes `frames` frames from the front of the pending samples as one encoder frame.
int encode_pending(Mp4WriterState& s, int frames, std::size_t offset) {
  // The encoder may still reference the previous buffer; this gives a fresh one when it does.
  int rc = av_frame_make_writable(s.audio_frame);
  if (rc < 0) return rc;
  const std::size_t channels = s.audio_settings.channels;
  s.audio_frame->nb_samples = frames;
  for (std::size_t ch = 0; ch < channels; ++ch) {
    auto* out = reinterpret_cast<float*>(s.audio_frame->data[ch]);
    // Sample i of channel ch sits at offset + ch + i × channels: in stereo, frame 2 of the right
    // channel is at offset + 5.
    const std::int16_t* in = s.pending_pcm.data() + offset + ch;
    // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.0.
    for (int i = 0; i < frames; ++i) out[i] = static_cast<float>(in[i * channels]) * (1.0f / 32768.0f);
  }
  s.audio_frame->pts = s.audio_pts;
  s.audio_pts += frames;
  return encode_and_write(s, s.audio, s.audio_stream, s.audio_frame);
}

}  // namespace

int flush_audio(Mp4WriterState& s) {
  if (!s.audio) return 0;
  // left counts frames per channel: 952 pending stereo samples are 476 frames.
  const std::size_t left = s.pending_pcm.size() / s.audio_settings.channels;
  int rc = 0;
  if (left > 0) rc = encode_pending(s, static_cast<int>(left), 0);
  s.pending_pcm.clear();
  // Draining runs even when nothing was left to encode, so delayed packets are still written.
  if (rc >= 0) rc = encode_and_write(s, s.audio, s.audio_stream, nullptr);
  return rc;
}

WriterStatus Mp4Writer::write_audio(std::span<const std::int16_t> samples) {
  Mp4WriterState& s = *state_;
  if (!s.audio) return unexpected(engine::mf_error("export: PCM was written to an output with no audio stream"));
  // Zero samples succeed without touching the encoder or the counters.
  if (samples.empty()) return {};
  const std::size_t channels = s.audio_settings.channels;
  // Rejected before appending, so pending_pcm always holds whole frames and encode_pending's
  // channel indexing stays aligned.
  if (samples.size() % channels != 0) {
    return unexpected(engine::mf_error(
        fmt::format("export: {} samples is not a whole number of {}-channel frames", samples.size(), channels)));
  }
  s.pending_pcm.insert(s.pending_pcm.end(), samples.begin(), samples.end());
  // The encoder takes whole frames of frame_size (1024) samples per channel; the rest waits
  // for the next call or for finalize.
  const std::size_t frame_samples = static_cast<std::size_t>(s.audio->frame_size) * channels;
  std::size_t offset = 0;
  int rc = 0;
  // With two channels and 3000 samples pending, one 2048-sample frame is encoded and 952 stay
  // pending.
  while (rc >= 0 && s.pending_pcm.size() - offset >= frame_samples) {
    rc = encode_pending(s, s.audio->frame_size, offset);
    offset += frame_samples;
  }
  // Consumed samples are removed in one erase after the loop rather than one per frame.
  s.pending_pcm.erase(s.pending_pcm.begin(), s.pending_pcm.begin() + static_cast<std::ptrdiff_t>(offset));
  if (rc < 0) return unexpected(ffmpeg_error("encoding audio failed", rc));
  // Counted per channel, including samples still pending, and only when every encode succeeded.
  s.audio_frames_written += samples.size() / channels;
  return {};
}

}  // namespace media
