#pragma once
// The export dialog's scrolling body: metrics with drag-to-reorder, the metric picker, then by
// mode the photo size, the maneuver range and clip lengths, or the time range; resolution,
// quality, codec and output. It edits the dialog state in place and nothing else.

#include "present/export/export_dialog_state.h"
#include "tavio/app/widgets/gui_text.h"

namespace tavio {

void export_dialog_body(present::ExportDialogState& state, const GuiText& text);

}  // namespace tavio
