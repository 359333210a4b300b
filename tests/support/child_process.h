#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace tests {

// Kills the process that a wait is for once the wait has gone on too long, which ends the wait. An
// alarm, not a thread: a child forked while another thread holds a lock would inherit it held.
class Deadline {
 public:
  // Far longer than anything that a child is waited for takes, even on a loaded machine.
  static constexpr unsigned limit_seconds = 30;

  // What `wait` returns. A test that waited past the limit fails.
  template <class Wait>
  static std::invoke_result_t<Wait> within(pid_t process, const char* what, Wait wait) {
    struct sigaction on_alarm{};
    on_alarm.sa_handler = [](int) {
      if (waited_for > 0) ::kill(waited_for, SIGKILL);
      killed = 1;
    };
    on_alarm.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &on_alarm, nullptr);
    waited_for = process;
    killed = 0;
    alarm(limit_seconds);
    auto result = wait();
    alarm(0);
    waited_for = 0;
    if (killed) {
      ADD_FAILURE() << "waited over " << limit_seconds << " s for a child to " << what
                    << "; it was killed";
    }
    return result;
  }

 private:
  static inline volatile std::sig_atomic_t waited_for = 0;
  static inline volatile std::sig_atomic_t killed = 0;
};

// A function run in a process of its own, as a second game would be. The two talk in lines. Every
// wait for the child has a deadline, past which the child is killed and the test fails.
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
      waitpid(pid_, nullptr, 0);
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
    return within("say a line", [&] {
      std::string line;
      for (char c; read(in_, &c, 1) == 1 && c != '\n';) line += c;
      return line;
    });
  }

  void kill(int signal) const { ::kill(pid_, signal); }
  // Whether it has stopped, as by SIGSTOP, rather than ended.
  bool wait_until_stopped() {
    const int status = within("stop", [&] {
      int status = 0;
      waitpid(pid_, &status, WUNTRACED);
      return status;
    });
    ended_ = !WIFSTOPPED(status);
    return !ended_;
  }
  // The exit status, or the number of the signal that ended it, negated.
  int wait() {
    const int status = within("end", [&] {
      int status = 0;
      waitpid(pid_, &status, 0);
      return status;
    });
    ended_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

 private:
  // Only the parent's waits: in the child, the pid is 0.
  template <class Wait>
  std::invoke_result_t<Wait> within(const char* what, Wait wait) const {
    return pid_ > 0 ? Deadline::within(pid_, what, wait) : wait();
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ended_ = false;
};

}  // namespace tests
