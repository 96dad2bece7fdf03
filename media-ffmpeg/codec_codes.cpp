/*
 * Translates FFmpeg's description of a stream into the platform media layer's numeric codes. A
 * codec table is searched in both directions: by codec id in subtype_code and by code in
 * codec_of_subtype. Three switch functions map FFmpeg's primaries, transfer and matrix
 * enumerations onto the layer's values, with 0 for anything they do not list. color_info_of
 * combines those values with a range decision from is_full_range, and fills them in for video
 * streams only.
 */
#include "media-ffmpeg/codec_codes.h"

#include <array>
#include <utility>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace media {
namespace {

struct CodecCode {
  AVCodecID id;
  uint32_t code;
};

// The first entry of a codec is the code it is reported with.
constexpr std::array kCodecCodes{
    CodecCode{AV_CODEC_ID_H264, fourcc('H', '2', '6', '4')},
    CodecCode{AV_CODEC_ID_HEVC, fourcc('H', 'E', 'V', 'C')},
    CodecCode{AV_CODEC_ID_AV1, fourcc('A', 'V', '0', '1')},
    CodecCode{AV_CODEC_ID_VP9, fourcc('V', 'P', '9', '0')},
    CodecCode{AV_CODEC_ID_VP8, fourcc('V', 'P', '8', '0')},
    CodecCode{AV_CODEC_ID_MJPEG, fourcc('M', 'J', 'P', 'G')},
    CodecCode{AV_CODEC_ID_MPEG4, fourcc('M', 'P', '4', 'V')},
    CodecCode{AV_CODEC_ID_MPEG1VIDEO, fourcc('M', 'P', 'G', '1')},
    CodecCode{AV_CODEC_ID_MPEG2VIDEO, 0xE06D8026u},
    CodecCode{AV_CODEC_ID_H263, fourcc('H', '2', '6', '3')},
    CodecCode{AV_CODEC_ID_VC1, fourcc('W', 'V', 'C', '1')},
    CodecCode{AV_CODEC_ID_WMV3, fourcc('W', 'M', 'V', '3')},
    CodecCode{AV_CODEC_ID_MSMPEG4V3, fourcc('M', 'P', '4', '3')},
    CodecCode{AV_CODEC_ID_DVVIDEO, fourcc('d', 'v', 's', 'd')},
    CodecCode{AV_CODEC_ID_AAC, 0x1610},
    CodecCode{AV_CODEC_ID_MP3, 0x0055},
    CodecCode{AV_CODEC_ID_MP2, 0x0050},
    CodecCode{AV_CODEC_ID_MP1, 0x0050},
    CodecCode{AV_CODEC_ID_PCM_U8, 0x0001},
    CodecCode{AV_CODEC_ID_PCM_S16LE, 0x0001},
    CodecCode{AV_CODEC_ID_PCM_S16BE, 0x0001},
    CodecCode{AV_CODEC_ID_PCM_S24LE, 0x0001},
    CodecCode{AV_CODEC_ID_PCM_S24BE, 0x0001},
    CodecCode{AV_CODEC_ID_PCM_S32LE, 0x0001},
    CodecCode{AV_CODEC_ID_PCM_S32BE, 0x0001},
    CodecCode{AV_CODEC_ID_PCM_F32LE, 0x0003},
    CodecCode{AV_CODEC_ID_PCM_F32BE, 0x0003},
    CodecCode{AV_CODEC_ID_PCM_F64LE, 0x0003},
    CodecCode{AV_CODEC_ID_AC3, 0xE06D802Cu},
    CodecCode{AV_CODEC_ID_EAC3, 0xA7FB87AFu},
    CodecCode{AV_CODEC_ID_DTS, 0x0008},
    CodecCode{AV_CODEC_ID_WMAV2, 0x0161},
    CodecCode{AV_CODEC_ID_AMR_NB, 0x7361},
    CodecCode{AV_CODEC_ID_FLAC, 0xF1AC},
    CodecCode{AV_CODEC_ID_ALAC, 0x6C61},
    CodecCode{AV_CODEC_ID_OPUS, 0x704F},
};

// Any primaries not listed here, unspecified included, give 0, which the colour description reads
// as "stated nothing".
uint32_t primaries_code(AVColorPrimaries p) {
  switch (p) {
    case AVCOL_PRI_BT709: return 2;
    case AVCOL_PRI_BT470M: return 3;
    case AVCOL_PRI_BT470BG: return 4;
    case AVCOL_PRI_SMPTE170M: return 5;
    case AVCOL_PRI_SMPTE240M: return 6;
    case AVCOL_PRI_EBU3213: return 7;
    case AVCOL_PRI_BT2020: return 9;
    case AVCOL_PRI_SMPTE428: return 10;
    case AVCOL_PRI_SMPTE431: return 11;
    default: return 0;
  }
}

// Several FFmpeg curves share a code: BT.709 and SMPTE 170M both give 5, and the 10-bit and 12-bit
// BT.2020 curves both give 13. PQ and HLG return the named constants because open_track_reader
// compares against those to choose P010 output.
uint32_t transfer_code(AVColorTransferCharacteristic t) {
  switch (t) {
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M: return 5;
    case AVCOL_TRC_LINEAR: return 1;
    case AVCOL_TRC_GAMMA22: return 4;
    case AVCOL_TRC_GAMMA28: return 8;
    case AVCOL_TRC_SMPTE240M: return 6;
    case AVCOL_TRC_LOG: return 9;
    case AVCOL_TRC_LOG_SQRT: return 10;
    case AVCOL_TRC_IEC61966_2_1: return 7;
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12: return 13;
    case AVCOL_TRC_SMPTE2084: return kTransferPq;
    case AVCOL_TRC_ARIB_STD_B67: return kTransferHlg;
    default: return 0;
  }
}

// BT.470BG and SMPTE 170M both map to 2; an unspecified or unlisted matrix gives 0.
uint32_t matrix_code(AVColorSpace m) {
  switch (m) {
    case AVCOL_SPC_BT709: return 1;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M: return 2;
    case AVCOL_SPC_SMPTE240M: return 3;
    case AVCOL_SPC_BT2020_NCL: return 4;
    case AVCOL_SPC_BT2020_CL: return 5;
    default: return 0;
  }
}

}  // namespace

