#pragma once
// The boat a window's new comments go to.

#include <optional>
#include <string>

#include "tavio/platform/event_loop.h"

namespace tavio {

class App;

// None without a document or without boats; else the first boat of the window's selection (the
// document's default selection when the window has none of its own) when the document has it,
// else the document's first boat.
std::optional<std::string> primary_boat_key(const App& app, platform::WindowId window);

}  // namespace tavio
