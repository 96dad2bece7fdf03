#pragma once
// How many export jobs may run at once: 1 unless ORVAN_TAVIO_EXPORT_PARALLEL holds a
// decimal count (optional leading "+", digits only, fitting 64 bits); 0 counts as 1 and more
// jobs than processors never run at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavio {

struct ExportParallelism {
  std::uint64_t max_jobs = 1;
  // The line to log when the variable was taken; empty otherwise.
  std::string log_line;
};

// `value` is the variable's text (none when unset); `processors` at least 1.
ExportParallelism export_parallelism(std::optional<std::string_view> value, std::uint64_t processors);

// The same from the environment and the number of processors of this machine.
ExportParallelism export_parallelism_from_environment();

}  // namespace tavio
