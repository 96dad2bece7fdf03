#pragma once
// The documents that later launches of the program handed to this one: the single-instance
// server appends them from its own thread, the event-loop turn takes them all at once.

#include <filesystem>
#include <vector>

namespace tavio::platform {

// Appends paths in arrival order (any thread).
void add_forwarded_documents(std::vector<std::filesystem::path> paths);

// Empties the list and returns its paths in arrival order.
std::vector<std::filesystem::path> take_forwarded_documents();

}  // namespace tavio::platform
