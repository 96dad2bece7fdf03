#pragma once
// The VideoDecoder of a media file on FFmpeg: every stream is probed once when the file
// opens; track readers decode one video stream into NV12 frames, or P010 for PQ and HLG
// transfers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/codec_id.h>
}

#include "media-ffmpeg/ffmpeg_ptr.h"
#include "media-ffmpeg/frame_source.h"

namespace media {

class MfDecoder final : public VideoDecoder {
 public:
  const std::vector<TrackInfo>& tracks() const override { return tracks_; }
  MfResult<std::unique_ptr<FrameSource>> open_track_reader(uint32_t track_id) override;
  Availability hardware_decoding(uint32_t track_id) const override;

  static MfResult<std::unique_ptr<MfDecoder>> probe_streams(const std::string& path);

 private:
  std::string path_;  // absolute
  std::vector<TrackInfo> tracks_;
  std::vector<MfColorInfo> colors_;  // parallel to tracks_
  std::vector<AVCodecID> codec_ids_;  // parallel to tracks_
  FormatContextPtr probe_;  // kept for the first track reader
};

// The length of the whole presentation: (ticks at 10,000,000 per second), or (0, 1) when
// the file states none.
TrackDuration presentation_duration(const AVFormatContext& fmt);

// Opens a media file for reading: local files only, so a playlist or reference file
// cannot make the demuxer reach out to the network.
MfResult<FormatContextPtr> open_input(const std::string& absolute_path, std::string_view failure_context);

}  // namespace media
