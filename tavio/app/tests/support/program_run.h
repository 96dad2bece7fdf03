#pragma once
// Runs the built tavio program as a user would: an argument vector (no shell), no display, the
// environment given (its "state.json" in the scratch folder unless the environment names one), standard output and standard error captured in files of a scratch folder
// (or standard output handed a descriptor of the test's choosing); waited for at once, or
// started to run beside the test.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace tavio::testing {

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How many times `part` stands in `text` (a program's log lines, say), without overlapping.
inline std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

inline std::filesystem::path tavio_executable() { return std::filesystem::path(TAVIO_BINARY_DIR) / "bin" / "tavio"; }

struct ProgramRun {
  int code = -1;    // -1 when a signal ended the program
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

// A program started and not yet waited for.
struct StartedProgram {
  pid_t pid = -1;
  std::filesystem::path out_file;  // empty when standard output went to a descriptor
  std::filesystem::path err_file;
};

// The program's argument vector and environment as a started program gets them: `env` adds or
// replaces variables ("NAME=value"), "NAME" alone removes one; no display unless `env` names
// one; "state.json" goes to the scratch folder unless `env` names a folder of its own. Made
// before fork(), so that the child only executes it.
class TavioCommand {
 public:
  TavioCommand(const std::vector<std::string>& args, const std::filesystem::path& scratch, std::vector<std::string> env)
      : program_(tavio_executable().string()) {
    const bool own_state = std::any_of(env.begin(), env.end(), [](const std::string& e) {
      return e.rfind("ORVAN_TAVIO_STATE_DIR", 0) == 0;
    });
    if (!own_state) env.push_back("ORVAN_TAVIO_STATE_DIR=" + (scratch / "state").string());
    auto removed = [&](const std::string& entry) {
      const std::string name = entry.substr(0, entry.find('='));
      if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") return true;
      for (const std::string& e : env) {
        if (e.substr(0, e.find('=')) == name) return true;
      }
      return false;
    };
    for (char** e = environ; *e != nullptr; ++e) {
      if (!removed(*e)) environment_.emplace_back(*e);
    }
    for (const std::string& e : env) {
      if (e.find('=') != std::string::npos) environment_.push_back(e);
    }
    args_.push_back(program_);
    args_.insert(args_.end(), args.begin(), args.end());
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    for (std::string& e : environment_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  TavioCommand(const TavioCommand&) = delete;
  TavioCommand& operator=(const TavioCommand&) = delete;

  // Runs the program in place of this process (a child just made by fork()).
  [[noreturn]] void exec() const {
    ::execve(program_.c_str(), argv_.data(), envp_.data());
    ::_exit(127);
  }

 private:
  std::string program_;
  std::vector<std::string> args_;
  std::vector<std::string> environment_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Starts the program with `args` in `cwd` (empty: this process's folder), its environment as
// TavioCommand makes it.
inline StartedProgram start_tavio(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                                  std::vector<std::string> env = {}, std::optional<int> stdout_fd = {},
                                  const std::filesystem::path& cwd = {}) {
  const TavioCommand command(args, scratch, std::move(env));
  StartedProgram started;
  started.out_file = stdout_fd ? std::filesystem::path() : scratch / "out";
  started.err_file = scratch / "err";
  started.pid = ::fork();
  if (started.pid == 0) {
    const int out = stdout_fd ? *stdout_fd : ::open(started.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(started.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    command.exec();
  }
  return started;
}

// Starts the program as start_tavio does, with standard input, output and error closed, as a
// launcher that closed them leaves a program; nothing it writes is kept.
inline StartedProgram start_tavio_without_standard_streams(const std::vector<std::string>& args,
                                                           const std::filesystem::path& scratch,
                                                           std::vector<std::string> env = {}) {
  const TavioCommand command(args, scratch, std::move(env));
  StartedProgram started;
  started.pid = ::fork();
  if (started.pid == 0) {
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::close(fd);
    command.exec();
  }
  return started;
}

// Waits for a started program and reads what it wrote.
inline ProgramRun finish_tavio(const StartedProgram& started) {
  int status = 0;
  ::waitpid(started.pid, &status, 0);
  ProgramRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  run.out = started.out_file.empty() ? "" : read_text_file(started.out_file);
  run.err = read_text_file(started.err_file);
  return run;
}

// `env` adds or replaces variables ("NAME=value"); "NAME" alone removes one.
inline ProgramRun run_tavio(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                            const std::vector<std::string>& env = {}, std::optional<int> stdout_fd = {},
                            const std::filesystem::path& cwd = {}) {
  return finish_tavio(start_tavio(args, scratch, env, stdout_fd, cwd));
}

// Runs another program with an argument vector (looked up in PATH); its exit code and standard
// output.
inline std::pair<int, std::string> run_command(const std::vector<std::string>& argv) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {-1, ""};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipe_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace tavio::testing
