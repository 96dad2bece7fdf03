#pragma once
// The pointer's movement while an item is held, for the drags that pan, turn or resize.

#include <imgui.h>

namespace tavio {

// How far the pointer moved this pass while the last item is held; nothing on the pass it was
// pressed. That pass's movement is the pointer's jump to where the press landed (a tap on a touch
// screen, or a move and a press that arrive in one slow frame), which is no part of the drag.
ImVec2 held_item_drag();

}  // namespace tavio
