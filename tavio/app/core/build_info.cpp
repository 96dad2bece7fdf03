/*
 * Supplies the build number (TAVIO_BUILD_NUMBER, else "0"), an empty build tag, and the version
 * line joining them.
 */
#include "tavio/app/core/build_info.h"

#include <fmt/format.h>

#ifndef TAVIO_BUILD_NUMBER
#define TAVIO_BUILD_NUMBER "0"
#endif

namespace tavio {

std::string_view build_number() { return TAVIO_BUILD_NUMBER; }

std::string_view build_tag() { return ""; }

std::string version_line() { return fmt::format("{} {} (build {}{})", kProductName, kVersion, build_number(), build_tag()); }

}  // namespace tavio
