/*
 * Lower-cases by converting the UTF-8 to an ICU string, applying root-locale case rules, then
 * converting back.
 */
#include "base/unicode_case.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace base {

std::string unicode_lower(std::string_view text) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  s.toLower(icu::Locale::getRoot());
  std::string out;
  s.toUTF8String(out);
  return out;
}

}  // namespace base