// The table is searched first, so a listed codec always reports its table code even when the
// container stored a different tag. An unlisted codec with tag 0 gives nullopt, and then
// hardware_decoding reports Unknown for that track.
std::optional<uint32_t> subtype_code(const AVCodecParameters& par) {
  for (const CodecCode& c : kCodecCodes) {
    if (c.id == par.codec_id) return c.code;
  }
  if (par.codec_tag != 0) return par.codec_tag;
  return std::nullopt;
}

// Codes shared by several ids resolve to the first id in table order: 0x0001 gives PCM_U8 and
// 0x0050 gives MP2, never MP1.
AVCodecID codec_of_subtype(uint32_t code) {
  for (const CodecCode& c : kCodecCodes) {
    if (c.code == code) return c.id;
  }
  return AV_CODEC_ID_NONE;
}

// An explicit range tag always wins, so a YUVJ420P picture tagged MPEG counts as limited. The
// deprecated J formats decide the range only when the tag is unspecified.
bool is_full_range(AVColorRange range, int pixel_format) {
  if (range == AVCOL_RANGE_JPEG) return true;
  if (range == AVCOL_RANGE_MPEG) return false;
  switch (pixel_format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P: return true;
    default: return false;
  }
}

MfColorInfo color_info_of(const AVCodecParameters& par) {
  MfColorInfo info;
  // A non-video stream gets the default, all-zero description.
  if (par.codec_type != AVMEDIA_TYPE_VIDEO) return info;
  info.primaries = primaries_code(par.color_primaries);
  info.transfer = transfer_code(par.color_trc);
  info.matrix = matrix_code(par.color_space);
  // Full range gives 1. Limited range gives 2 only when it is explicitly tagged MPEG, so an
  // untagged non-J stream keeps 0.
  if (is_full_range(par.color_range, par.format)) {
    info.nominal_range = 1;
  } else if (par.color_range == AVCOL_RANGE_MPEG) {
    info.nominal_range = 2;
  }
  return info;
}

}  // namespace media
