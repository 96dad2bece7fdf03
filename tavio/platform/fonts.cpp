/*
 * Finds font files through fontconfig. find_font_file asks for the closest match to a family and
 * optional style, and accepts it only when the match's family (and its style, if one was asked
 * for) equals the request ignoring case. find_gui_fonts looks up the five fonts the GUI uses in
 * turn and stops at the first one missing.
 */
#include "tavio/platform/fonts.h"

#include <fontconfig/fontconfig.h>
#include <fmt/format.h>
#include <strings.h>

#include <mutex>

namespace tavio::platform {

base::Result<std::string> find_font_file(const std::string& family, const std::string& style) {
  // fontconfig's configuration is process-wide; set it up once.
  static std::once_flag once;
  static FcConfig* config = nullptr;
  // call_once runs the load a single time even when callers race. A failed load leaves the config
  // null, so every later call fails with the same error.
  std::call_once(once, [] { config = FcInitLoadConfigAndFonts(); });
  if (config == nullptr) return base::make_error("fonts: fontconfig could not load its configuration");

  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!style.empty()) FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
  // FcFontMatch returns the closest installed font rather than only exact matches. That is why the
  // family and style are compared after matching.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (match == nullptr) return base::make_error(fmt::format("fonts: no font matches \"{}\"", family));

  FcChar8* matched_family = nullptr;
  FcChar8* matched_style = nullptr;
  FcChar8* file = nullptr;
  std::string found_family;
  std::string found_style;
  // The strings are copied out before FcPatternDestroy, because the pointers that
  // FcPatternGetString fills in point into the match pattern.
  std::string path;
  if (FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch) {
    found_family = reinterpret_cast<const char*>(matched_family);
  }
  if (FcPatternGetString(match, FC_STYLE, 0, &matched_style) == FcResultMatch) {
    found_style = reinterpret_cast<const char*>(matched_style);
  }
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) path = reinterpret_cast<const char*>(file);
  FcPatternDestroy(match);
  // A different family or a match with no file is an error that names the closest family. For
  // example, asking for "Symbola" when it is absent reports whichever family fontconfig chose in
  // its place.
  if (strcasecmp(found_family.c_str(), family.c_str()) != 0 || path.empty()) {
    return base::make_error(fmt::format("fonts: \"{}\" is not installed (the closest font is \"{}\")", family,
                                        found_family));
  }
  if (!style.empty() && strcasecmp(found_style.c_str(), style.c_str()) != 0) {
    return base::make_error(fmt::format("fonts: \"{} {}\" is not installed (the closest font is \"{} {}\")", family,
                                        style, found_family, found_style));
  }
  return path;
}

base::Result<FontFiles> find_gui_fonts() {
  FontFiles files;
  auto proportional = find_font_file("DejaVu Sans");
  // Each lookup returns its error at once, so the order of the lookups decides which missing font
  // is named when several are missing.
  if (!proportional) return std::move(proportional).take_error();
  auto monospace = find_font_file("DejaVu Sans Mono");
  if (!monospace) return std::move(monospace).take_error();
  auto symbols = find_font_file("Symbola");
  if (!symbols) return std::move(symbols).take_error();
  auto bold = find_font_file("DejaVu Sans", "Bold");
  if (!bold) return std::move(bold).take_error();
  auto oblique = find_font_file("DejaVu Sans", "Oblique");
  if (!oblique) return std::move(oblique).take_error();
  return FontFiles{std::move(*proportional), std::move(*monospace), std::move(*symbols), std::move(*bold),
                   std::move(*oblique)};
}

}  // namespace tavio::platform
