#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tests {

// A function run in a process of its own, as a second game would be. The two talk in lines.
class ChildProcess {
 public:
  // What the function returns is the child's exit status.
  explicit ChildProcess(const std::function<int(ChildProcess&)>& body) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) throw std::runtime_error("no pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("no fork");
    if (pid_ == 0) {
      close(down[1]);
      close(up[0]);
      in_ = down[0];
      out_ = up[1];
      int status = 99;
      try {
        status = body(*this);
      } catch (...) {
      }
      _exit(status);
    }
    close(down[0]);
    close(up[1]);
    in_ = up[0];
    out_ = down[1];
  }
  // A program, which talks on its standard input and output. `environment` adds "NAME=value"s.
  ChildProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment)
      : ChildProcess([&](ChildProcess& self) {
          if (dup2(self.in_, STDIN_FILENO) < 0 || dup2(self.out_, STDOUT_FILENO) < 0) return 98;
          for (const std::string& variable : environment) putenv(strdup(variable.c_str()));
          std::vector<char*> arguments;
          for (const std::string& argument : command) arguments.push_back(strdup(argument.c_str()));
          arguments.push_back(nullptr);
          execv(arguments[0], arguments.data());
          return 97;
        }) {}
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    close(out_);
    close(in_);
    if (!ended_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }

  pid_t pid() const { return pid_; }

  void say(const std::string& line) const {
    const std::string text = line + '\n';
    if (write(out_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      throw std::runtime_error("the other end is gone");
    }
  }
  // Waits for the other end's next line; empty once it has gone.
  std::string hear() const {
    std::string line;
    for (char c; read(in_, &c, 1) == 1 && c != '\n';) line += c;
    return line;
  }

  void kill(int signal) const { ::kill(pid_, signal); }
  // Whether it has stopped, as by SIGSTOP, rather than ended.
  bool wait_until_stopped() {
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) != pid_) return false;
    ended_ = !WIFSTOPPED(status);
    return !ended_;
  }
  // The exit status, or the number of the signal that ended it, negated.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ended_ = false;
};

}  // namespace tests
