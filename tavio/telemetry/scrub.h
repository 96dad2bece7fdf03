#pragma once
// No path leaves the machine: every absolute path in an outgoing text is cut to its last part
// ("read /home/ann/races/Fjord.tvd3: No such file" becomes "read Fjord.tvd3: No such file").
//
// A path starts with "/" (or "~/") at the start of the text or after a blank, a quote, an
// opening bracket, "=", "," or ";" (so the "//" of a web address is left alone) and runs to the
// next blank or closing quote or bracket; a blank followed by a word that holds a "/" continues
// it, since folder names may hold blanks.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavio::telemetry {

std::string scrub_paths(std::string_view text);

// The same into a caller's buffer, without allocating (safe in a signal handler). Writes at
// most `capacity` bytes and returns how many; the result is never longer than the text.
std::size_t scrub_paths_into(const char* text, std::size_t size, char* out, std::size_t capacity);

}  // namespace tavio::telemetry
