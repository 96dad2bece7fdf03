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

// Starts the program with `args` in `cwd` (empty: this process's folder). `env` adds or
// replaces variables ("NAME=value"); "NAME" alone removes one.
inline StartedProgram start_tavio(const std::vector<std::string>& args, const std::filesystem::path& scratch,
                                  std::vector<std::string> env = {}, std::optional<int> stdout_fd = {},
                                  const std::filesystem::path& cwd = {}) {
  // "state.json" goes to the scratch folder unless the test names a folder of its own.
  const bool own_state = std::any_of(env.begin(), env.end(), [](const std::string& e) {
    return e.rfind("ORVAN_TAVIO_STATE_DIR", 0) == 0;
  });
  if (!own_state) env.push_back("ORVAN_TAVIO_STATE_DIR=" + (scratch / "state").string());
  StartedProgram started;
  started.out_file = stdout_fd ? std::filesystem::path() : scratch / "out";
  started.err_file = scratch / "err";
  std::vector<std::string> environment;
  auto removed = [&](const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") return true;
    for (const std::string& e : env) {
      if (e.substr(0, e.find('=')) == name) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!removed(*e)) environment.emplace_back(*e);
  }
  for (const std::string& e : env) {
    if (e.find('=') != std::string::npos) environment.push_back(e);
  }
  const std::string program = tavio_executable().string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  started.pid = ::fork();
  if (started.pid == 0) {
    const int out = stdout_fd ? *stdout_fd : ::open(started.out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(started.err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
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
