/*
 * Creates the MP4 output with its H.264 or HEVC encoder, encodes each picture into it and finishes
 * the file. create_mp4_writer checks the settings first, then builds the muxer, the shared packet,
 * the video stream and any AAC stream in a heap-held Mp4WriterState, and only then opens the file
 * and writes the header. Both frame writers fill the single reusable picture and hand it to
 * encode_and_write, which moves every packet the encoder returns into the muxer. finalize drains
 * audio, then video, then writes the trailer; the state's destructor frees whatever was made,
 * whether or not creation got that far.
 */
#include "media-ffmpeg/mp4_writer.h"

#include "base/log.h"
#include "media-ffmpeg/mp4_writer_state.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <fmt/format.h>

#include <cstring>

namespace media {

using engine::unexpected;

Mp4WriterState::~Mp4WriterState() {
  // The I/O context is closed before the format context that points to it is freed.
  if (format && format->pb) avio_closep(&format->pb);
  avformat_free_context(format);
  avcodec_free_context(&video);
  avcodec_free_context(&audio);
  sws_freeContext(converter);
  av_frame_free(&picture);
  av_frame_free(&audio_frame);
  av_packet_free(&packet);
}

// Compares numeric codes only, so a code the writer cannot encode gets an empty name, which
// create_mp4_writer uses as its refusal test.
std::string_view video_codec_name(std::uint32_t codec) {
  if (codec == kCodecH264) return "H.264";
  if (codec == kCodecHevc) return "HEVC";
  return {};
}

// Returns 0 once the encoder asks for more input (EAGAIN) or, after a null frame has drained it,
// reports the end (EOF); any other negative code is passed back. Packet times are rescaled from
// the encoder's time base to the stream's, which the muxer may have changed in the header.
int encode_and_write(Mp4WriterState& s, AVCodecContext* encoder, AVStream* stream, const AVFrame* frame) {
  int rc = avcodec_send_frame(encoder, frame);
  if (rc < 0) return rc;
  while (true) {
    rc = avcodec_receive_packet(encoder, s.packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
    if (rc < 0) return rc;
    av_packet_rescale_ts(s.packet, encoder->time_base, stream->time_base);
    s.packet->stream_index = stream->index;
    // Loops until the encoder has nothing more, since one frame can yield several packets, and
    // draining with null yields all the delayed ones.
    rc = av_interleaved_write_frame(s.format, s.packet);  // takes the packet's data, leaves it blank
    if (rc < 0) return rc;
  }
}

namespace {

// The encoder's speed preset: the export encodes on the user's machine while they wait, so
// speed is worth more than the last few percent of compression at the chosen bit rate.
const char* preset_of(EncodeSpeed speed) { return speed == EncodeSpeed::Fastest ? "ultrafast" : "veryfast"; }

// Configures the encoder for 8-bit 4:2:0 BT.709 limited range and allocates the picture buffer
// that every frame is written into; both the stream and the codec context stay owned by the state.
engine::Expected<void, MfError> add_video_stream(Mp4WriterState& s, const VideoEncodeSettings& v) {
  const bool hevc = v.codec == kCodecHevc;
  const char* encoder_name = hevc ? "libx265" : "libx264";
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder_name);
  if (!codec) {
    return unexpected(engine::mf_error(
        fmt::format("the encoder rejected the output format: this FFmpeg has no {} encoder", encoder_name)));
  }
  s.video = avcodec_alloc_context3(codec);
  s.video_stream = avformat_new_stream(s.format, nullptr);
  if (!s.video || !s.video_stream) return unexpected(ffmpeg_error("the encoder rejected the output format", AVERROR(ENOMEM)));
  AVCodecContext* c = s.video;
  c->width = static_cast<int>(v.width);
  c->height = static_cast<int>(v.height);
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  // The time base is the inverse frame rate, so a picture's index is its pts: 30000/1001 fps gives
  // 1001/30000, and frame 3 starts at 3003/30000 s.
  c->time_base = AVRational{static_cast<int>(v.frame_rate_den), static_cast<int>(v.frame_rate_num)};
  c->framerate = AVRational{static_cast<int>(v.frame_rate_num), static_cast<int>(v.frame_rate_den)};
  c->sample_aspect_ratio = AVRational{1, 1};
  c->bit_rate = v.bitrate;
  c->color_range = AVCOL_RANGE_MPEG;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  // MP4 keeps the codec's parameter sets in the stream header, so the encoder must emit them as
  // extradata rather than in each keyframe.
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(c->priv_data, "preset", preset_of(v.speed), 0);
  // The encoders' own statistics and banners are no news to the user: errors only.
  av_opt_set(c->priv_data, hevc ? "x265-params" : "x264-params", hevc ? "log-level=error" : "log=0", 0);
  // avcodec_open2 validates the size, rate and options set above; the stream parameters are copied
  // only after it succeeds, so they include its extradata.
  int rc = avcodec_open2(c, codec, nullptr);
  if (rc < 0) return unexpected(ffmpeg_error("the encoder rejected the output format", rc));
  rc = avcodec_parameters_from_context(s.video_stream->codecpar, c);
  if (rc < 0) return unexpected(ffmpeg_error("the encoder rejected the output format", rc));
  s.video_stream->time_base = c->time_base;
  s.video_stream->avg_frame_rate = c->framerate;
  s.video_stream->sample_aspect_ratio = c->sample_aspect_ratio;
  // HEVC in MP4 as "hvc1" (parameter sets in the sample description), the tag players expect.
  s.video_stream->codecpar->codec_tag = hevc ? MKTAG('h', 'v', 'c', '1') : MKTAG('a', 'v', 'c', '1');

  // Same size in and out: swscale only changes the pixel layout and colour model here, never
  // scales.
  s.converter = sws_getContext(c->width, c->height, AV_PIX_FMT_BGRA, c->width, c->height, AV_PIX_FMT_YUV420P,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
  s.picture = av_frame_alloc();
  if (!s.converter || !s.picture) return unexpected(engine::mf_error("no converter from BGRA to the encoder's input"));
  // RGB in full range to BT.709 limited-range YCbCr, matching the tags above.
  sws_setColorspaceDetails(s.converter, sws_getCoefficients(SWS_CS_DEFAULT), 1, sws_getCoefficients(SWS_CS_ITU709),
                           0, 0, 1 << 16, 1 << 16);
  s.picture->format = AV_PIX_FMT_YUV420P;
  s.picture->width = c->width;
  s.picture->height = c->height;
  // Alignment 0 lets FFmpeg choose line sizes, so picture->linesize can be wider than the width
  // and is passed to every copy.
  rc = av_frame_get_buffer(s.picture, 0);
  if (rc < 0) return unexpected(ffmpeg_error("no converter from BGRA to the encoder's input", rc));
  return {};
}

// Stamps the picture by its index and encodes it.
WriterStatus encode_picture(Mp4WriterState& s) {
  // Stamping by count keeps the video free of drift; frames_written advances only on success, so a
  // failed frame's index is given to the next one.
  s.picture->pts = static_cast<std::int64_t>(s.frames_written);
  const int rc = encode_and_write(s, s.video, s.video_stream, s.picture);
  if (rc < 0) return unexpected(ffmpeg_error(fmt::format("encoding frame {} failed", s.frames_written), rc));
  ++s.frames_written;
  return {};
}

}  // namespace

engine::Expected<Mp4Writer, MfError> create_mp4_writer(const std::string& path, const VideoEncodeSettings& video,
                                                       const std::optional<AacSettings>& audio) {
  // Even axes are needed because the chroma planes are exactly half size; write_yuv420_frame
  // relies on width / 2 being exact.
  if (video.width == 0 || video.height == 0 || video.width % 2 || video.height % 2) {
    return unexpected(engine::mf_error(fmt::format(
        "export: {}x{} is not a valid encode size (both axes must be even and non-zero)", video.width, video.height)));
  }
  if (video_codec_name(video.codec).empty()) {
    return unexpected(
        engine::mf_error(fmt::format("export: no Media Foundation encoder subtype for codec {:#010x}", video.codec)));
  }
  // Audio settings are checked before anything is created, so a refusal leaves no file.
  if (audio) {
    if (auto refused = check_aac_settings(*audio)) return unexpected(std::move(*refused));
  }

  // Held by unique_ptr from here on, so every early return below frees what has been built so far.
  auto state = std::make_unique<Mp4WriterState>();
  Mp4WriterState& s = *state;
  int rc = avformat_alloc_output_context2(&s.format, nullptr, "mp4", nullptr);
  if (rc < 0 || !s.format) return unexpected(ffmpeg_error(fmt::format("could not create the output file {}", path), rc));
  s.packet = av_packet_alloc();
  if (!s.packet) return unexpected(ffmpeg_error("the encoder rejected the output format", AVERROR(ENOMEM)));
  s.video_settings = video;
  // Four bytes per BGRA pixel: 1920 px gives a 7680-byte row.
  s.row_bytes = std::uint64_t{video.width} * 4;
  if (auto added = add_video_stream(s, video); !added) return unexpected(std::move(added).error());
  if (audio) {
    if (auto added = add_aac_stream(s, *audio); !added) return unexpected(std::move(added).error());
  }
  // The "file:" prefix keeps FFmpeg from reading a path with a colon ("a:b.mp4") as the name
  // of another protocol.
  rc = avio_open(&s.format->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) return unexpected(ffmpeg_error(fmt::format("could not create the output file {}", path), rc));
  rc = avformat_write_header(s.format, nullptr);
  if (rc < 0) return unexpected(ffmpeg_error("starting the output file failed", rc));
  // The state moves into the writer only after the header is written, so a writer that exists
  // always has a started file.
  return Mp4Writer(std::move(state));
}

Mp4Writer::Mp4Writer(std::unique_ptr<Mp4WriterState> state) : state_(std::move(state)) {}
Mp4Writer::Mp4Writer(Mp4Writer&&) noexcept = default;
Mp4Writer& Mp4Writer::operator=(Mp4Writer&&) noexcept = default;

// After a move or finalize state_ is null, so only a writer still holding an open state logs.
Mp4Writer::~Mp4Writer() {
  if (state_ && !state_->finalized) {
    base::log("windows-mf", "output abandoned after {} frame(s) without Finalize; the file is unplayable by design",
              state_->frames_written);
  }
}

// Zero for a writer that has been moved from or finalized.
std::uint64_t Mp4Writer::frames_written() const { return state_ ? state_->frames_written : 0; }
std::uint64_t Mp4Writer::audio_frames_written() const { return state_ ? state_->audio_frames_written : 0; }

WriterStatus Mp4Writer::write_video_frame(std::span<const std::uint8_t> bgra, std::uint64_t stride) {
  Mp4WriterState& s = *state_;
  const VideoEncodeSettings& v = s.video_settings;
  // The stride is checked before the size calculation below depends on it.
  if (stride < s.row_bytes) {
    return unexpected(engine::mf_error(fmt::format("export: source stride {} is narrower than a {}px BGRA row ({})",
                                                   stride, v.width, s.row_bytes)));
  }
  // The last row needs only row_bytes, not a full stride: 1920x1080 with stride 7680 needs 1079 ×
  // 7680 + 7680 = 8294400 bytes.
  const std::uint64_t needed = (std::uint64_t{v.height} - 1) * stride + s.row_bytes;
  if (bgra.size() < needed) {
    return unexpected(engine::mf_error(fmt::format("export: frame buffer holds {} bytes, {} needed for {}x{}",
                                                   bgra.size(), needed, v.width, v.height)));
  }
  // sws_scale takes strides as int.
  if (stride > INT32_MAX) {
    return unexpected(engine::mf_error(fmt::format("export: source stride {} is too wide", stride)));
  }
  // The encoder may still hold the previous picture: make ours writable (a fresh buffer
  // when it is shared) before converting into it.
  int rc = av_frame_make_writable(s.picture);
  if (rc < 0) return unexpected(ffmpeg_error("preparing the frame buffer failed", rc));
  const std::uint8_t* src[1] = {bgra.data()};
  const int src_stride[1] = {static_cast<int>(stride)};
  // Converts every row in one call from the caller's buffer into the picture's planes.
  sws_scale(s.converter, src, src_stride, 0, static_cast<int>(v.height), s.picture->data, s.picture->linesize);
  return encode_picture(s);
}

WriterStatus Mp4Writer::write_yuv420_frame(const Yuv420Planes& planes) {
  Mp4WriterState& s = *state_;
  const VideoEncodeSettings& v = s.video_settings;
  // Exact halves, since creation accepts only even sizes.
  const std::uint64_t chroma_width = v.width / 2, chroma_height = v.height / 2;
  const struct {
    const char* name;
    std::span<const std::uint8_t> bytes;
    std::uint64_t stride, width, height;
  } checks[] = {{"luma", planes.y, planes.y_stride, v.width, v.height},
                {"Cb", planes.u, planes.chroma_stride, chroma_width, chroma_height},
                {"Cr", planes.v, planes.chroma_stride, chroma_width, chroma_height}};
  for (const auto& plane : checks) {
    // A stride above INT32_MAX could not be handed on as the int av_image_copy_plane takes.
    if (plane.stride < plane.width || plane.stride > INT32_MAX) {
      return unexpected(engine::mf_error(fmt::format("export: {} stride {} does not fit a {}px row", plane.name,
                                                     plane.stride, plane.width)));
    }
    // As for BGRA, the last row is counted at its width only; heights here are never zero, so
    // height - 1 cannot wrap.
    const std::uint64_t needed = (plane.height - 1) * plane.stride + plane.width;
    if (plane.bytes.size() < needed) {
      return unexpected(engine::mf_error(fmt::format("export: {} plane holds {} bytes, {} needed for {}x{}",
                                                     plane.name, plane.bytes.size(), needed, v.width, v.height)));
    }
  }
  // Every plane is checked before the picture is touched, so a rejected frame leaves the encoder's
  // input unchanged.
  int rc = av_frame_make_writable(s.picture);
  if (rc < 0) return unexpected(ffmpeg_error("preparing the frame buffer failed", rc));
  // Index i matches the picture's plane order: 0 luma, 1 Cb, 2 Cr, as listed in checks.
  for (int i = 0; i < 3; ++i) {
    av_image_copy_plane(s.picture->data[i], s.picture->linesize[i], checks[i].bytes.data(),
                        static_cast<int>(checks[i].stride), static_cast<int>(checks[i].width),
                        static_cast<int>(checks[i].height));
  }
  return encode_picture(s);
}

WriterStatus Mp4Writer::finalize() && {
  // Moving the state out first leaves the writer spent whatever happens below; the state and
  // everything it holds are freed when this function returns.
  std::unique_ptr<Mp4WriterState> state = std::move(state_);
  Mp4WriterState& s = *state;
  s.finalized = true;
  // Each step runs only if the previous one succeeded, and the first failure code is reported:
  // audio is drained, then video (a null frame), then the index is written and the file closed.
  int rc = flush_audio(s);
  if (rc >= 0) rc = encode_and_write(s, s.video, s.video_stream, nullptr);
  if (rc >= 0) rc = av_write_trailer(s.format);
  if (rc >= 0) rc = avio_closep(&s.format->pb);
  if (rc < 0) return unexpected(ffmpeg_error("finishing the output file failed", rc));
  return {};
}

}  // namespace media
