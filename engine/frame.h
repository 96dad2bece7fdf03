#pragma once
// What a reader of pictures hands on: one decoded picture (DecodedFrame) whose pixels sit
// behind a storage interface, and a stream of such pictures (FrameSource). The still-image
// source produces these; the frame importer and the pipelines consume them.

#include "engine/expected.h"
#include "engine/media_error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// A time as value / timescale seconds.
struct MediaTime {
  std::int64_t value = 0;
  std::uint32_t timescale = 1;

  bool operator==(const MediaTime&) const = default;
};

enum class PixelFormatKind : std::uint8_t { Nv12 = 0, Nv12FullRange = 1, P010 = 2, StillYCbCr8 = 3, Other = 4 };

// The layout of a frame's pixels; Other carries the decoder's own subtype code.
struct PixelFormat {
  PixelFormatKind kind = PixelFormatKind::Other;
  std::uint32_t other_code = 0;

  static const PixelFormat Nv12;
  static const PixelFormat Nv12FullRange;
  static const PixelFormat P010;
  static const PixelFormat StillYCbCr8;
  static constexpr PixelFormat other(std::uint32_t code) { return {PixelFormatKind::Other, code}; }

  int number() const { return int(kind); }
  // Bytes per luma sample: 2 for P010, else 1.
  std::uint32_t bytes_per_sample() const { return kind == PixelFormatKind::P010 ? 2 : 1; }
  // "Nv12", "Nv12FullRange", "P010", "StillYCbCr8", or "Other" with the code in decimal
  // in parentheses.
  std::string debug_text() const;
  bool operator==(const PixelFormat&) const = default;
};

inline constexpr PixelFormat PixelFormat::Nv12{PixelFormatKind::Nv12, 0};
inline constexpr PixelFormat PixelFormat::Nv12FullRange{PixelFormatKind::Nv12FullRange, 0};
inline constexpr PixelFormat PixelFormat::P010{PixelFormatKind::P010, 0};
inline constexpr PixelFormat PixelFormat::StillYCbCr8{PixelFormatKind::StillYCbCr8, 0};

// Pixels of a decoded picture; immutable once made and shared by every copy of the frame.
class FrameStorage {
 public:
  virtual ~FrameStorage() = default;
  virtual std::string_view type_name() const = 0;
};

// The checked downcast: the storage as T, or null when it is another kind.
template <class T>
std::shared_ptr<const T> storage_as(const std::shared_ptr<const FrameStorage>& storage) {
  return std::dynamic_pointer_cast<const T>(storage);
}

struct DecodedFrame {
  MediaTime pts;
  std::optional<MediaTime> duration;
  PixelFormat format = PixelFormat::other(0);
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::shared_ptr<const FrameStorage> storage;
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The next picture, none at the end of the stream, or an error.
  virtual Expected<std::optional<DecodedFrame>, MfError> next_frame() = 0;
  // Positions the source at value / timescale seconds.
  virtual Expected<void, MfError> seek(std::int64_t value, std::int32_t timescale) = 0;
};

}  // namespace engine
