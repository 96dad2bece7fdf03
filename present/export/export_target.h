#pragma once
// Where the compose pass draws: the target lends a texture for each frame and takes the drawn
// frame back to store it (an MP4 file, or memory for a photo).

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "base/result.h"
#include <fmt/format.h>

#include "gpu/device.h"
#include "gpu/texture.h"
#include "present/export/direct_frame.h"
#include "present/export/export_report.h"

namespace present {

// The texture lent for one frame; `write_frame` takes it back.
struct TargetView {
  std::shared_ptr<gpu::Texture> texture;
};

class ExportTarget {
 public:
  virtual ~ExportTarget() = default;
  // The texture to draw the next frame into.
  virtual base::Result<TargetView> target_view(gpu::Device& device) = 0;
  // Stores frame `index` (from 0, ascending) drawn into `view`.
  virtual base::Status write_frame(gpu::Device& device, TargetView view, std::uint64_t index) = 0;
  // Completes the output; the target is spent afterwards.
  virtual base::Status finish() = 0;
  // Whether frames are encoded in hardware; none when the target cannot tell.
  virtual std::optional<bool> hardware() const = 0;

  // Whether the target also stores frames that need no drawing (`write_picture`).
  virtual bool takes_pictures() const { return false; }
  // Stores frame `index` given as a picture with the overlay over it, in the same order as
  // the drawn frames.
  virtual base::Status write_picture(DirectFrame frame, std::uint64_t index) {
    (void)frame;
    return base::make_error(fmt::format("export: frame {} must be drawn for this output", index));
  }
};

// A target that also reports what it wrote: the video export's MP4 output (tests wrap it).
class ReportingTarget : public ExportTarget {
 public:
  // Completes the output; gives the audio statistics and the time spent.
  virtual base::Result<std::pair<AudioStats, ReadbackTimings>> finish_reporting() = 0;
  // As they stand (a cancelled export reports these).
  virtual AudioStats audio_stats() const = 0;
  virtual ReadbackTimings timings() const = 0;
};

}  // namespace present
