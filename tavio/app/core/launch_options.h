#pragma once
// What the command line gives the application, and the reading of the command line's words.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tavio/state/usage_mode.h"

namespace tavio {

// A headless sweep of seeks: from `from` to `to` and back once per `period` seconds, `hz`
// seeks per second.
struct ScrubTest {
  double from = 0;
  double to = 0;
  double hz = 0;
  double period = 8.0;

  bool operator==(const ScrubTest&) const = default;
};

struct LaunchOptions {
  std::optional<std::filesystem::path> open_path;
  std::optional<double> run_seconds;
  std::optional<double> start_time;  // absolute UTC epoch seconds
  bool headless = false;
  std::optional<std::string> capture_name;
  std::filesystem::path capture_dir = ".";
  std::optional<ScrubTest> scrub_test;
  UsageMode usage_mode = UsageMode::Auto;
  bool second_instance = false;
};

// A word that ends the process as soon as it is met.
enum class EarlyExit {
  Version,         // "-V", "--version": print the version line, code 0
  BuildNumber,     // "--build-number": print the build number, code 0
  ScrubTestUsage,  // a "--scrub-test" without four numbers and hz > 0: usage line, code 2
};

struct CommandLine {
  LaunchOptions options;
  std::optional<std::filesystem::path> dump_path;  // "--dump": print the report and end
  std::optional<EarlyExit> early_exit;             // the words after it were not read
};

inline constexpr std::string_view kScrubTestUsage = "usage: --scrub-test <from> <to> <hz> <secs> (all numeric, hz>0)";
inline constexpr std::string_view kSetUsageUsage = "usage: --set-usage <auto|dev|off>";

// Reads the words after the program path, in order; later words overwrite earlier ones. An
// option that takes values takes the next words whatever they are. Other words that begin with
// "--" are ignored and take no value; any other word is a document path.
CommandLine read_command_line(std::span<const std::string_view> words);

// The first "--set-usage" among the words, which is handled before everything else.
struct SetUsageRequest {
  std::optional<std::string_view> value;  // none when it is the last word
};
std::optional<SetUsageRequest> find_set_usage(std::span<const std::string_view> words);

// The usage-reporting mode of this run: ORVAN_TAVIO_USAGE when set and understood, else
// development when CI is truthy, else the stored mode.
UsageMode decide_usage_mode(std::optional<std::string_view> usage_variable, std::optional<std::string_view> ci_variable,
                            UsageMode stored);

// Decimal floating-point text with an optional sign, fraction and exponent; the words for
// infinity and not-a-number are accepted too.
std::optional<double> parse_number(std::string_view text);

// A UTC date-time text, else a number of epoch seconds; none unless the result is finite.
std::optional<double> parse_start_time(std::string_view text);

}  // namespace tavio
