#pragma once
// The times of a window's last drawn frames (seconds since start), kept for one second, and
// the frame rate they show.

#include <deque>

namespace tavio {

class FrameTimes {
 public:
  explicit FrameTimes(double window_seconds = 1.0) : window_(window_seconds) {}

  // Adds a frame drawn at `now` and forgets frames older than the window.
  void push(double now);
  // (count − 1) / (last − first); 0 with fewer than two frames or a span that is not positive.
  double rate() const;
  const std::deque<double>& times() const { return times_; }

 private:
  double window_;
  std::deque<double> times_;
};

}  // namespace tavio
