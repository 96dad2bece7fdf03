#pragma once
// Runs an installed command-line tool for fixture generation and interop checks, and captures
// its standard output. Arguments are single-quoted, so paths with blanks pass through whole.

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <sys/wait.h>

namespace datasource::testing {

inline std::string shell_quote(std::string_view arg) {
  std::string out = "'";
  for (char c : arg) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Standard output of the command, or nothing when it cannot start or exits non-zero.
inline std::optional<std::string> run_tool(std::initializer_list<std::string_view> args) {
  std::string command;
  for (auto a : args) command.append(shell_quote(a)).append(1, ' ');
  command += "2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buf[4096];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  const int status = ::pclose(pipe);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

inline bool tool_available(std::string_view name) {
  return run_tool({"sh", "-c", "command -v \"$0\"", name}).has_value();
}

}  // namespace datasource::testing
