/*
 * Converts decoded audio frames into interleaved PCM of the converter's one output format through
 * a single libswresample context. The context is kept while frames keep the same sample format,
 * rate and channel layout. convert works out a frame's effective layout and compares it with
 * in_format_, in_rate_ and in_layout_. On any difference it drains the old context into out and
 * has set_up build a new one, then run converts the frame. reset drops the context and the
 * remembered input, so the next convert sets up afresh without draining.
 */
#include "media-ffmpeg/pcm_convert.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

namespace media {
namespace {

// The layout a frame's samples are in: its own when it names the channels, otherwise the
// usual one for its channel count.
void effective_layout(const AVFrame& frame, AVChannelLayout& layout) {
  // The frame's own layout is taken only when its order is specified, it passes the check and it
  // copies; otherwise the default for nb_channels is used, so an unspecified 2-channel frame gets
  // the default stereo layout.
  if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&frame.ch_layout) == 0 ||
      av_channel_layout_copy(&layout, &frame.ch_layout) < 0) {
    // Clears whatever a partial copy left before the default is written.
    av_channel_layout_uninit(&layout);
    av_channel_layout_default(&layout, frame.ch_layout.nb_channels);
  }
}

}  // namespace

std::string unconvertible_reason(const AVFrame& frame) {
  const int channels = frame.ch_layout.nb_channels;
  if (channels <= 0) return "it has no channels";
  if (frame.sample_rate <= 0) return "it has no sample rate";
  const auto format = AVSampleFormat(frame.format);
  if (frame.format < 0 || frame.format >= AV_SAMPLE_FMT_NB || av_get_bytes_per_sample(format) <= 0) {
    return "its sample format is unknown";
  }
  if (frame.nb_samples < 0) return "it has a negative sample count";
  // Planar formats hold one plane per channel; packed ones interleave every channel in plane 0.
  const int planes = av_sample_fmt_is_planar(format) ? channels : 1;
  if (!frame.extended_data) return "its planes are missing";
  for (int p = 0; p < planes; ++p) {
    if (!frame.extended_data[p]) return "its planes are missing";
  }
  int plane_bytes = 0;
  // With align 1 plane_bytes is one plane's exact size: packed S16 stereo of 1024 samples needs
  // 4096 bytes, so a shorter linesize[0] cannot hold nb_samples.
  if (av_samples_get_buffer_size(&plane_bytes, channels, frame.nb_samples, format, 1) < 0 ||
      frame.linesize[0] < plane_bytes) {
    return "its planes are shorter than its sample count";
  }
  return {};
}

PcmConverter::~PcmConverter() { av_channel_layout_uninit(&in_layout_); }

void PcmConverter::reset() {
  swr_.reset();
  av_channel_layout_uninit(&in_layout_);
  in_format_ = AV_SAMPLE_FMT_NONE;
  in_rate_ = 0;
}

MfStatus PcmConverter::convert(const AVFrame& frame, std::vector<uint8_t>& out) {
  AVChannelLayout layout{};
  effective_layout(frame, layout);
  // A null swr_ forces set_up, so the first frame after construction or reset always builds a
  // context.
  const bool same_input = swr_ && frame.format == in_format_ && frame.sample_rate == in_rate_ &&
                          av_channel_layout_compare(&layout, &in_layout_) == 0;
  MfStatus ready;
  if (!same_input) {
    // The old context's held samples go into out ahead of the new frame's; a failed drain skips
    // both set_up and the frame.
    ready = drain(out);
    if (ready) ready = set_up(frame, layout);
  }
  // Freed on every path; set_up keeps its own copy in in_layout_.
  av_channel_layout_uninit(&layout);
  if (!ready) return ready;
  return run(frame.extended_data, frame.nb_samples, out);
}

MfStatus PcmConverter::drain(std::vector<uint8_t>& out) {
  if (!swr_) return {};
  for (;;) {
    const size_t held = out.size();
    // Null input with a count of 0 flushes; the loop stops on the first pass that appends nothing.
    MfStatus flushed = run(nullptr, 0, out);
    if (!flushed) return flushed;
    if (out.size() == held) break;
  }
  reset();
  return {};
}

MfStatus PcmConverter::set_up(const AVFrame& frame, const AVChannelLayout& layout) {
  // Starting from reset means a failure below leaves no context, so the next convert retries
  // set_up.
  reset();
  int r = av_channel_layout_copy(&in_layout_, &layout);
  AVChannelLayout out_layout{};
  av_channel_layout_default(&out_layout, int(format_.channels));
  SwrContext* raw = nullptr;
  if (r >= 0) {
    r = swr_alloc_set_opts2(&raw, &out_layout,
                            format_.sample_type == SampleType::Int16 ? AV_SAMPLE_FMT_S16 : AV_SAMPLE_FMT_FLT,
                            int(format_.sample_rate), &in_layout_, AVSampleFormat(frame.format), frame.sample_rate,
                            0, nullptr);
  }
  av_channel_layout_uninit(&out_layout);
  swr_.reset(raw);
  if (r >= 0) r = swr_init(swr_.get());
  if (r < 0) {
    reset();
    return fail(ffmpeg_error("configuring the PCM output type failed", r));
  }
  in_format_ = AVSampleFormat(frame.format);
  in_rate_ = frame.sample_rate;
  return {};
}

MfStatus PcmConverter::run(const uint8_t* const* planes, int count, std::vector<uint8_t>& out) {
  // An upper bound on what count more samples plus the buffered ones can give; zero or less means
  // nothing to write.
  const int capacity = swr_get_out_samples(swr_.get(), count);
  if (capacity <= 0) return {};
  const size_t bpf = format_.bytes_per_frame();
  const size_t at = out.size();
  out.resize(at + size_t(capacity) * bpf);
  uint8_t* dst = out.data() + at;
  const int produced = swr_convert(swr_.get(), &dst, capacity, const_cast<const uint8_t**>(planes), count);
  if (produced < 0) {
    out.resize(at);
    return fail(ffmpeg_error("converting the decoded audio failed", produced));
  }
  // Shrinks the bound-sized space to the frames swr_convert actually produced.
  out.resize(at + size_t(produced) * bpf);
  return {};
}

}  // namespace media
