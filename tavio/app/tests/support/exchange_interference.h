#pragma once
// Another program acting at a chosen moment of a save's last step, for tests that save through
// the program's own path: while one of these lives, every exchange of two names (renameat2 with
// RENAME_EXCHANGE) that this process makes is counted from 1, and the action is run just before
// each, told its number, on the thread that asked for the exchange. The test binary's own
// renameat2 stands in front of the C library's for that; with none alive it passes straight
// through.

#include <functional>

namespace tavio::testing {

class ExchangeInterference {
 public:
  explicit ExchangeInterference(std::function<void(int)> act);
  ~ExchangeInterference();
  ExchangeInterference(const ExchangeInterference&) = delete;
  ExchangeInterference& operator=(const ExchangeInterference&) = delete;

  // The exchanges asked for so far.
  int exchanges() const;
};

}  // namespace tavio::testing
