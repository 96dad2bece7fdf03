#pragma once
// What an open MP4 writer holds. Internal to the writer's files.

#include "media-ffmpeg/encoder_log.h"
#include "media-ffmpeg/ffmpeg_error.h"
#include "media-ffmpeg/mp4_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <string>
#include <string_view>
#include <vector>

namespace media {

struct Mp4WriterState {
  // First, so that it outlives the encoders: they sum up their work when they are freed.
  EncoderLogAtErrorLevel quiet_log;
  AVFormatContext* format = nullptr;
  AVPacket* packet = nullptr;

  AVCodecContext* video = nullptr;
  AVStream* video_stream = nullptr;
  SwsContext* converter = nullptr;
  AVFrame* picture = nullptr;
  VideoEncodeSettings video_settings;
  std::uint64_t row_bytes = 0;

  AVCodecContext* audio = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* audio_frame = nullptr;
  AacSettings audio_settings;
  std::vector<std::int16_t> pending_pcm;  // interleaved samples not yet a whole encoder frame
  std::int64_t audio_pts = 0;             // in samples per channel

  std::uint64_t frames_written = 0;
  std::uint64_t audio_frames_written = 0;
  bool finalized = false;

  Mp4WriterState() = default;
  Mp4WriterState(const Mp4WriterState&) = delete;
  Mp4WriterState& operator=(const Mp4WriterState&) = delete;
  ~Mp4WriterState();
};

// Hands a frame (or, with null, the end of the stream) to an encoder and writes every packet
// it gives back into the file.
int encode_and_write(Mp4WriterState& s, AVCodecContext* encoder, AVStream* stream, const AVFrame* frame);

// Sets up the AAC stream with FFmpeg's native encoder; the settings have passed
// check_aac_settings.
engine::Expected<void, MfError> add_aac_stream(Mp4WriterState& s, const AacSettings& settings);
// Checks the AAC settings alone; none when they can be encoded.
std::optional<MfError> check_aac_settings(const AacSettings& settings);
// Encodes the samples still pending at the end (a last, shorter frame) and drains the encoder.
int flush_audio(Mp4WriterState& s);

}  // namespace media
