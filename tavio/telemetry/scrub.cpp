#include "tavio/telemetry/scrub.h"

namespace tavio::telemetry {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a path: blanks and closing quotes or brackets.
bool ends_path(char c) {
  return is_blank(c) || c == '"' || c == '\'' || c == ')' || c == ']' || c == '}' || c == '>';
}

// Characters after which a "/" begins a path.
bool opens_path(char c) {
  return is_blank(c) || c == '"' || c == '\'' || c == '(' || c == '[' || c == '{' || c == '<' || c == '=' ||
         c == ',' || c == ';';
}

bool starts_path(const char* text, std::size_t size, std::size_t at) {
  if (at > 0 && !opens_path(text[at - 1])) return false;
  if (text[at] == '/') return true;
  return text[at] == '~' && at + 1 < size && text[at + 1] == '/';
}

// The end of the word starting at `from` and whether it holds a "/".
std::size_t word_end(const char* text, std::size_t size, std::size_t from, bool& has_slash) {
  has_slash = false;
  std::size_t end = from;
  while (end < size && !ends_path(text[end])) {
    if (text[end] == '/') has_slash = true;
    ++end;
  }
  return end;
}

// The end of the path starting at `from`: its first word, then each following word that holds
// a "/" (but does not start a path of its own), joined by single blanks.
std::size_t path_end(const char* text, std::size_t size, std::size_t from) {
  bool has_slash = false;
  std::size_t end = word_end(text, size, from, has_slash);
  while (end + 1 < size && text[end] == ' ' && text[end + 1] != '/' && !ends_path(text[end + 1])) {
    const std::size_t next = word_end(text, size, end + 1, has_slash);
    if (!has_slash) break;
    end = next;
  }
  return end;
}

}  // namespace

std::size_t scrub_paths_into(const char* text, std::size_t size, char* out, std::size_t capacity) {
  std::size_t written = 0;
  auto put = [&](char c) {
    if (written < capacity) out[written++] = c;
  };
  std::size_t i = 0;
  while (i < size) {
    if (!starts_path(text, size, i)) {
      put(text[i++]);
      continue;
    }
    const std::size_t end = path_end(text, size, i);
    // The last part: after the last "/" that is not at the very end ("/a/b/" gives "b").
    std::size_t last = end;
    while (last > i + 1 && text[last - 1] == '/') --last;
    std::size_t part = last;
    while (part > i && text[part - 1] != '/') --part;
    if (part == i || part == last) {
      put('/');  // the root alone
    } else {
      for (std::size_t k = part; k < last; ++k) put(text[k]);
    }
    i = end;
  }
  return written;
}

std::string scrub_paths(std::string_view text) {
  std::string out(text.size(), '\0');
  out.resize(scrub_paths_into(text.data(), text.size(), out.data(), out.size()));
  return out;
}

}  // namespace tavio::telemetry
