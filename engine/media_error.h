#pragma once
// The error value of the media layer: a message and, where a library call failed, that
// call's numeric status. It displays as the message, or "{message} (os status {status})".

#include <cstdint>
#include <optional>
#include <string>

namespace engine {

struct MfError {
  std::string message;
  std::optional<std::int32_t> status;

  std::string display() const;
};

// A check of the media layer's own (bad size, unsupported format): no status.
MfError mf_error(std::string message);
// A failed library call: the message is the context, ": " and the library's text.
MfError mf_error(std::string_view context, std::string_view system_text, std::int32_t status);

}  // namespace engine
