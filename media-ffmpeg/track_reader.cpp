#include "media-ffmpeg/track_reader.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "media-ffmpeg/availability.h"
#include "media-ffmpeg/codec_codes.h"
#include "media-ffmpeg/decoder.h"
#include "media-ffmpeg/media_env.h"
#include "media-ffmpeg/stream_decode.h"

namespace media {
namespace {

constexpr AVRational kTrackTickBase{1, int(kTicksPerSecond)};
// Far beyond any real media time, small enough that converting it cannot overflow.
constexpr int64_t kTickLimit = int64_t(1) << 58;
constexpr uint32_t kFlagEndOfStream = 0x2;
constexpr uint32_t kFlagTypeChanged = 0x20;
// A seek that lands between key frames (demuxers that search by time stamp) or after its
// target is retried this many times, each time twice as far back: 1, 2, 4, ... seconds.
constexpr int kSeekRetries = 6;
// Pictures no other refers to are skipped up to this many frames before a seek's target (and
// no closer than kSkipMarginSeconds, nor, with no frame rate known, kSkipMarginUnknownRate):
// the picture shown at the target lies within a frame of it, and variable frame rates stretch
// a frame's length.
constexpr int kSkipMarginFrames = 3;
constexpr double kSkipMarginSeconds = 0.1;
constexpr double kSkipMarginUnknownRate = 1.0;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// One thread: each decoding thread sets up a codec context of its own, which in a
// sanitised build costs far more than decoding the few frames of a fuzzing input.
constexpr int kDecoderThreads = 1;
#else
constexpr int kDecoderThreads = 0;  // as many as the machine has
#endif

std::string output_text(uint32_t w, uint32_t h, uint32_t cw, uint32_t ch, PixelFormat f) {
  return fmt::format("{}x{} (coded {}x{}) {}", w, h, cw, ch, f.debug_text());
}

}  // namespace

MfResult<std::unique_ptr<MfTrackReader>> MfTrackReader::open(TrackReaderSetup setup) {
  auto reader = std::unique_ptr<MfTrackReader>(new MfTrackReader());
  MfTrackReader& r = *reader;
  r.fmt_ = std::move(setup.fmt);
  r.stream_ = int(setup.stream);
  r.want_p010_ = setup.want_p010;
  r.color_ = setup.color;
  r.debug_ = env_flag_set(kDebugSwitch);
  for (unsigned i = 0; i < r.fmt_->nb_streams; ++i) {
    r.fmt_->streams[i]->discard = int(i) == r.stream_ ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  const AVStream& st = *r.fmt_->streams[r.stream_];
  const AVCodecParameters& par = *st.codecpar;
  r.time_base_ = st.time_base;
  r.frame_rate_ = st.avg_frame_rate;
  if (r.fmt_->start_time != AV_NOPTS_VALUE) r.start_ = av_rescale_q(r.fmt_->start_time, AV_TIME_BASE_Q, r.time_base_);

  const char* refusal =
      setup.want_p010 ? "decoder cannot output P010 for this stream" : "decoder cannot output NV12 for this stream";
  const AVCodec* codec = avcodec_find_decoder(par.codec_id);
  if (!codec) return fail(ensure_decoder_available(ffmpeg_error(refusal, AVERROR_DECODER_NOT_FOUND), setup.codec));
  r.dec_.reset(avcodec_alloc_context3(codec));
  if (!r.dec_) return fail(ensure_decoder_available(ffmpeg_error(refusal, AVERROR(ENOMEM)), setup.codec));
  int status = avcodec_parameters_to_context(r.dec_.get(), &par);
  if (status >= 0) {
    r.dec_->thread_count = kDecoderThreads;
    r.dec_->pkt_timebase = st.time_base;
    status = avcodec_open2(r.dec_.get(), codec, nullptr);
  }
  if (status < 0) return fail(ensure_decoder_available(ffmpeg_error(refusal, status), setup.codec));

  if (env_flag_set(kNoHevcSwitch) && setup.codec && is_hevc_fourcc(*setup.codec)) {
    return fail(ensure_decoder_available(engine::mf_error("ORVAN_MF_NO_HEVC: pretending the decoder refused this type"),
                                         setup.codec));
  }

  if (par.width <= 0 || par.height <= 0) {
    return fail(fmt::format("video track {} states no picture size", setup.stream));
  }
  r.width_ = uint32_t(par.width);
  r.height_ = uint32_t(par.height);
  r.coded_width_ = uint32_t(std::max(r.dec_->coded_width, par.width));
  r.coded_height_ = uint32_t(std::max(r.dec_->coded_height, par.height));
  r.format_ = setup.want_p010 ? PixelFormat::P010
                              : is_full_range(par.color_range, par.format) ? PixelFormat::Nv12FullRange
                                                                           : PixelFormat::Nv12;
  const TrackDuration duration = presentation_duration(*r.fmt_);
  if (duration.timescale == kTicksPerSecond) r.duration_seconds_ = double(duration.ticks) / kTicksPerSecond;
  double margin = kSkipMarginUnknownRate;
  if (r.frame_rate_.num > 0 && r.frame_rate_.den > 0) {
    margin = std::max(kSkipMarginSeconds, kSkipMarginFrames / av_q2d(r.frame_rate_));
  }
  const double unit = av_q2d(r.time_base_);
  r.skip_margin_ = unit > 0 ? std::clamp<int64_t>(int64_t(std::ceil(margin / unit)), 1, kTickLimit) : kTickLimit;
  r.packet_.reset(av_packet_alloc());
  if (!r.packet_) return fail("out of memory opening the track reader");
  return reader;
}

PixelFormat MfTrackReader::format_for(const AVFrame& frame) const {
  if (want_p010_) return PixelFormat::P010;
  return is_full_range(frame.color_range, frame.format) ? PixelFormat::Nv12FullRange : PixelFormat::Nv12;
}

int64_t MfTrackReader::presentation_ticks(const AVFrame& frame) const {
  int64_t ts = frame.best_effort_timestamp;
  if (ts == AV_NOPTS_VALUE) ts = frame.pts;
  if (ts == AV_NOPTS_VALUE) return 0;
  return av_rescale_q(ts - start_, time_base_, kTrackTickBase);
}

MfResult<FramePtr> MfTrackReader::decode_next() {
  // The first packet after a seek must start a key frame; otherwise the demuxer landed
  // between key frames and the seek is retried from further back.
  return decode_next_frame(*fmt_, *dec_, *packet_, stream_, "ReadSample failed",
                           [this](const AVPacket& packet) -> MfResult<bool> {
                             choose_skipping(packet);
                             if (!await_key_frame_) return true;
                             if (!(packet.flags & AV_PKT_FLAG_KEY) && can_back_off()) {
                               MfStatus moved = back_off();
                               if (!moved) return fail(std::move(moved).error());
                               return false;
                             }
                             await_key_frame_ = false;
                             return true;
                           });
}

MfResult<std::optional<DecodedFrame>> MfTrackReader::next_frame() {
  if (end_) return std::optional<DecodedFrame>();
  for (;;) {
    FramePtr frame = std::move(queued_);
    if (!frame) {
      auto decoded = decode_next();
      if (!decoded) return fail(std::move(decoded).error());
      frame = std::move(*decoded);
    }
    if (!frame) {
      if (target_ && !held_ && can_back_off()) {  // the seek landed after the last key frame
        MfStatus moved = back_off();
        if (!moved) return fail(std::move(moved).error());
        continue;
      }
      target_.reset();
      if (held_) return deliver(std::move(held_));  // the target lies in the last picture
      end_ = true;
      if (debug_) base::log("mf", "ReadSample flags=0x{:08x} ts={:.4f}s sample=false", kFlagEndOfStream, 0.0);
      return std::optional<DecodedFrame>();
    }
    if (!target_) return deliver(std::move(frame));

    const int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    if (ts == AV_NOPTS_VALUE || ts <= *target_) {
      held_ = std::move(frame);
      continue;
    }
    if (held_) {
      target_.reset();
      queued_ = std::move(frame);
      return deliver(std::move(held_));
    }
    // The first picture after the seek is already past the target: the demuxer landed
    // late. Go further back while that can still help.
    if (can_back_off()) {
      MfStatus moved = back_off();
      if (!moved) return fail(std::move(moved).error());
      continue;
    }
    target_.reset();
    return deliver(std::move(frame));
  }
}

MfResult<std::optional<DecodedFrame>> MfTrackReader::deliver(FramePtr frame) {
  const PixelFormat format = format_for(*frame);
  const uint32_t width = uint32_t(std::max(frame->width, 0));
  const uint32_t height = uint32_t(std::max(frame->height, 0));
  const uint32_t coded_width = uint32_t(std::max(dec_->coded_width, frame->width));
  const uint32_t coded_height = uint32_t(std::max(dec_->coded_height, frame->height));
  uint32_t flags = 0;
  if (format != format_ || width != width_ || height != height_ || coded_width != coded_width_ ||
      coded_height != coded_height_) {
    flags |= kFlagTypeChanged;
    if (format != format_ || width != width_ || height != height_ || debug_) {
      base::log("windows-mf", "output type changed: {} -> {}",
                output_text(width_, height_, coded_width_, coded_height_, format_),
                output_text(width, height, coded_width, coded_height, format));
    }
    format_ = format;
    width_ = width;
    height_ = height;
    coded_width_ = coded_width;
    coded_height_ = coded_height;
  }
  const int64_t pts = presentation_ticks(*frame);
  if (debug_) {
    base::log("mf", "ReadSample flags=0x{:08x} ts={:.4f}s sample=true", flags, double(pts) / kTicksPerSecond);
  }
  if (width == 0 || height == 0) return fail("decoded frame has zero dimensions");

  auto storage = converter_.convert(*frame, format_, color_);
  if (!storage) return fail(std::move(storage).error());

  DecodedFrame out;
  out.pts = MediaTime{pts, kTicksPerSecond};
  if (frame->pkt_duration > 0) {
    out.duration = MediaTime{av_rescale_q(frame->pkt_duration, time_base_, kTrackTickBase), kTicksPerSecond};
  } else if (frame_rate_.num > 0 && frame_rate_.den > 0) {
    out.duration = MediaTime{av_rescale_q(1, av_inv_q(frame_rate_), kTrackTickBase), kTicksPerSecond};
  }
  out.format = format_;
  out.width = width;
  out.height = height;
  out.storage = std::move(*storage);
  return std::optional<DecodedFrame>(std::move(out));
}

void MfTrackReader::choose_skipping(const AVPacket& packet) {
  const bool far = target_ && packet.pts != AV_NOPTS_VALUE && packet.pts < *target_ - skip_margin_;
  dec_->skip_frame = far ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

bool MfTrackReader::can_back_off() const {
  return target_ && seek_retries_ < kSeekRetries && seek_position_ > start_;
}

MfStatus MfTrackReader::back_off() {
  const int64_t back = av_rescale_q(int64_t(1) << seek_retries_, AVRational{1, 1}, time_base_);
  ++seek_retries_;
  return reposition(std::max(start_, *target_ - back));
}

MfStatus MfTrackReader::reposition(int64_t position) {
  int r = av_seek_frame(fmt_.get(), stream_, position, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = avformat_seek_file(fmt_.get(), stream_, INT64_MIN, position, INT64_MAX, 0);
  if (r < 0) return fail(ffmpeg_error("SetCurrentPosition failed", r));
  avcodec_flush_buffers(dec_.get());
  seek_position_ = position;
  await_key_frame_ = true;
  held_.reset();
  queued_.reset();
  return {};
}

MfStatus MfTrackReader::seek(int64_t value, int32_t timescale) {
  const double seconds = double(value) / double(timescale);
  if (duration_seconds_ && seconds > *duration_seconds_) {
    end_ = true;
    return {};
  }
  const int64_t ticks = std::clamp(seconds_to_ticks(seconds), -kTickLimit, kTickLimit);
  // Rounded down, so that a target just before a frame's start stays in the frame before.
  target_ = av_rescale_q_rnd(ticks, kTrackTickBase, time_base_, AV_ROUND_DOWN) + start_;
  seek_retries_ = 0;
  MfStatus moved = reposition(std::max(*target_, start_));
  if (!moved) {
    target_.reset();
    return moved;
  }
  end_ = false;
  return {};
}

}  // namespace media
