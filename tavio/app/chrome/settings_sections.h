#pragma once
// The settings window's content: how a metric's number is derived from the log samples, and
// the boats' default colours. The sections change nothing themselves: every edit appends an
// action for the whole application, which stores it, and the next frame shows it.

#include <vector>

#include "present/app_settings.h"
#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/core/action.h"

namespace tavio {

void settings_sections(const GuiText& text, const present::ValueSampling& sampling, const present::BoatPalette& palette,
                       std::vector<Action>& actions);

// One slot's row: swatch with colour picker, label, presets and "Default".
void boat_colour_button(std::size_t slot, const char* label, const present::BoatPalette& palette,
                        std::vector<Action>& actions);

}  // namespace tavio
