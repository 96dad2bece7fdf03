#pragma once
// The installed fonts the GUI draws with, found through fontconfig.

#include <string>

#include "base/result.h"

namespace tavio::platform {

struct FontFiles {
  std::string proportional;  // DejaVu Sans
  std::string monospace;     // DejaVu Sans Mono
  std::string symbols;       // Symbola, for the symbols the other two lack
  std::string bold;          // DejaVu Sans Bold, for strong text
  std::string oblique;       // DejaVu Sans Oblique, for emphasis
};

// The file of the installed font family `family` in `style` ("Bold", "Oblique"; empty: the
// regular face); an error when fontconfig only offers a substitute of another family or style.
base::Result<std::string> find_font_file(const std::string& family, const std::string& style = {});

base::Result<FontFiles> find_gui_fonts();

}  // namespace tavio::platform
