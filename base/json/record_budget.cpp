/*
 * Adds each charge to a running total. When the total passes the limit, charge throws the refusal
 * text as a Failure.
 */
#include "base/json/record_budget.h"

#include <fmt/format.h>

#include "base/json/failure.h"

namespace base::json {

void RecordBudget::charge(uint64_t bytes) {
  if (!take(bytes)) fail(refusal());
}

bool RecordBudget::take(uint64_t bytes) {
  used_ += bytes;
  return used_ <= limit_;
}

std::string RecordBudget::refusal() const {
  return fmt::format("too large to open: its records would take more than {} MiB of memory", limit_ >> 20);
}

}  // namespace base::json
