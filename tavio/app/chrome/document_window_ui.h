#pragma once
// One GUI pass of a document window: the transport bar along the bottom, the timeline above
// it, the missing-media bar along the top, the panes in the middle, then the floating panels.
// Drawing changes nothing of the document, the layout or the playback: controls append to the
// pass's action list, which the redraw queues for the window afterwards.

#include "tavio/app/chrome/gui_text.h"
#include "tavio/app/chrome/window_layout.h"
#include "tavio/app/chrome/window_pass_inputs.h"

namespace tavio {

// Runs the pass in the current GUI context; gives the regions it laid out.
WindowRegions document_window_ui(WindowPassInputs& inputs, const GuiText& text);

}  // namespace tavio
