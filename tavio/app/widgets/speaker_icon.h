#pragma once
// The speaker glyph of the audio controls (transport, pane headers, media window) and the small
// speaker toggle button.

#include <imgui.h>

namespace tavio {

inline constexpr ImU32 kSpeakerAudibleColour = IM_COL32(120, 210, 140, 255);
inline constexpr ImU32 kSpeakerMutedColour = IM_COL32(120, 120, 120, 255);
inline constexpr ImU32 kSpeakerHoverFill = IM_COL32(60, 60, 60, 255);
inline constexpr float kSpeakerHoverRounding = 3.0f;

// A speaker body and cone in `min`..`max`, with sound waves when audible, else a cross.
void paint_speaker_icon(ImDrawList& list, ImVec2 min, ImVec2 max, bool audible, ImU32 colour);

// A 20 × 16-point clickable speaker, green when audible, grey otherwise; true when clicked.
// The caller adds its hover text (the item is the last one) and acts on the click.
inline constexpr float kSpeakerToggleWidth = 20.0f;
inline constexpr float kSpeakerToggleHeight = 16.0f;
bool speaker_toggle_button(const char* id, bool audible);

}  // namespace tavio
