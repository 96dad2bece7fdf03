#pragma once
// The "transport" bar along the bottom of a document window: without a document a one-line
// hint; with one the boats, the playhead's time, play/pause, the rate, the audio mix and the
// frame-rate badge.

#include <filesystem>
#include <optional>
#include <string>

#include "tavio/app/chrome/gui_text.h"
#include "tavio/app/chrome/window_pass_inputs.h"

namespace tavio {

// "Opening {file name}…" while a document loads, else how to open one.
std::string no_document_hint(const std::optional<std::filesystem::path>& pending_load);

// The bar's content, in a row centred vertically in the panel.
void transport_panel(WindowPassInputs& inputs, const GuiText& text);

}  // namespace tavio
