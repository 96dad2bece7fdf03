#pragma once
// One decoded picture and the storage behind it. Frames are immutable once made and
// share their storage by reference count, so they can be handed to another thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace media {

// A time as value / timescale seconds. Decoded video carries timescale 10,000,000.
struct MediaTime {
  int64_t value = 0;
  uint32_t timescale = 1;

  bool operator==(const MediaTime&) const = default;
};

inline constexpr uint32_t kTicksPerSecond = 10'000'000;

// Seconds as ticks of 100 ns, rounded to the nearest (halves away from zero) and clamped
// to the signed 64-bit range; NaN gives 0.
int64_t seconds_to_ticks(double seconds);

enum class PixelFormatKind : uint8_t { Nv12 = 0, Nv12FullRange = 1, P010 = 2, StillYCbCr8 = 3, Other = 4 };

struct PixelFormat {
  PixelFormatKind kind = PixelFormatKind::Nv12;
  uint32_t other_code = 0;  // the subtype code of an Other format

  static PixelFormat nv12() { return {PixelFormatKind::Nv12, 0}; }
  static PixelFormat nv12_full_range() { return {PixelFormatKind::Nv12FullRange, 0}; }
  static PixelFormat p010() { return {PixelFormatKind::P010, 0}; }
  static PixelFormat still_ycbcr8() { return {PixelFormatKind::StillYCbCr8, 0}; }
  static PixelFormat other(uint32_t code) { return {PixelFormatKind::Other, code}; }

  int number() const { return int(kind); }
  // Bytes per luma sample: 2 for P010, else 1.
  uint32_t bytes_per_sample() const { return kind == PixelFormatKind::P010 ? 2 : 1; }
  // "Nv12", "Nv12FullRange", "P010", "StillYCbCr8" or "Other(844715353)".
  std::string debug_text() const;
  bool operator==(const PixelFormat&) const = default;
};

// A video stream's native colour description, as the enumeration values of the
// platform media layer: primaries, transfer function, YUV matrix and nominal range
// (0 where the stream states nothing).
struct MfColorInfo {
  uint32_t primaries = 0;
  uint32_t transfer = 0;
  uint32_t matrix = 0;
  uint32_t nominal_range = 0;
  bool is_10bit = false;

  std::string debug_text() const;
  bool operator==(const MfColorInfo&) const = default;
};

// The pixels of a frame. Consumers ask for the concrete storage they understand with
// as<T>() and report type_name() when they get nothing.
class FrameStorage {
 public:
  virtual ~FrameStorage() = default;
  virtual std::string_view type_name() const = 0;

  template <class T>
  const T* as() const {
    return dynamic_cast<const T*>(this);
  }
};

// A block of bytes allocated without zero-filling: every byte is written by the copy
// that fills it.
class FrameBytes {
 public:
  FrameBytes() = default;
  explicit FrameBytes(size_t size) : data_(new uint8_t[size]), size_(size) {}

  uint8_t* data() { return data_.get(); }
  const uint8_t* data() const { return data_.get(); }
  size_t size() const { return size_; }
  std::span<const uint8_t> span() const { return {data_.get(), size_}; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t size_ = 0;
};

// A decoded video picture in memory: a luma plane and an interleaved CbCr plane at half
// resolution in both directions, rows top first and tightly packed. A chroma row holds
// ceil(width / 2) Cb, Cr pairs, so odd widths keep their last column's colour.
class MfCpuFrame final : public FrameStorage {
 public:
  static constexpr std::string_view kTypeName = "MfCpuFrame";
  std::string_view type_name() const override { return kTypeName; }

  FrameBytes y;
  FrameBytes cbcr;
  PixelFormat format;  // Nv12, Nv12FullRange or P010 (16-bit little-endian, high 10 bits)
  uint64_t y_stride = 0;
  uint64_t cbcr_stride = 0;
  MfColorInfo color;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct DecodedFrame {
  MediaTime pts;
  std::optional<MediaTime> duration;
  PixelFormat format;
  uint32_t width = 0;
  uint32_t height = 0;
  std::shared_ptr<const FrameStorage> storage;
};

}  // namespace media
