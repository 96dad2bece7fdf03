#include "tavio/platform/process.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>
#include <thread>

extern char** environ;

namespace tavio::platform {
namespace {

// posix_spawn set-up for a program started for the user: its own argument vector, and SIGPIPE
// back at its default (this program ignores it, so that its own writes report a closed reader
// as an error; a helper gets what a program started from a shell would have).
class Spawn {
 public:
  explicit Spawn(const std::vector<std::string>& argv) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
    args_.reserve(argv.size() + 1);
    for (const auto& arg : argv) args_.push_back(const_cast<char*>(arg.c_str()));
    args_.push_back(nullptr);
  }
  ~Spawn() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;

  void open_null(int fd, int flags) { posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0); }

  // The child's id, or the error number.
  int run(pid_t& pid) { return posix_spawnp(&pid, args_[0], &actions_, &attributes_, args_.data(), environ); }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
  std::vector<char*> args_;
};

// Puts `fd` at `target` in a child about to exec, open across the exec. Only calls that are
// safe between fork() and exec.
bool move_to(int fd, int target) {
  if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
  return ::dup2(fd, target) == target;
}

// Starts a helper whose answer this process waits for: standard input from /dev/null, output
// and errors to the descriptors given, SIGPIPE back at its default. Made by fork(), unlike the
// programs started for the user, so that the fork handlers let it end with this process (a
// dialog left on screen by a program that has ended answers nobody). The child's error number
// comes back through a pipe that a successful exec closes. 0, or the error number.
int fork_helper(const std::vector<std::string>& argv, int out_fd, int err_fd, pid_t& pid) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return errno;
  pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0 && move_to(null, STDIN_FILENO) && move_to(out_fd, STDOUT_FILENO) && move_to(err_fd, STDERR_FILENO)) {
      ::signal(SIGPIPE, SIG_DFL);
      ::execvp(args[0], args.data());
    }
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(report[1], &error, sizeof error);
    ::_exit(127);
  }
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return error;
  }
  ::close(report[1]);
  int error = 0;
  ssize_t n = -1;
  while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (n != static_cast<ssize_t>(sizeof error)) return 0;
  // Not started: the child that could not become the helper is collected here.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return error;
}

// Reads both pipes to their end, whichever has data first (a helper that fills one pipe while
// the other is not read would otherwise never finish).
void read_both(int out_fd, int err_fd, std::string& out, std::string& err) {
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_count = 2;
  char buffer[4096];
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
}

int exit_code_of(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

base::Result<ProcessOutput> run_process(const std::vector<std::string>& argv) {
  if (argv.empty()) return base::make_error("run: no program given");
  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return base::make_error(fmt::format("run {}: {}", argv[0], std::strerror(errno)));
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    const int error = errno;
    close(out_pipe[0]);
    close(out_pipe[1]);
    return base::make_error(fmt::format("run {}: {}", argv[0], std::strerror(error)));
  }

  pid_t pid = -1;
  const int started = fork_helper(argv, out_pipe[1], err_pipe[1], pid);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (started != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    return base::make_error(fmt::format("run {}: {}", argv[0], std::strerror(started)));
  }

  ProcessOutput output;
  read_both(out_pipe[0], err_pipe[0], output.out, output.err);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return base::make_error(fmt::format("run {}: {}", argv[0], std::strerror(errno)));
  }
  output.exit_code = exit_code_of(status);
  return output;
}

base::Result<pid_t> start_process(const std::vector<std::string>& argv) {
  if (argv.empty()) return base::make_error("run: no program given");
  Spawn spawn(argv);
  spawn.open_null(STDIN_FILENO, O_RDONLY);
  spawn.open_null(STDOUT_FILENO, O_WRONLY);
  pid_t pid = -1;
  if (const int spawned = spawn.run(pid); spawned != 0) {
    return base::make_error(fmt::format("run {}: {}", argv[0], std::strerror(spawned)));
  }
  // Collected when it ends, so that it never lingers as a zombie (unless no thread can start).
  try {
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
  return pid;
}

}  // namespace tavio::platform
