// A first message-box route that cannot show any box, as SDL's on a machine without the X core
// fonts: the second route (zenity) has to show it.
#pragma once

#include <optional>
#include <string>

#include "tavio/platform/dialogs.h"

namespace tavio::platform::testing {

inline std::optional<MessageAnswer> no_message_box(const MessageBoxRequest&, std::string& why) {
  why = "No message system available";
  return std::nullopt;
}

}  // namespace tavio::platform::testing
