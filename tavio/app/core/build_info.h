#pragma once
// The program's name, version and the build it comes from.

#include <string>
#include <string_view>

namespace tavio {

inline constexpr std::string_view kProductName = "Orvan Tavio";
inline constexpr std::string_view kVersion = "3.0.0-alpha.4";
// The product name and version, as window titles show them.
inline constexpr std::string_view kProductTitle = "Orvan Tavio 3.0.0-alpha.4";

// A decimal number fixed when the program is built (the UTC date and time of the commit it was
// built from, as digits YYYYMMDDHHMM; 0 when the build did not know it).
std::string_view build_number();
// Marks a build apart from the released ones; empty in this build.
std::string_view build_tag();

// "Orvan Tavio 3.0.0-alpha.4 (build N)" and the build tag inside the parentheses.
std::string version_line();

}  // namespace tavio
