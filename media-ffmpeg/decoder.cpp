/*
 * Opens a media file through FFmpeg once and records one TrackInfo per stream. The colour
 * description and codec id of each stream go into vectors parallel to the tracks, indexed by
 * stream number. The opened format context is kept, and the first track reader takes it. Each
 * later reader reopens the file by its absolute path through open_input, which confines the
 * demuxer to local files.
 */
#include "media-ffmpeg/decoder.h"

#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>

#include "base/log.h"
#include "base/read_file.h"
#include "media-ffmpeg/availability.h"
#include "media-ffmpeg/codec_codes.h"
#include "media-ffmpeg/media_env.h"
#include "media-ffmpeg/track_reader.h"

namespace media {
namespace {

TrackKind kind_of(const AVStream& st) {
  switch (st.codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
      // Cover art of audio files is a picture, not a video track.
      return (st.disposition & AV_DISPOSITION_ATTACHED_PIC) ? TrackKind::Other : TrackKind::Video;
    case AVMEDIA_TYPE_AUDIO: return TrackKind::Audio;
    default: return TrackKind::Other;
  }
}

// Prefers the average rate and falls back to r_frame_rate; 0 when neither has a positive numerator
// and denominator. For example, 30000/1001 gives about 29.97.
double frame_rate_of(const AVStream& st) {
  AVRational r = st.avg_frame_rate;
  if (r.num <= 0 || r.den <= 0) r = st.r_frame_rate;
  if (r.num <= 0 || r.den <= 0) return 0.0;
  return double(r.num) / double(r.den);
}

}  // namespace

// FFmpeg states the duration in AV_TIME_BASE units (microseconds), so 2,500,000 becomes 25,000,000
// ticks; an unknown or non-positive duration gives the default TrackDuration.
TrackDuration presentation_duration(const AVFormatContext& fmt) {
  if (fmt.duration == AV_NOPTS_VALUE || fmt.duration <= 0) return {};
  return {uint64_t(av_rescale(fmt.duration, kTicksPerSecond, AV_TIME_BASE)), kTicksPerSecond};
}

MfResult<FormatContextPtr> open_input(const std::string& absolute_path, std::string_view failure_context) {
  // FFmpeg's file reader opens and reads with blocking calls: a FIFO would hold this worker
  // forever and a device would stream without end, so anything but a regular file is refused
  // before FFmpeg sees it. Other failures to open are FFmpeg's to report, with its status.
  if (auto regular = base::open_regular_file(absolute_path); !regular && regular.error() == base::kNotARegularFile) {
    return fail(fmt::format("{}: {}", failure_context, regular.error()));
  }
  AVDictionary* options = nullptr;
  // The whitelist together with the "file:" prefix keeps the path from being read as a URL of
  // another protocol. The options dictionary is freed whether or not the open succeeds.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  AVFormatContext* raw = nullptr;
  const std::string url = "file:" + absolute_path;
  int r = avformat_open_input(&raw, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  // On failure avformat_open_input frees the context itself, which is why the pointer is wrapped
  // only after this check.
  if (r < 0) return fail(ffmpeg_error(failure_context, r));
  FormatContextPtr fmt(raw);
  // Not finding every stream's parameters is no reason to refuse the file: a stream that
  // lacks them fails when a reader opens it, and a file without streams is told apart.
  avformat_find_stream_info(fmt.get(), nullptr);
  return fmt;
}

MfResult<std::unique_ptr<MfDecoder>> MfDecoder::probe_streams(const std::string& path) {
  struct stat info {};
  // A missing path is reported with a plain message before the path is resolved or FFmpeg is
  // involved.
  if (::stat(path.c_str(), &info) != 0) return fail("no such file: " + path);
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) return fail("cannot resolve path: " + ec.message());

  auto decoder = std::unique_ptr<MfDecoder>(new MfDecoder());
  decoder->path_ = absolute.string();
  auto fmt = open_input(decoder->path_, "cannot open " + decoder->path_);
  if (!fmt) return fail(std::move(fmt).error());

  const TrackDuration duration = presentation_duration(**fmt);
  // The track id is the stream index. open_track_reader and hardware_decoding rely on this to
  // index tracks_, colors_ and codec_ids_ together. Every stream becomes a track, audio and cover
  // art included.
  for (unsigned i = 0; i < (*fmt)->nb_streams; ++i) {
    const AVStream& st = *(*fmt)->streams[i];
    const AVCodecParameters& par = *st.codecpar;
    TrackInfo t;
    t.id = i;
    t.kind = kind_of(st);
    t.codec = subtype_code(par);
    if (par.codec_type == AVMEDIA_TYPE_VIDEO) {
      t.width = uint32_t(std::max(par.width, 0));
      t.height = uint32_t(std::max(par.height, 0));
      t.frame_rate = frame_rate_of(st);
    }
    if (par.bit_rate > 0) t.bitrate = double(par.bit_rate);
    // Each track carries the whole presentation's duration, not its own stream's.
    t.duration = duration;
    decoder->tracks_.push_back(t);
    decoder->colors_.push_back(color_info_of(par));
    decoder->codec_ids_.push_back(par.codec_id);
  }
  // This is where a container with no streams is told apart from other failures.
  if (decoder->tracks_.empty()) {
    return fail(fmt::format("no tracks found in {} (unreadable or unsupported container)", decoder->path_));
  }
  decoder->probe_ = std::move(*fmt);
  return decoder;
}

MfResult<std::unique_ptr<FrameSource>> MfDecoder::open_track_reader(uint32_t track_id) {
  if (track_id >= tracks_.size()) return fail(fmt::format("no track with id {}", track_id));
  const TrackInfo& track = tracks_[track_id];
  if (track.kind != TrackKind::Video) {
    return fail(fmt::format("track {} is not a video track", track_id));
  }
  MfColorInfo color = colors_[track_id];
  if (env_flag_set(kDebugSwitch)) base::log("mf", "track {} native colour: {}", track_id, color.debug_text());
  // PQ and HLG transfers ask for P010. The is_10bit flag is set on this copy only, so colors_
  // keeps the native description.
  const bool want_p010 = color.transfer == kTransferPq || color.transfer == kTransferHlg;
  if (want_p010) {
    base::log("windows-mf", "HDR track {} (transfer {}): requesting 10-bit P010 output", track_id, color.transfer);
  }
  color.is_10bit = want_p010;

  // Moving probe_ out leaves it empty, so every reader after the first reopens the file, and each
  // reader owns its own context.
  FormatContextPtr fmt = std::move(probe_);
  if (!fmt) {
    auto reopened = open_input(path_, "reopening for a second track reader failed");
    if (!reopened) return fail(std::move(reopened).error());
    fmt = std::move(*reopened);
  }
  TrackReaderSetup setup{std::move(fmt), track_id, want_p010, color, track.codec};
  auto reader = MfTrackReader::open(std::move(setup));
  if (!reader) return fail(std::move(reader).error());
  return std::unique_ptr<FrameSource>(std::move(*reader));
}

Availability MfDecoder::hardware_decoding(uint32_t track_id) const {
  // Unknown for an out-of-range id or a track without a codec code, even when codec_ids_ holds an
  // id.
  if (track_id >= tracks_.size() || !tracks_[track_id].codec) return Availability::Unknown;
  return hardware_decoding_for(codec_ids_[track_id]);
}

MfResult<std::unique_ptr<VideoDecoder>> open_decoder(const std::string& path) {
  auto decoder = MfDecoder::probe_streams(path);
  if (!decoder) return fail(std::move(decoder).error());
  return std::unique_ptr<VideoDecoder>(std::move(*decoder));
}

}  // namespace media
