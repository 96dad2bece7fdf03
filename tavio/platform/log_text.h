#pragma once
// Texts from outside made safe for a log line (see base/log_text.h).

#include "base/log_text.h"

namespace tavio::platform {

using base::escape_for_log;
using base::quoted_for_log;

}  // namespace tavio::platform
