#pragma once
// Helpers of the benchmarks that measure whole operations in a child process, so that the
// peak memory is the operation's own: running the child, sampling its resident memory split
// into anonymous and file-backed pages, and the machine's load while it ran.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace bench_support {

inline double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The 1, 5 and 15 minute load averages, as /proc/loadavg gives them.
inline std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// This process's resident memory in MiB, from /proc/self/status.
struct Resident {
  double anon = 0;   // RssAnon: heap, stacks, private copies
  double file = 0;   // RssFile: pages of mapped files
  double shmem = 0;  // RssShmem
  double total() const { return anon + file + shmem; }
};

inline Resident resident_now() {
  std::ifstream in("/proc/self/status");
  Resident r;
  std::string key;
  double kib = 0;
  std::string unit;
  while (in >> key) {
    if (key == "RssAnon:" || key == "RssFile:" || key == "RssShmem:") {
      in >> kib >> unit;
      (key == "RssAnon:" ? r.anon : key == "RssFile:" ? r.file : r.shmem) = kib / 1024.0;
    } else {
      std::getline(in, unit);
    }
  }
  return r;
}

// Samples the resident memory every millisecond on a thread of its own, keeping each kind's
// peak and the peak of their sum. The starting figures are taken once the thread runs, so that
// its own stack does not count as growth.
class ResidentSampler {
 public:
  ResidentSampler() {
    thread_ = std::thread([this] {
      start_ = resident_now();
      peak_ = start_;
      peak_total_ = start_.total();
      started_ = true;
      while (!stop_.load()) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    while (!started_.load()) std::this_thread::yield();
  }
  ~ResidentSampler() { stop(); }
  void stop() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
      sample();
    }
  }
  const Resident& at_start() const { return start_; }
  const Resident& peak() const { return peak_; }
  double peak_total() const { return peak_total_; }

 private:
  void sample() {
    const Resident r = resident_now();
    peak_.anon = std::max(peak_.anon, r.anon);
    peak_.file = std::max(peak_.file, r.file);
    peak_.shmem = std::max(peak_.shmem, r.shmem);
    peak_total_ = std::max(peak_total_, r.total());
  }
  Resident start_;
  Resident peak_;
  double peak_total_ = 0;
  std::atomic<bool> started_{false};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct ChildRun {
  double wall_s = 0;
  double max_rss_mib = 0;  // the kernel's peak resident set of the child
  bool ok = false;
  std::string report;  // what the child wrote back
};

// Runs `body` in a child process; it returns its report text, or an empty one on failure.
template <class F>
ChildRun run_in_child(F body) {
  std::fflush(stdout);
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    const std::string report = body();
    const ssize_t n = ::write(pipe_fds[1], report.data(), report.size());
    (void)n;
    std::fflush(stdout);
    ::_exit(report.empty() ? 1 : 0);
  }
  ::close(pipe_fds[1]);
  ChildRun run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) run.report.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.wall_s = seconds_since(start);
  run.max_rss_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!run.ok) std::fprintf(stderr, "child failed\n");
  return run;
}

// Runs a shell command in a child; its wall time and peak memory.
inline ChildRun run_command(const std::string& command) {
  return run_in_child([&]() -> std::string { return std::system(command.c_str()) == 0 ? "ok" : ""; });
}

}  // namespace bench_support
