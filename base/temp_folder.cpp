/*
 * Picks the folder for temporary files from the environment, falling back to /tmp.
 */
#include "base/temp_folder.h"

#include <cstdlib>

namespace base {

std::filesystem::path temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

}  // namespace base
