#pragma once
// What one GUI pass of a document window is drawn from, made fresh for every frame.

#include "tavio/app/window_ui.h"
#include "tavio/platform/event_loop.h"

namespace tavio {

class App;
struct DocumentWindow;

FrameInputs build_frame_inputs(App& app, DocumentWindow& window, platform::Instant now);

// The playhead as the top bar reads it: date, time to tenths and UTC offset in `zone`, else
// in UTC.
std::string playhead_text(double media_time, const std::optional<std::string>& zone);

}  // namespace tavio
