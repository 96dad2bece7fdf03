/*
 * Decodes a file's first audio stream with libavformat and libavcodec, converts frames through a
 * PcmConverter into the caller's PCM format, and makes the first chunk after each positioning
 * start exactly at the target. seek backs off by a preroll, seeks the demuxer and clears decoder,
 * converter and alignment state. next_chunk then records the first decoded frame's time as
 * base_ticks_, counts emitted frames, and calls align to trim or pad the first chunk until it
 * reaches the target. At end of input the converter is drained once, then end is reported. Times
 * are kept in ticks and rescaled to the stream's time base.
 */
#include "media-ffmpeg/audio_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "base/log.h"
#include "media-ffmpeg/decoder.h"
#include "media-ffmpeg/mf_cpu_frame.h"
#include "media-ffmpeg/stream_decode.h"

namespace media {
namespace {

// Lets av_rescale_q convert between ticks and the stream's time base.
constexpr AVRational kTickBase{1, int(kTicksPerSecond)};
// Decoding starts this far before a seek target, so that codecs with overlapping frames
// or a bit reservoir have warmed up when the target is reached; the extra samples are
// trimmed away.
constexpr int64_t kPrerollTicks = kTicksPerSecond / 5;

const char* type_text(SampleType t) { return t == SampleType::Int16 ? "16-bit integer" : "32-bit float"; }

}  // namespace

int64_t alignment_offset(int64_t target, int64_t chunk_start, uint32_t sample_rate) {
  // The 128-bit product cannot overflow. Adding half a second before dividing rounds to the
  // nearest frame: 1 ms (10 000 ticks) at 48 kHz gives (480 000 000 + 5 000 000) / 10 000 000 =
  // 48.
  const __int128 a = (__int128(target) - chunk_start) * sample_rate + kTicksPerSecond / 2;
  __int128 q = a / kTicksPerSecond;
  // Division truncates toward zero, so a negative remainder needs one step down: an exact −2
  // frames gives a = −15 000 000, which truncates to −1 but floors to −2.
  if (a % kTicksPerSecond != 0 && a < 0) --q;  // toward minus infinity
  return int64_t(q);
}

MfResult<std::unique_ptr<MfAudioReader>> open_audio_reader(const std::string& path, PcmFormat format, double start) {
  // A zero rate or channel count is refused before the file is touched.
  if (format.sample_rate == 0 || format.channels == 0) {
    return fail(
        fmt::format("audio decode: {} Hz / {} channel(s) is not a usable PCM format", format.sample_rate, format.channels));
  }
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return fail("cannot resolve path: " + ec.message());

  auto reader = std::unique_ptr<MfAudioReader>(new MfAudioReader(format));
  MfAudioReader& r = *reader;
  r.path_ = absolute.string();
  auto opened = open_input(r.path_, fmt::format("cannot open {} for audio", r.path_));
  if (!opened) return fail(std::move(opened).error());
  r.fmt_ = std::move(*opened);

  int stream = -1;
  // Keeps the first audio stream and marks every stream discarded so the demuxer drops their
  // packets; only the chosen stream is re-enabled below.
  for (unsigned i = 0; i < r.fmt_->nb_streams; ++i) {
    if (stream < 0 && r.fmt_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) stream = int(i);
    r.fmt_->streams[i]->discard = AVDISCARD_ALL;
  }
  // A file without audio is not an error: success with a null reader.
  if (stream < 0) return std::unique_ptr<MfAudioReader>();
  r.stream_ = stream;
  AVStream& st = *r.fmt_->streams[stream];
  st.discard = AVDISCARD_DEFAULT;
  r.time_base_ = st.time_base;
  // The container start, in the stream's time base, is added to seek positions and subtracted from
  // frame timestamps so that times count from the file's start.
  if (r.fmt_->start_time != AV_NOPTS_VALUE) r.start_ = av_rescale_q(r.fmt_->start_time, AV_TIME_BASE_Q, r.time_base_);

  // All decoder-setup failures share this message, each keeping its own FFmpeg status.
  const std::string refusal = fmt::format("no decoder chain in {} can produce {} Hz / {} channel {} PCM", r.path_,
                                          format.sample_rate, format.channels, type_text(format.sample_type));
  const AVCodec* codec = avcodec_find_decoder(st.codecpar->codec_id);
  if (!codec) return fail(ffmpeg_error(refusal, AVERROR_DECODER_NOT_FOUND));
  r.dec_.reset(avcodec_alloc_context3(codec));
  if (!r.dec_) return fail(ffmpeg_error(refusal, AVERROR(ENOMEM)));
  int status = avcodec_parameters_to_context(r.dec_.get(), st.codecpar);
  if (status >= 0) {
    r.dec_->pkt_timebase = st.time_base;
    status = avcodec_open2(r.dec_.get(), codec, nullptr);
  }
  if (status < 0) return fail(ffmpeg_error(refusal, status));
  r.packet_.reset(av_packet_alloc());
  if (!r.packet_) return fail("out of memory opening the audio reader");

  // Even a start of 0 sets target_, so the first chunk is always aligned.
  MfStatus positioned = r.seek(start);
  if (!positioned) return fail(std::move(positioned).error());
  return reader;
}

MfStatus MfAudioReader::seek(double seconds) {
  const int64_t ticks = seconds_to_ticks(std::max(seconds, 0.0));
  // Clamped at zero: with the 2 000 000-tick preroll, a target of 1 000 000 gives 0, while 10 000
  // 000 gives 8 000 000.
  const int64_t from = std::max<int64_t>(ticks, kPrerollTicks) - kPrerollTicks;
  // The 2^58 cap bounds the value before rescaling so that very large times stay within 64 bits.
  const int64_t position = av_rescale_q(std::min(from, int64_t(1) << 58), kTickBase, time_base_) + start_;
  // A backward seek lands on a keyframe at or before the position; if that fails,
  // avformat_seek_file accepts any timestamp near it.
  int r = av_seek_frame(fmt_.get(), stream_, position, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = avformat_seek_file(fmt_.get(), stream_, INT64_MIN, position, INT64_MAX, 0);
  if (r < 0) return fail(ffmpeg_error("SetCurrentPosition(audio) failed", r));
  // Without these resets, samples buffered from before the seek would come out ahead of the new
  // position.
  avcodec_flush_buffers(dec_.get());
  converter_.reset();
  // The target is the unadjusted time, so align trims away the preroll samples decoded before it.
  target_ = ticks;
  base_ticks_.reset();
  emitted_ = 0;
  flushed_ = false;
  end_ = false;
  return {};
}

MfResult<bool> MfAudioReader::convert(const AVFrame* frame, std::vector<uint8_t>& out) {
  if (!frame) {
    MfStatus drained = converter_.drain(out);
    if (!drained) return fail(std::move(drained).error());
    return true;
  }
  if (frame->nb_samples == 0) return false;
  const std::string reason = unconvertible_reason(*frame);
  if (!reason.empty()) {
    base::log("mf", "skipping an audio frame of {} that cannot be converted: {}", path_, reason);
    return false;
  }
  MfStatus converted = converter_.convert(*frame, out);
  if (!converted) return fail(std::move(converted).error());
  return true;
}

bool MfAudioReader::align(std::vector<uint8_t>& chunk, int64_t produced_frames) {
  const size_t bpf = format().bytes_per_frame();
  // The chunk starts produced_frames after the first sample decoded since the seek.
  const int64_t offset = alignment_offset(*target_, *base_ticks_, format().sample_rate) - produced_frames;
  if (offset >= 1) {
    // When the whole chunk lies before the target, next_chunk drops it while target_ stays
    // pending; emitted_ still counts those frames, so the next offset shrinks accordingly.
    if (uint64_t(offset) * bpf >= chunk.size()) return false;
    chunk.erase(chunk.begin(), chunk.begin() + ptrdiff_t(offset * bpf));
  } else if (offset < 0) {
    // Decoding that began after the target gets silence in front, e.g. 5 frames late gives 5
    // zeroed frames.
    chunk.insert(chunk.begin(), size_t(-offset) * bpf, uint8_t(0));
  }
  // Alignment happens once per seek.
  target_.reset();
  return true;
}

MfResult<std::optional<std::vector<uint8_t>>> MfAudioReader::next_chunk() {
  using Chunk = std::optional<std::vector<uint8_t>>;
  for (;;) {
    if (end_) return Chunk();
    // flushed_ is set on the pass that drained the converter, so the call after it ends the
    // stream.
    if (flushed_) {
      end_ = true;
      return Chunk();
    }
    auto decoded = decode_next_frame(*fmt_, *dec_, *packet_, stream_, "ReadSample(audio) failed");
    if (!decoded) return fail(std::move(decoded).error());
    FramePtr frame = std::move(*decoded);
    // At the end the converter gives up the samples it still holds.
    if (!frame) flushed_ = true;
    std::vector<uint8_t> chunk;
    auto converted = convert(frame.get(), chunk);
    if (!converted) return fail(std::move(converted).error());
    // Empty or unconvertible frames are skipped and the loop reads on.
    if (!*converted) continue;
    if (frame && !base_ticks_) {
      const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
      // Prefers the best-effort timestamp, then pts; with neither, the pending target stands in,
      // which makes the offset zero.
      base_ticks_ = ts == AV_NOPTS_VALUE ? target_.value_or(0) : av_rescale_q(ts - start_, time_base_, kTickBase);
    }
    const int64_t produced_before = emitted_;
    // Counted before alignment, so emitted_ measures frames from base_ticks_ even for chunks that
    // are later dropped.
    emitted_ += int64_t(chunk.size() / format().bytes_per_frame());
    if (target_ && base_ticks_ && !chunk.empty() && !align(chunk, produced_before)) continue;
    // The converter may hold every sample of a frame and give nothing back; such empty chunks loop
    // on.
    if (!chunk.empty()) return Chunk(std::move(chunk));
  }
}

}  // namespace media
