/*
 * Parses command-line words into launch options or an early exit, and decides the usage-reporting
 * mode. read_command_line walks the words once, and its next lambda advances the shared index when
 * an option takes a value. find_set_usage scans separately because --set-usage is handled before
 * the other words, so read_command_line only skips its value. Numbers go through parse_number,
 * which limits strtod to decimal text.
 */
#include "tavio/app/core/launch_options.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/time/utc.h"
#include "tavio/platform/env_flag.h"

namespace tavio {

std::optional<double> parse_number(std::string_view text) {
  // strtod skips leading whitespace itself, so it is refused here; trailing characters are refused
  // by the end check.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  // strtod also reads hexadecimal numbers and "nan(...)"; decimal text and the plain words only.
  for (char c : text) {
    // Refusing these characters anywhere in the text stops hexadecimal input and "nan(...)".
    if (c == 'x' || c == 'X' || c == '(') return std::nullopt;
  }
  // The copy gives strtod a NUL-terminated string, which a string_view need not be.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // Any unread character, as in "12abc", makes the whole text fail.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_start_time(std::string_view text) {
  std::optional<double> t = base::parse_iso_time(text);
  if (!t) t = parse_number(text);
  // Words such as "inf" or "nan" pass parse_number but are refused as start times here.
  if (!t || !std::isfinite(*t)) return std::nullopt;
  return t;
}

CommandLine read_command_line(std::span<const std::string_view> words) {
  CommandLine line;
  LaunchOptions& o = line.options;
  std::size_t i = 0;
  // The value after the current word, when there is one; taking it moves past it.
  auto next = [&]() -> std::optional<std::string_view> {
    if (i + 1 >= words.size()) return std::nullopt;
    return words[++i];
  };
  for (; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word == "-V" || word == "--version") {
      line.early_exit = EarlyExit::Version;
      return line;
    } else if (word == "--build-number") {
      line.early_exit = EarlyExit::BuildNumber;
      return line;
    } else if (word == "--dump") {
      // Resetting first means that a flag given as the last word clears an earlier value: "--open
      // a.mp4 --open" leaves no open_path.
      line.dump_path.reset();
      if (auto v = next()) line.dump_path = std::filesystem::path(std::string(*v));
    } else if (word == "--open") {
      o.open_path.reset();
      if (auto v = next()) o.open_path = std::filesystem::path(std::string(*v));
    } else if (word == "--secs") {
      o.run_seconds.reset();
      if (auto v = next()) o.run_seconds = parse_number(*v);
    } else if (word == "--start") {
      o.start_time.reset();
      if (auto v = next()) o.start_time = parse_start_time(*v);
    } else if (word == "--capture") {
      o.headless = true;
      o.capture_name.reset();
      if (auto v = next()) o.capture_name = std::string(*v);
    } else if (word == "--capture-dir") {
      // Without a value, the previous capture directory stays.
      if (auto v = next()) o.capture_dir = std::filesystem::path(std::string(*v));
    } else if (word == "--offscreen") {
      o.headless = true;
    } else if (word == "--scrub-test") {
      // All four values must be numbers, else the usage exit. The third (hz) must be greater than
      // 0, and NaN also fails this test.
      double values[4];
      for (double& value : values) {
        const std::optional<std::string_view> v = next();
        const std::optional<double> number = v ? parse_number(*v) : std::nullopt;
        if (!number) {
          line.early_exit = EarlyExit::ScrubTestUsage;
          return line;
        }
        value = *number;
      }
      if (!(values[2] > 0)) {
        line.early_exit = EarlyExit::ScrubTestUsage;
        return line;
      }
      // The period is fixed at 8 seconds, and the fourth value becomes the run time.
      o.scrub_test = ScrubTest{values[0], values[1], values[2], 8.0};
      o.run_seconds = values[3];
      o.headless = true;
    } else if (word == "--set-usage") {
      next();  // handled before the other words
    } else if (word.starts_with("--")) {
      // Not an option of this program: ignored, takes no value.
    } else {
      // A later bare word replaces an earlier document path.
      o.open_path = std::filesystem::path(std::string(word));
    }
  }
  return line;
}

std::optional<SetUsageRequest> find_set_usage(std::span<const std::string_view> words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "--set-usage") continue;
    SetUsageRequest request;
    if (i + 1 < words.size()) request.value = words[i + 1];
    return request;
  }
  return std::nullopt;
}

UsageMode decide_usage_mode(std::optional<std::string_view> usage_variable, std::optional<std::string_view> ci_variable,
                            UsageMode stored) {
  if (usage_variable) {
    // A value that is not understood falls back to the CI check and then to the stored mode.
    if (const std::optional<UsageMode> mode = parse_usage_mode(*usage_variable)) return *mode;
  }
  if (platform::env_flag_truthy(ci_variable)) return UsageMode::Development;
  return stored;
}

}  // namespace tavio
