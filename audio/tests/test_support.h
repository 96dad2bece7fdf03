#pragma once
// What the audio tests share: media times of a day in June 2024 (absolute epoch seconds, as the
// clock holds them), clocks that play from a moment, and the log lines an action writes.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "audio/mixer.h"

namespace audio::test {

constexpr double kT = 1'718'000'000.0;
const SteadyInstant kOrigin{};

// A clock that plays from `media_time` at instant `at`.
inline PlaybackClock playing_from(double media_time, SteadyInstant at, std::uint64_t generation = 0,
                                  double rate = 1.0) {
  PlaybackClock clock;
  clock.anchor = at;
  clock.base = media_time;
  clock.rate = rate;
  clock.paused = false;
  clock.seek_generation = generation;
  return clock;
}

// What `act` writes to standard error (the log lines).
inline std::string captured_log(const std::function<void()>& act) {
  testing::internal::CaptureStderr();
  act();
  return testing::internal::GetCapturedStderr();
}

}  // namespace audio::test
