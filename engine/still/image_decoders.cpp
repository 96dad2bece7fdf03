/*
 * Builds the errors shared by the still decoders: a check of declared dimensions against
 * kMaxStillPixels, and two wrappers for a failed step. decode_step_failed gives a platform error
 * prefixed "still: "; decode_step_unsupported gives an unsupported error with the cause in
 * brackets.
 */
#include "engine/still/image_decoders.h"

#include <fmt/format.h>

namespace engine {

std::optional<StillError> check_declared_size(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) return StillError::platform_error(mf_error("still: image has zero dimensions"));
  // Each side is checked alone before the product. The megapixel figure in the message is rounded
  // down by integer division.
  if (width > kMaxStillPixels || height > kMaxStillPixels || width * height > kMaxStillPixels) {
    return StillError::platform_error(mf_error(
        fmt::format("still: {}x{} is larger than the {} megapixels this build decodes", width, height,
                    kMaxStillPixels / 1'000'000)));
  }
  return std::nullopt;
}

StillError decode_step_failed(std::string_view context, std::string_view text) {
  return StillError::platform_error(mf_error(fmt::format("still: {}: {}", context, text)));
}

StillError decode_step_unsupported(std::string_view context, std::string_view text) {
  return StillError::unsupported(fmt::format("{} ({})", context, text));
}

}  // namespace engine
