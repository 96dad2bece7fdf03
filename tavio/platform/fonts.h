#pragma once
// The installed fonts the GUI draws with, found through fontconfig.

#include <string>

#include "base/result.h"

namespace tavio::platform {

struct FontFiles {
  std::string proportional;  // DejaVu Sans
  std::string monospace;     // DejaVu Sans Mono
  std::string symbols;       // Symbola, for the symbols the other two lack
};

// The file of the installed font family `family`; an error when fontconfig only offers a
// substitute of another family.
base::Result<std::string> find_font_file(const std::string& family);

base::Result<FontFiles> find_gui_fonts();

}  // namespace tavio::platform
