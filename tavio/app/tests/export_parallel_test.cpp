/*
 * Checks export_parallelism against a table of optional override strings and processor counts. An
 * accepted override is digits with an optional leading plus that fit 64 bits; it is logged as
 * written, raised to at least one job and capped at the processor count. Anything else, or no
 * value, gives one job and no log line.
 */
#include <gtest/gtest.h>

#include "tavio/app/core/export_parallel.h"

namespace tavio {
namespace {

TEST(ExportParallelismTest, Table) {
  struct Case {
    std::optional<std::string_view> value;
    std::uint64_t processors;
    std::uint64_t jobs;
    const char* line;
  };
  const Case cases[] = {
      {std::nullopt, 8, 1, ""},
      {"3", 8, 3, "export parallelism overridden to 3"},
      {"0", 8, 1, "export parallelism overridden to 0"},
      {"+2", 8, 2, "export parallelism overridden to 2"},
      {"-1", 8, 1, ""},
      {"2 ", 8, 1, ""},
      {"", 8, 1, ""},
      {"+", 8, 1, ""},
      {"1.5", 8, 1, ""},
      {"18446744073709551616", 8, 1, ""},  // does not fit 64 bits
      {"18446744073709551615", 8, 8, "export parallelism overridden to 18446744073709551615"},
      // Never more jobs than processors.
      {"64", 2, 2, "export parallelism overridden to 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? std::string(*c.value) : "unset");
    const ExportParallelism p = export_parallelism(c.value, c.processors);
    EXPECT_EQ(p.max_jobs, c.jobs);
    EXPECT_EQ(p.log_line, c.line);
  }
}

}  // namespace
}  // namespace tavio
