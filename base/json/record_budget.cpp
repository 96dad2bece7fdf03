#include "base/json/record_budget.h"

#include <fmt/format.h>

#include "base/json/failure.h"

namespace base::json {

void RecordBudget::charge(uint64_t bytes) {
  used_ += bytes;
  if (used_ > limit_) {
    fail(fmt::format("too large to open: its records would take more than {} MiB of memory", limit_ >> 20));
  }
}

}  // namespace base::json
