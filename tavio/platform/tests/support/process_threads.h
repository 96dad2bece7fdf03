#pragma once
// The threads of this process as the system lists them, for tests that check a thread is
// started, named and gone again.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tavio::testing {

struct ProcessThread {
  std::string name;
  // Times the thread was switched out, waiting or not: each is one wake-up afterwards.
  std::uint64_t switches = 0;
};

inline std::vector<ProcessThread> process_threads() {
  std::vector<ProcessThread> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    ProcessThread thread;
    std::ifstream comm(task.path() / "comm");
    std::getline(comm, thread.name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        if (line.rfind(key, 0) == 0) thread.switches += std::stoull(line.substr(std::string(key).size()));
      }
    }
    threads.push_back(std::move(thread));
  }
  return threads;
}

inline std::size_t threads_named(const std::string& name) {
  std::size_t count = 0;
  for (const ProcessThread& thread : process_threads()) count += thread.name == name;
  return count;
}

// The summed switches of the threads with that name.
inline std::uint64_t switches_of(const std::string& name) {
  std::uint64_t switches = 0;
  for (const ProcessThread& thread : process_threads()) {
    if (thread.name == name) switches += thread.switches;
  }
  return switches;
}

}  // namespace tavio::testing
