#pragma once
// One GUI pass of a document window: the transport bar along the bottom, the timeline above
// it, the missing-media bar along the top, the panes in the middle, then the floating panels.
// Drawing changes nothing of the document, the layout or the playback: controls append to the
// pass's action list, which the redraw queues for the window afterwards.

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/transport_controls.h"
#include "tavio/app/widgets/window_layout.h"
#include "tavio/app/chrome/window_pass_inputs.h"

namespace tavio {

// Where the pass put the window's panels and the transport's controls.
struct WindowPassLayout {
  WindowRegions regions;
  TransportControls transport;
};

// Runs the pass in the current GUI context.
WindowPassLayout document_window_ui(WindowPassInputs& inputs, const GuiText& text);

}  // namespace tavio
