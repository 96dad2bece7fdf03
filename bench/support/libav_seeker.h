#pragma once
// The fair peer of our seeks: one libav reader opened once and kept, as a player written
// straight on libavformat and libavcodec would, in the benchmark's own process. For each target
// it seeks to the key frame at or before it, flushes the decoder and decodes to the picture
// shown at the target, with the decoder's threads chosen as ours are (all cores).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cmath>
#include <stdexcept>
#include <string>

namespace bench_support {

class LibavSeeker {
 public:
  explicit LibavSeeker(const std::string& path) {
    if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) throw std::runtime_error("cannot open " + path);
    if (avformat_find_stream_info(format_, nullptr) < 0) throw std::runtime_error("no stream info in " + path);
    stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream_ < 0) throw std::runtime_error("no video in " + path);
    const AVStream* st = format_->streams[stream_];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    decoder_ = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder_, st->codecpar);
    decoder_->thread_count = 0;
    decoder_->pkt_timebase = st->time_base;
    if (avcodec_open2(decoder_, codec, nullptr) < 0) throw std::runtime_error("cannot decode " + path);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    held_ = av_frame_alloc();
    time_base_ = st->time_base;
    start_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
  }
  ~LibavSeeker() {
    av_frame_free(&held_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&decoder_);
    avformat_close_input(&format_);
  }
  LibavSeeker(const LibavSeeker&) = delete;
  LibavSeeker& operator=(const LibavSeeker&) = delete;

  // The presentation time (seconds from the file's start) of the picture shown at `seconds`,
  // decoded; NaN when none could be.
  double frame_at(double seconds) {
    const std::int64_t target = start_ + std::int64_t(std::floor(seconds * time_base_.den / time_base_.num));
    if (avformat_seek_file(format_, stream_, INT64_MIN, target, target, 0) < 0) return NAN;
    avcodec_flush_buffers(decoder_);
    av_frame_unref(held_);
    bool holding = false;
    bool draining = false;
    while (true) {
      const int received = avcodec_receive_frame(decoder_, frame_);
      if (received == 0) {
        const std::int64_t pts = frame_->best_effort_timestamp;
        if (pts <= target || !holding) {
          const bool past = pts > target;
          av_frame_unref(held_);
          av_frame_move_ref(held_, frame_);
          holding = true;
          if (!past) continue;
        }
        av_frame_unref(frame_);
        return double(held_->best_effort_timestamp - start_) * av_q2d(time_base_);
      }
      if (received == AVERROR_EOF || (received != AVERROR(EAGAIN))) break;
      if (draining) break;
      if (av_read_frame(format_, packet_) < 0) {
        avcodec_send_packet(decoder_, nullptr);
        draining = true;
        continue;
      }
      if (packet_->stream_index == stream_) avcodec_send_packet(decoder_, packet_);
      av_packet_unref(packet_);
    }
    return holding ? double(held_->best_effort_timestamp - start_) * av_q2d(time_base_) : NAN;
  }

 private:
  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVFrame* held_ = nullptr;
  AVRational time_base_{1, 1};
  std::int64_t start_ = 0;
  int stream_ = -1;
};

}  // namespace bench_support
