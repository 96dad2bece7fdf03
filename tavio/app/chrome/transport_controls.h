#pragma once
// The popup controls of the transport bar: the boats shown in the window, the audio mix, the
// playback rate and the frame-rate badge. Each only appends actions.

#include <vector>

#include "tavio/app/widgets/gui_text.h"
#include "tavio/app/chrome/transport_texts.h"
#include "tavio/app/chrome/window_pass_inputs.h"
#include "tavio/app/widgets/control_places.h"

namespace tavio {

struct TransportControls {
  std::vector<ControlRect> slots;
  ControlRect add_boat;
  ControlRect time;
  ControlRect play_pause;
  ControlRect rate;
  ControlRect audio;
  ControlRect badge;
};

// The boat slots of the selection, each in its colour with its choice menu, and "+" while some
// boats of the document are not shown. Nothing without boats.
void boats_popup(const GuiText& text, const WindowPassInputs& inputs, const TransportPlan& plan,
                 const TransportSpacing& spacing, std::vector<Action>& actions, TransportControls& controls);
void boat_slot_choice_menu(std::size_t slot, const std::string& slot_key, const std::vector<BoatChoice>& boats,
                           std::size_t selected, std::vector<Action>& actions);
void add_boat_menu(const std::vector<const BoatChoice*>& candidates, std::vector<Action>& actions);

// The speaker with the summary of what is heard; a click opens the group choices.
ControlRect audio_mix_popup(const GuiText& text, const std::vector<AudioGroupChoice>& groups, bool show_summary,
                            std::vector<Action>& actions);
void audio_mix_choices(const std::vector<AudioGroupChoice>& groups, std::vector<Action>& actions);

void playback_rate_menu(double current, std::vector<Action>& actions);

// The frame-rate badge and its popup of details.
ControlRect performance_badge(const GuiText& text, const FrameStatistics& statistics);
void performance_readout(const GuiText& text, const FrameStatistics& statistics);

// Opens popup `id` below the last item when it was clicked.
void open_popup_below_on_click(const char* id, bool clicked);

}  // namespace tavio
