/*
 * Gets the next decoded frame of one stream by asking the decoder first and reading a packet only
 * when it wants more input. At the end of the file a null packet puts the decoder into draining,
 * and its own end then gives a null frame.
 */
#include "media-ffmpeg/stream_decode.h"

namespace media {

MfResult<FramePtr> decode_next_frame(AVFormatContext& fmt, AVCodecContext& dec, AVPacket& packet, int stream,
                                     std::string_view failure_context, const PacketCheck& check) {
  FramePtr frame(av_frame_alloc());
  if (!frame) return fail("out of memory decoding a frame");
  for (;;) {
    int r = avcodec_receive_frame(&dec, frame.get());
    if (r == 0) return frame;
    if (r == AVERROR_EOF) return FramePtr();
    if (r != AVERROR(EAGAIN)) return fail(ffmpeg_error(failure_context, r));
    r = av_read_frame(&fmt, &packet);
    if (r == AVERROR_EOF) {
      avcodec_send_packet(&dec, nullptr);
      continue;
    }
    if (r < 0) return fail(ffmpeg_error(failure_context, r));
    if (packet.stream_index != stream) {
      av_packet_unref(&packet);
      continue;
    }
    if (check) {
      auto decode = check(packet);
      // A failed check ends the read with its error; false drops the packet. Either way the packet
      // is released first.
      if (!decode || !*decode) {
        av_packet_unref(&packet);
        if (!decode) return fail(std::move(decode).error());
        continue;
      }
    }
    r = avcodec_send_packet(&dec, &packet);
    av_packet_unref(&packet);
    // Invalid data is skipped so one bad packet does not end the stream.
    if (r < 0 && r != AVERROR_INVALIDDATA) return fail(ffmpeg_error(failure_context, r));
  }
}

}  // namespace media
