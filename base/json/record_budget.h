#pragma once
// A limit on the memory the records read from one JSON text may take. The readers of lists and
// maps charge what each growth allocates, so that a text of many tiny values (a few bytes each in
// the text, a record of hundreds of bytes each once read) is refused when it passes the limit,
// before memory runs out.

#include <cstdint>
#include <string>

namespace base::json {

class RecordBudget {
 public:
  explicit RecordBudget(uint64_t limit_bytes) : limit_(limit_bytes) {}

  // Fails the read with the over-budget message once the charges pass the limit.
  void charge(uint64_t bytes);
  // Counts as `charge` does, for callers outside the readers: false once the charges pass the
  // limit, and `refusal` says why.
  bool take(uint64_t bytes);
  std::string refusal() const;

  // For a budget that grows with the text read: the charges so far stay and count against it.
  void set_limit(uint64_t limit_bytes) { limit_ = limit_bytes; }
  // Whether the charges have passed the limit.
  bool exceeded() const { return used_ > limit_; }

  uint64_t used() const { return used_; }

 private:
  uint64_t limit_;
  uint64_t used_ = 0;
};

}  // namespace base::json
