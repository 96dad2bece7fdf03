#include "media-ffmpeg/frame_convert.h"

#include <algorithm>
#include <cstring>

#include "media-ffmpeg/codec_codes.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace media {
namespace {

void copy_rows(const uint8_t* src, int src_pitch, uint8_t* dst, size_t row_bytes, uint32_t rows) {
  for (uint32_t r = 0; r < rows; ++r) {
    std::memcpy(dst + r * row_bytes, src + ptrdiff_t(r) * src_pitch, row_bytes);
  }
}

// Each sample of a plane mapped into a tightly packed plane.
template <class In, class Out, class Map>
void map_plane(const uint8_t* src, int src_pitch, Out* dst, uint32_t samples, uint32_t rows, Map map) {
  for (uint32_t r = 0; r < rows; ++r) {
    const In* s = reinterpret_cast<const In*>(src + ptrdiff_t(r) * src_pitch);
    Out* d = dst + size_t(r) * samples;
    for (uint32_t x = 0; x < samples; ++x) d[x] = map(s[x]);
  }
}

// The Cb and Cr planes of a planar picture mapped into one interleaved plane.
template <class In, class Out, class Map>
void interleave_planes(const AVFrame& f, Out* dst, uint32_t pairs, uint32_t rows, Map map) {
  for (uint32_t r = 0; r < rows; ++r) {
    const In* u = reinterpret_cast<const In*>(f.data[1] + ptrdiff_t(r) * f.linesize[1]);
    const In* v = reinterpret_cast<const In*>(f.data[2] + ptrdiff_t(r) * f.linesize[2]);
    Out* d = dst + size_t(r) * pairs * 2;
    for (uint32_t x = 0; x < pairs; ++x) {
      d[2 * x] = map(u[x]);
      d[2 * x + 1] = map(v[x]);
    }
  }
}

// Lambdas rather than functions, so that each loop is compiled with its mapping inlined.
constexpr auto same8 = [](uint8_t v) { return v; };
// 10-bit samples in the low bits become 16-bit samples with the 10 bits on top.
constexpr auto widen10 = [](uint16_t v) { return uint16_t(v << 6); };
// 10-bit samples rounded to 8 bits, for 10-bit pictures shown as 8-bit NV12.
constexpr auto narrow10 = [](uint16_t v) { return uint8_t(std::min(255, (v + 2) >> 2)); };

// The non-deprecated twin of a full-range "J" format; swscale is told the range instead.
AVPixelFormat without_j(AVPixelFormat f) {
  switch (f) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: return f;
  }
}

// Matrix for pictures that are not YUV already, matching how the frame's colour
// description will be read back (unknown counts as BT.709).
int sws_matrix(const MfColorInfo& color) {
  switch (color.matrix) {
    case 2: return SWS_CS_ITU601;
    case 3: return SWS_CS_SMPTE240M;
    case 4:
    case 5: return SWS_CS_BT2020;
    default: return SWS_CS_ITU709;
  }
}

// Released planes kept for reuse: enough for the pictures a player holds ahead of the one
// on screen.
constexpr size_t kFreePlanes = 4;

}  // namespace

void FrameConverter::set_up(const Shape& shape) {
  const uint64_t bps = shape.ten_bit ? 2 : 1;
  const uint64_t width = uint64_t(shape.width), height = uint64_t(shape.height);
  y_pool_ = FrameBytesPool::create(width * height * bps, kFreePlanes);
  cbcr_pool_ = FrameBytesPool::create((width + 1) / 2 * 2 * bps * (height - height / 2), kFreePlanes);
  sws_.reset();
  shape_ = shape;
}

MfResult<std::shared_ptr<MfCpuFrame>> FrameConverter::convert(const AVFrame& src, PixelFormat format,
                                                              const MfColorInfo& color) {
  if (src.width <= 0 || src.height <= 0) return fail("decoded frame has zero dimensions");
  const auto in = AVPixelFormat(src.format);
  const bool ten = format.kind == PixelFormatKind::P010;
  const Shape shape{src.width, src.height, src.format, ten};
  if (!(shape == shape_)) set_up(shape);

  const uint32_t width = uint32_t(src.width);
  const uint32_t height = uint32_t(src.height);
  const uint32_t bps = format.bytes_per_sample();
  const uint32_t pairs = (width + 1) / 2;
  const uint32_t chroma_rows = height - height / 2;

  auto out = std::make_shared<MfCpuFrame>();
  out->format = format;
  out->color = color;
  out->width = width;
  out->height = height;
  out->y_stride = uint64_t(width) * bps;
  out->cbcr_stride = uint64_t(pairs) * 2 * bps;
  out->y = y_pool_->take();
  out->cbcr = cbcr_pool_->take();
  if (!ten && (in == AV_PIX_FMT_YUV420P || in == AV_PIX_FMT_YUVJ420P)) {
    copy_rows(src.data[0], src.linesize[0], out->y.data(), out->y_stride, height);
    interleave_planes<uint8_t>(src, out->cbcr.data(), pairs, chroma_rows, same8);
    return out;
  }
  if ((!ten && in == AV_PIX_FMT_NV12) || (ten && in == AV_PIX_FMT_P010LE)) {
    copy_rows(src.data[0], src.linesize[0], out->y.data(), out->y_stride, height);
    copy_rows(src.data[1], src.linesize[1], out->cbcr.data(), out->cbcr_stride, chroma_rows);
    return out;
  }
  if (in == AV_PIX_FMT_YUV420P10LE && ten) {
    auto* y = reinterpret_cast<uint16_t*>(out->y.data());
    map_plane<uint16_t>(src.data[0], src.linesize[0], y, width, height, widen10);
    interleave_planes<uint16_t>(src, reinterpret_cast<uint16_t*>(out->cbcr.data()), pairs, chroma_rows, widen10);
    return out;
  }
  if (in == AV_PIX_FMT_YUV420P10LE) {
    map_plane<uint16_t>(src.data[0], src.linesize[0], out->y.data(), width, height, narrow10);
    interleave_planes<uint16_t>(src, out->cbcr.data(), pairs, chroma_rows, narrow10);
    return out;
  }

  const AVPixelFormat sws_in = without_j(in);
  const AVPixelFormat sws_out = ten ? AV_PIX_FMT_P010LE : AV_PIX_FMT_NV12;
  if (!sws_isSupportedInput(sws_in)) {
    const char* name = av_get_pix_fmt_name(in);
    return fail(std::string("unsupported decoder output format: ") + (name ? name : "unknown"));
  }
  if (!sws_) {
    sws_.reset(sws_getContext(src.width, src.height, sws_in, src.width, src.height, sws_out, SWS_BICUBIC, nullptr,
                              nullptr, nullptr));
  }
  if (!sws_) return fail("cannot set up the pixel format conversion");
  const int full = is_full_range(src.color_range, in) ? 1 : 0;
  const int* table = sws_getCoefficients(sws_matrix(color));
  sws_setColorspaceDetails(sws_.get(), table, full, table, full, 0, 1 << 16, 1 << 16);
  uint8_t* dst[4] = {out->y.data(), out->cbcr.data(), nullptr, nullptr};
  const int dst_pitch[4] = {int(out->y_stride), int(out->cbcr_stride), 0, 0};
  const int rows = sws_scale(sws_.get(), src.data, src.linesize, 0, src.height, dst, dst_pitch);
  if (rows < 0) return fail(ffmpeg_error("converting the decoded picture failed", rows));
  return out;
}

}  // namespace media
