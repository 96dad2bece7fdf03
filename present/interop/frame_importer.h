#pragma once
// Frame import: uploads a decoded frame's planes into GPU textures, as they are (colour
// conversion happens in the compositor shader), and works out the frame's colour description.
// Imports run on the thread that owns the device; the frame's storage is only read.

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "engine/frame.h"
#include "gpu/device.h"
#include "media-ffmpeg/mf_cpu_frame.h"
#include "present/interop/frame_planes.h"

namespace present {

class FrameImporter {
 public:
  virtual ~FrameImporter() = default;
  // The frame's planes at its display size `width` × `height`, or an error text.
  virtual base::Result<FramePlanes> import(const engine::FrameStorage& storage, std::uint32_t width,
                                           std::uint32_t height) = 0;
};

// The importer of this platform: photos first, then decoded video (`MfCpuFrame`). It uploads
// through `device` (device and queue are one here), whose context must be current when it runs.
std::shared_ptr<FrameImporter> make_frame_importer(std::shared_ptr<gpu::Device> device);

// A decoded video frame's colour description from the media layer's enumeration values.
ColorSpace color_space_of(const media::MfColorInfo& info);

// Whether the device offers the 16-bit normalised formats 10-bit frames need. They are core in
// OpenGL 3.3, so the answer is always yes and nothing is logged.
bool warn_if_no_16bit_norm(gpu::Device& device);

}  // namespace present
