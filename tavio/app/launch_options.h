#pragma once
// What the command line gives the application, and the reading of the options the
// application core needs so far (the full option grammar lives here too once it is built).

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tavio {

// A headless sweep of seeks: from `from` to `to` and back once per `period` seconds, `hz`
// seeks per second.
struct ScrubTest {
  double from = 0;
  double to = 0;
  double hz = 0;
  double period = 8.0;
};

struct LaunchOptions {
  std::optional<std::filesystem::path> open_path;
  std::optional<double> run_seconds;
  std::optional<double> start_time;
  bool headless = false;
  std::optional<std::string> capture_name;
  std::filesystem::path capture_dir = ".";
  std::optional<ScrubTest> scrub_test;
  bool second_instance = false;
};

// Reads the words after the program path: --offscreen, --secs N, --capture NAME,
// --capture-dir DIR, --open PATH and bare document paths (the last one wins). Other words
// that begin with "--" are ignored and take no value.
LaunchOptions parse_launch_options(std::span<const std::string_view> words);

// Decimal floating-point text with an optional sign, fraction and exponent; the words for
// infinity and not-a-number are accepted too.
std::optional<double> parse_number(std::string_view text);

}  // namespace tavio
