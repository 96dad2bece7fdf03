#pragma once
// The export queue as the worker crash test drives it: a fresh queue of its own, one job at a
// time.

#include <memory>

#include "tavio/telemetry/crash_test.h"

namespace tavio {

std::unique_ptr<telemetry::CrashTestQueue> make_crash_test_queue();

}  // namespace tavio
