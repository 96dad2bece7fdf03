/*
 * Searches the tail bytes of a file for the Insta360 trailer magic nearest the end, reads the
 * trailer size that sits 8 bytes before it, and then walks the bytes before the magic as runs of
 * printable ASCII. The model name comes from the first run of at least kMinTextRun characters that
 * contains the "Insta360 " prefix.
 */
#include "datasource/geometry/insta360_tail.h"

#include <algorithm>
#include <string_view>

#include "base/unicode_space.h"
#include "datasource/media/text.h"

namespace datasource {

namespace {

constexpr std::size_t kMinTextRun = 9;
constexpr std::string_view kModelPrefix = "Insta360 ";

bool printable(std::uint8_t c) { return c >= 32 && c <= 126; }

// The name runs from the prefix to the end of the run, with white space trimmed. Text before the
// prefix in the same run is dropped.
std::optional<std::string> model_in_run(std::string_view run) {
  const auto at = run.find(kModelPrefix);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view name = base::trim_unicode_white_space(run.substr(at));
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

}  // namespace

std::optional<Insta360Tail> read_insta360_tail(ByteView tail) {
  const std::size_t magic_size = kInsta360TrailerMagic.size();
  if (tail.size() < magic_size) return std::nullopt;
  std::optional<std::size_t> magic;
  // The search counts down from the last possible start, so the magic nearest the end wins.
  for (std::size_t pos = tail.size() - magic_size + 1; pos-- > 0;) {
    if (as_chars(tail.subspan(pos, magic_size)) == kInsta360TrailerMagic) {
      magic = pos;
      break;
    }
  }
  if (!magic) return std::nullopt;

  Insta360Tail result;
  // With fewer than 8 bytes before the magic, trailer_size stays 0.
  if (*magic >= 8) result.trailer_size = static_cast<std::uint32_t>(*read_le(tail, *magic - 8, 4));

  const std::string_view body = as_chars(tail.first(*magic));
  std::size_t pos = 0;
  // Stops at the first run that yields a name. A long run without the prefix is skipped whole.
  while (pos < body.size() && !result.model_name) {
    if (!printable(static_cast<std::uint8_t>(body[pos]))) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < body.size() && printable(static_cast<std::uint8_t>(body[end]))) ++end;
    if (end - pos >= kMinTextRun) result.model_name = model_in_run(body.substr(pos, end - pos));
    pos = end;
  }
  return result;
}

}  // namespace datasource
