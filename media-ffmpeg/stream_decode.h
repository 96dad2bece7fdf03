#pragma once
// Reads the packets of one stream and decodes them into the next frame.

#include <functional>
#include <string_view>

#include "media-ffmpeg/ffmpeg_ptr.h"
#include "media-ffmpeg/ffmpeg_error.h"

namespace media {

// Sees each packet of the stream before it is decoded: true decodes it, false drops it.
using PacketCheck = std::function<MfResult<bool>(const AVPacket&)>;

// The next decoded frame of the stream, or null once the decoder is drained at the end of
// the file. Packets of other streams are skipped, and so are damaged packets (the decoder
// conceals what they held); other failures carry the context.
MfResult<FramePtr> decode_next_frame(AVFormatContext& fmt, AVCodecContext& dec, AVPacket& packet, int stream,
                                     std::string_view failure_context, const PacketCheck& check = {});

}  // namespace media
