#include "engine/still/still_source.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/read_file.h"

namespace engine {

StillSource::StillSource(std::shared_ptr<const StillFrame> frame) : frame_(std::move(frame)), armed_(frame_ != nullptr) {}

Expected<std::optional<DecodedFrame>, MfError> StillSource::next_frame() {
  if (!frame_ || !armed_) return std::optional<DecodedFrame>{};
  armed_ = false;
  DecodedFrame f;
  f.pts = MediaTime{0, 1};
  f.format = PixelFormat::StillYCbCr8;
  f.width = frame_->width;
  f.height = frame_->height;
  f.storage = frame_;
  return std::optional<DecodedFrame>{std::move(f)};
}

Expected<void, MfError> StillSource::seek(std::int64_t, std::int32_t) {
  armed_ = frame_ != nullptr;
  return {};
}

bool is_still_image_extension(const std::filesystem::path& path) {
  // An extension that is not valid text holds a byte above 0x7F and so matches none of these.
  std::string ext = path.extension().string();
  if (ext.size() < 2) return false;
  ext.erase(0, 1);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const char* known : {"jpg", "jpeg", "png", "tif", "tiff", "heic", "heif"}) {
    if (ext == known) return true;
  }
  return false;
}

Expected<StillSource, StillError> load_still_image(const std::filesystem::path& path, std::uint32_t min_longest_side) {
  const auto cannot_read = [&](const std::string& why) {
    return unexpected(StillError::platform_error(mf_error(fmt::format("still: cannot read {}: {}", path.string(), why))));
  };
  struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // A FIFO or a device named as a photo is refused before anything waits on it.
  auto opened = base::open_regular_file(path);
  if (!opened) return cannot_read(opened.error());
  const std::uint64_t size = opened->size();
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(opened->fd(), "rb"));
  if (!file) return cannot_read(std::strerror(errno));
  opened->release();
  // A photo is read whole into memory; a file this large is no photo this program shows.
  if (size >= (std::uint64_t{1} << 32)) return cannot_read("the file is 4 GiB or larger");
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  if (size > 0 && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return cannot_read(std::ferror(file.get()) ? std::strerror(errno) : "the file ended early");
  }
  StillResult frame = decode_still(bytes, min_longest_side);
  if (!frame) return unexpected(std::move(frame).error());
  return StillSource(std::make_shared<const StillFrame>(std::move(*frame)));
}

StillSize still_dimensions(const StillSource& source) {
  const std::shared_ptr<const StillFrame>& f = source.frame();
  if (!f) return {};
  if (f->full_width != 0 && f->full_height != 0) return {f->full_width, f->full_height};
  return {f->width, f->height};
}

}  // namespace engine
