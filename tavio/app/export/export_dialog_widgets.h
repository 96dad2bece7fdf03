#pragma once
// The look the export dialog's sections share: section headings, weak notes, error lines,
// combo widths and the filled main button. Every control is noted under a stable name for
// tests that trace a pass (see widgets/traced_items.h).

#include <imgui.h>

#include <string>

namespace tavio::export_ui {

inline const ImVec4 kErrorColour{230 / 255.0f, 130 / 255.0f, 120 / 255.0f, 1.0f};
inline constexpr ImU32 kMainButtonFill = IM_COL32(60, 90, 150, 255);

// A vertical gap of `points`.
void gap(float points);
// A 12-point gap, the heading in the strong text colour and (unless told not) a 4-point gap.
void section_heading(const char* heading, bool gap_after = true);
// Notes and labels long enough to run past the dialog's edge wrap within it.
void weak_text(const std::string& text);
void wrapped_label(const std::string& text);
void error_text(const std::string& text);
// min(available width, 400) for the next combo box.
void combo_width();
// The item just drawn shows `text` while hovered (also while disabled).
void export_hover(const char* text);

}  // namespace tavio::export_ui
