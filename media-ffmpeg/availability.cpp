/*
 * Answers capability questions through libavcodec: whether an HEVC decoder exists, whether VAAPI
 * hardware decoding is possible for a codec, and which video encoders of an output subtype
 * actually open. A decoder error on an HEVC four-character code becomes an install message when no
 * HEVC decoder exists or an environment switch asks for it. The VAAPI device probe runs once per
 * process and is cached; encoder probing opens each candidate on a small test picture with logging
 * silenced.
 */
#include "media-ffmpeg/availability.h"

#include <cctype>
#include <mutex>

#include <fmt/format.h>

extern "C" {
#include <libavutil/log.h>
#include <libavcodec/avcodec.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

#include "media-ffmpeg/codec_codes.h"
#include "media-ffmpeg/ffmpeg_ptr.h"
#include "media-ffmpeg/media_env.h"

namespace media {
namespace {

// Opened once per process, only to learn whether a VAAPI device exists.
bool vaapi_device_opens() {
  static std::once_flag once;
  static bool opened = false;
  // call_once runs the probe a single time even across threads; the device is released at once and
  // only success is kept.
  std::call_once(once, [] {
    AVBufferRef* device = nullptr;
    opened = av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) >= 0;
    av_buffer_unref(&device);
  });
  return opened;
}

bool has_vaapi_config(AVCodecID id) {
  const AVCodec* decoder = avcodec_find_decoder(id);
  if (!decoder) return false;
  // avcodec_get_hw_config returns null past the last configuration, which ends the loop with
  // false.
  for (int i = 0;; ++i) {
    const AVCodecHWConfig* config = avcodec_get_hw_config(decoder, i);
    if (!config) return false;
    // Only configurations usable with a device context count.
    if (config->device_type == AV_HWDEVICE_TYPE_VAAPI && (config->methods & AV_CODEC_HW_CONFIG_METHOD_HW_DEVICE_CTX)) {
      return true;
    }
  }
}

// Whether the encoder opens for a small picture in its first pixel format.
bool encoder_opens(const AVCodec& codec) {
  CodecContextPtr ctx(avcodec_alloc_context3(&codec));
  if (!ctx) return false;
  // A 256×144 picture at 30 fps in the encoder's first listed pixel format, or YUV420P when it
  // lists none.
  ctx->width = 256;
  ctx->height = 144;
  ctx->time_base = AVRational{1, 30};
  ctx->framerate = AVRational{30, 1};
  ctx->pix_fmt = codec.pix_fmts ? codec.pix_fmts[0] : AV_PIX_FMT_YUV420P;
  // The result is not checked, so encoders without this option open as before.
  if (ctx->priv_data) av_opt_set(ctx->priv_data, "x265-params", "log-level=none", 0);
  // A trial open is no encoding: what the encoders say about it (their CPU features, a missing
  // device) is not worth a line each time the export dialog lists them.
  const int level = av_log_get_level();
  av_log_set_level(AV_LOG_QUIET);
  const bool opened = avcodec_open2(ctx.get(), &codec, nullptr) >= 0;
  // The previous log level is restored whether or not the open succeeded.
  av_log_set_level(level);
  return opened;
}

}  // namespace

bool is_hevc_fourcc(uint32_t code) {
  char text[4];
  // Byte i, shifted down and lowercased, becomes character i, so the first character sits in the
  // low byte.
  for (int i = 0; i < 4; ++i) text[i] = char(std::tolower(int((code >> (8 * i)) & 0xFF)));
  const std::string_view s(text, 4);
  return s == "hvc1" || s == "hev1" || s == "hevc" || s == "hevs";
}

MfError hevc_missing_message(std::optional<int32_t> status) {
  return MfError{fmt::format("this file is HEVC (H.265) and no HEVC decoder is installed. This system's FFmpeg "
                             "ships none: install \"libavcodec-extra\" with the package manager ({}), then reopen "
                             "the document. H.264 files are unaffected.",
                             kHevcStoreLink),
                 status};
}

bool find_store_link(std::string_view text) { return text.find(kHevcStoreLink) != std::string_view::npos; }

Availability hevc_decoder_installed() {
  return avcodec_find_decoder(AV_CODEC_ID_HEVC) ? Availability::Yes : Availability::No;
}

MfError ensure_decoder_available(MfError error, std::optional<uint32_t> codec) {
  // Without a code, or with a non-HEVC one, the error passes through untouched.
  if (!codec || !is_hevc_fourcc(*codec)) return error;
  // The environment switch forces the message even when a decoder is installed.
  if (env_flag_set(kNoHevcSwitch) || hevc_decoder_installed() == Availability::No) {
    return hevc_missing_message(error.status);
  }
  return error;
}

Availability hardware_answer(bool device_opened, bool codec_has_hardware_config) {
  // Without an opened device, nothing can be said about hardware decoding.
  if (!device_opened) return Availability::Unknown;
  return codec_has_hardware_config ? Availability::Yes : Availability::No;
}

Availability hardware_decoding_for(AVCodecID codec) {
  if (codec == AV_CODEC_ID_NONE) return Availability::Unknown;
  return hardware_answer(vaapi_device_opens(), has_vaapi_config(codec));
}

MfResult<std::vector<EncoderInfo>> enumerate_encoder_transforms(uint32_t output_subtype) {
  std::vector<EncoderInfo> found;
  const AVCodecID id = codec_of_subtype(output_subtype);
  // An unknown subtype yields an empty list, not an error.
  if (id == AV_CODEC_ID_NONE) return found;
  void* iter = nullptr;
  while (const AVCodec* codec = av_codec_iterate(&iter)) {
    if (codec->id != id || !av_codec_is_encoder(codec) || codec->type != AVMEDIA_TYPE_VIDEO) continue;
    if (!encoder_opens(*codec)) continue;
    EncoderInfo info;
    info.name = codec->name;
    // For software encoders, hardware stays absent rather than false.
    if (codec->capabilities & AV_CODEC_CAP_HARDWARE) info.hardware = true;
    found.push_back(std::move(info));
  }
  return found;
}

}  // namespace media
