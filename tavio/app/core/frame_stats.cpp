/*
 * Keeps frame timestamps in a deque trimmed to a trailing window and derives frames per second
 * from the span that remains.
 */
#include "tavio/app/core/frame_stats.h"

namespace tavio {

void FrameTimes::push(double now) {
  times_.push_back(now);
  while (!times_.empty() && now - times_.front() > window_) times_.pop_front();
}

double FrameTimes::rate() const {
  if (times_.size() < 2) return 0.0;
  const double span = times_.back() - times_.front();
  if (!(span > 0)) return 0.0;
  return static_cast<double>(times_.size() - 1) / span;
}

}  // namespace tavio
