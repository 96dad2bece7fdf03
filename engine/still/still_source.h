#pragma once
// A photo on the timeline: a frame source that yields its one picture once per positioning.

#include "engine/frame.h"
#include "engine/still/decode_still.h"
#include "engine/still/still_frame.h"

#include <filesystem>
#include <memory>

namespace engine {

class StillSource final : public FrameSource {
 public:
  // Armed from the start when it holds a frame; one without a frame is at its end at once.
  explicit StillSource(std::shared_ptr<const StillFrame> frame);

  Expected<std::optional<DecodedFrame>, MfError> next_frame() override;
  // The time is ignored: any seek makes the picture come again.
  Expected<void, MfError> seek(std::int64_t value, std::int32_t timescale) override;

  const std::shared_ptr<const StillFrame>& frame() const { return frame_; }

 private:
  std::shared_ptr<const StillFrame> frame_;
  bool armed_ = false;
};

// Whether the path names a photo by its extension: jpg, jpeg, png, tif, tiff, heic or heif,
// in any ASCII case. An extension that is not valid UTF-8 is not a photo.
bool is_still_image_extension(const std::filesystem::path& path);

// Reads the whole file and decodes it; `min_longest_side` as for `decode_still`.
Expected<StillSource, StillError> load_still_image(const std::filesystem::path& path,
                                                   std::uint32_t min_longest_side = 0);

struct StillSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The picture's upright size in its file (also when it was decoded smaller), or 0 × 0 when the
// source holds none.
StillSize still_dimensions(const StillSource& source);

}  // namespace engine
