/*
 * Turns the export-parallelism variable's text into a job limit. Anything but an optional plus
 * sign and digits is refused, and the count is capped by the processor count.
 */
#include "tavio/app/core/export_parallel.h"

#include <charconv>
#include <cstdlib>
#include <thread>

#include <fmt/format.h>

namespace tavio {
namespace {

std::optional<std::uint64_t> parse_count(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // An empty text or a lone "+" is refused here; the digit check below refuses signs, spaces and
  // "-1".
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports a value beyond 64 bits as an error, which gives none.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

ExportParallelism export_parallelism(std::optional<std::string_view> value, std::uint64_t processors) {
  ExportParallelism result;
  if (!value) return result;
  const auto count = parse_count(*value);
  if (!count) return result;
  // The log line shows the count as written, so "0" logs 0 but allows 1 job, and "16" on 4
  // processors allows 4.
  result.log_line = fmt::format("export parallelism overridden to {}", *count);
  // Each job decodes and encodes video on its own threads: more jobs than processors would
  // only slow every job down.
  result.max_jobs = std::min(std::max<std::uint64_t>(*count, 1), std::max<std::uint64_t>(processors, 1));
  return result;
}

ExportParallelism export_parallelism_from_environment() {
  const char* value = std::getenv("ORVAN_TAVIO_EXPORT_PARALLEL");
  const unsigned processors = std::thread::hardware_concurrency();
  return export_parallelism(value ? std::optional<std::string_view>(value) : std::nullopt,
                            processors == 0 ? 1 : processors);
}

}  // namespace tavio
