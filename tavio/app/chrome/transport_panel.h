#pragma once
// The "transport" bar along the bottom of a document window: without a document a one-line
// hint; with one the boats, the playhead's time, play/pause, the rate, the audio mix and the
// frame-rate badge.

#include <filesystem>
#include <optional>
#include <string>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/transport_controls.h"
#include "tavio/app/chrome/transport_texts.h"
#include "tavio/app/chrome/window_pass_inputs.h"

namespace tavio {

// "Opening {file name}…" while a document loads, else how to open one.
std::string no_document_hint(const std::optional<std::filesystem::path>& pending_load);

// The bar's content, in a row centred vertically in the panel; gives where its controls went.
TransportControls transport_panel(WindowPassInputs& inputs, const GuiText& text);

// The bar over `available` points of the row: the boats, the time, play/pause, the rate, the
// audio mix and the frame-rate badge, dropping the optional parts that do not fit.
TransportControls transport_bar(WindowPassInputs& inputs, const GuiText& text, float available);

// The play/pause button's hover: what a click will do.
const char* play_pause_hover(bool playing);

// The toolkit's spacing the bar's width plan counts with.
TransportSpacing transport_spacing();

}  // namespace tavio
