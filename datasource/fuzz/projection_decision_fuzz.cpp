// Any bytes, written as a video file (and as the other file of a dual-file recording) and
// probed for its projection the way playback and export do: reading the container, finding the
// partner, every metadata source and the lens models never crash, never read outside the file
// and give a consistent result whose lenses pack for the shader.
//
// The bytes are placed where each source looks (moov children, an Insta360 trailer, a DJI camd
// box, or the whole file) so every step of the decision is reached from the first runs.

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>
#include <unistd.h>

#include "datasource/sphere/projection.h"
#include "datasource/tests/support/box_builder.h"

namespace {

using namespace datasource;
using namespace datasource::testing;

// A fresh folder for one run, in memory-backed /dev/shm where there is one; removed when the run
// ends (libFuzzer leaves without running exit handlers).
class RunFolder {
 public:
  RunFolder() {
    std::error_code ec;
    const auto base = std::filesystem::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
                          ? std::filesystem::path("/dev/shm")
                          : std::filesystem::temp_directory_path();
    std::string pattern = (base / "tavio-projection-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~RunFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void write(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes video_trak(std::uint16_t width, std::uint16_t height) {
  return trak_box(tkhd_v0(0, 0), mdhd_v0(600, 600), hdlr("vide", "VideoHandler"),
                  stsd(visual_entry("hvc1", width, height)));
}

Bytes movie(const Bytes& children) {
  return concat(ftyp(), box("moov", mvhd_v0(0, 0, 600, 600), video_trak(2880, 2880), children));
}

// The bytes in the place one source reads.
Bytes file_of(std::uint8_t placement, const Bytes& raw) {
  static const std::string magic = "8db42d694ccc418790edff439fe026bf";
  switch (placement % 5) {
    case 0: return raw;
    case 1: return movie(raw);
    case 2:
      return concat(movie({}), raw, Be().le32(static_cast<std::uint32_t>(raw.size() + 40)).le32(0).str(magic));
    case 3: return concat(movie(video_trak(2880, 2880)), box("camd", raw));
    default: return concat(movie({}), raw);
  }
}

void check(const ProjectionInfo& info, const std::filesystem::path& partner) {
  if (info.second_lens && !info.first_lens) std::abort();
  if ((info.kind == ProjectionKind::FisheyePair) != info.second_lens.has_value()) std::abort();
  if (info.first_lens && info.kind != ProjectionKind::Fisheye && info.kind != ProjectionKind::FisheyePair) std::abort();
  if (info.track_rotation && *info.track_rotation % 90 != 0) std::abort();
  if (info.track_rotation && *info.track_rotation >= 360) std::abort();
  if (info.partner && info.partner->path != partner) std::abort();
  for (const auto* lens : {&info.first_lens, &info.second_lens}) {
    if (!*lens) continue;
    (void)(*lens)->pack();
    for (double theta : {0.0, 0.7, 1.5, 2.5}) {
      const lens::Vec3 v{std::sin(theta), 0, std::cos(theta)};
      if (const auto p = lens::project((*lens)->projection, v)) (void)lens::unproject((*lens)->projection, *p);
    }
  }
  if (info.first_lens && info.second_lens) (void)LensPair{*info.first_lens, *info.second_lens}.pack();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const std::uint8_t own_placement = input.ConsumeIntegral<std::uint8_t>();
  const std::uint8_t partner_placement = input.ConsumeIntegral<std::uint8_t>();
  const bool with_partner = input.ConsumeBool();
  const Bytes own = input.ConsumeBytes<std::uint8_t>(input.ConsumeIntegralInRange<std::size_t>(0, input.remaining_bytes()));
  const Bytes partner = input.ConsumeRemainingBytes<std::uint8_t>();

  // Names of one dual-file recording, so the partner search pairs them when their frames agree.
  const RunFolder folder;
  const auto own_path = folder.path() / "VID_20230715_101530_00_012.insv";
  const auto partner_path = folder.path() / "VID_20230715_101530_01_012.insv";
  write(own_path, file_of(own_placement, own));
  if (with_partner) write(partner_path, file_of(partner_placement, partner));
  check(probe_projection(own_path), partner_path);
  return 0;
}
