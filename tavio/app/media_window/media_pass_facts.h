#pragma once
// What a media window's pass reads of the application besides its snapshot: the groups as its
// header lists them and the interpretation bar's state for the selected files.

#include <vector>

#include "datasource/loading/loaded_document.h"
#include "present/media_window/media_bar_state.h"
#include "tavio/app/media_window/media_frame_snapshot.h"
#include "tavio/app/media_window/media_group_entries.h"

namespace tavio {

class App;

std::vector<MediaGroupEntry> media_window_groups(const App& app, const datasource::LoadedDocument* document);

// The selected files' time facts (in selection order) read into the bar's state.
present::MediaBarState media_window_bar_state(const App& app, const datasource::LoadedDocument* document,
                                              const MediaFrameSnapshot& snapshot, const MediaSelection& selection);

// The wall clock now, in Unix time.
double unix_now();

}  // namespace tavio
