#pragma once
// A media-offset change applied to what is playing, without restarting the decoders: the
// group's plan, its sessions' spans and shared offsets, its sound and its timeline band move
// by the change, then the playhead seeks (keeping its place, or following the frame on screen
// when the user chose so).

#include <cstddef>
#include <string>
#include <vector>

namespace tavio {

class App;

// After the offsets of the listed assets of the group with that key changed by `seconds` in
// the document (a nudge, its undo or redo). Nothing for a change of 0 or not a number, or
// without a document; a key no plan has still seeks.
void rebuild_playback_sources(App& app, const std::string& key, double seconds, const std::vector<std::size_t>& assets);

}  // namespace tavio
