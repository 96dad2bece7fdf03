#include "tavio/platform/tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

extern char** environ;

namespace tavio::platform::testing {
namespace {

pid_t server_pid = -1;

void stop(pid_t& pid) {
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
}

void stop_server() { stop(server_pid); }

// Starts a server (its process id into `pid`) and waits until it accepts connections; its
// display name, or an empty text after the reason was printed.
std::string launch(pid_t& pid, const std::vector<std::string>& extra_arguments) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string displayfd = std::to_string(fds[1]);
  std::vector<std::string> argv = {"Xvfb", "-displayfd", displayfd, "-screen", "0", "1024x768x24",
                                   "-nolisten", "tcp", "-noreset"};
  argv.insert(argv.end(), extra_arguments.begin(), extra_arguments.end());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    std::fprintf(stderr, "Xvfb could not be started: %s (install the xvfb package)\n", std::strerror(spawned));
    close(fds[0]);
    pid = -1;
    return {};
  }
  // The server writes its display number and a newline once it accepts connections.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (number.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0) {
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  if (number.find('\n') == std::string::npos) {
    std::fprintf(stderr, "Xvfb did not report a display\n");
    stop(pid);
    return {};
  }
  number.resize(number.find('\n'));
  return ":" + number;
}

}  // namespace

std::string start_xvfb() {
  static std::once_flag once;
  static std::string display;
  std::call_once(once, [] {
    display = launch(server_pid, {});
    if (server_pid > 0) std::atexit(stop_server);
  });
  // On every call: a test before may have left no display (to prove a run without one).
  if (!display.empty()) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("WAYLAND_DISPLAY");
  }
  return display;
}

PrivateXvfb::PrivateXvfb(const std::vector<std::string>& extra_arguments)
    : display_(launch(pid_, extra_arguments)) {}

PrivateXvfb::~PrivateXvfb() { stop(pid_); }

}  // namespace tavio::platform::testing
