#pragma once
// The state of a window's timeline area, kept in the stored state of each window: the
// timeline's own type.

#include "present/timeline/timeline_view.h"

namespace tavio {

using present::TimelineVisibility;

}  // namespace tavio
