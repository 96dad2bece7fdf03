/*
 * Builds media-layer errors and formats them for display, adding the library status only when an
 * error carries one.
 */
#include "engine/media_error.h"

#include <fmt/format.h>

namespace engine {

std::string MfError::display() const {
  if (!status) return message;
  return fmt::format("{} (os status {})", message, *status);
}

MfError mf_error(std::string message) { return MfError{std::move(message), std::nullopt}; }

MfError mf_error(std::string_view context, std::string_view system_text, std::int32_t status) {
  return MfError{fmt::format("{}: {}", context, system_text), status};
}

}  // namespace engine
