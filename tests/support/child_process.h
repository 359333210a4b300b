#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tests {

// Kills a process once a wait for it has gone on too long, which ends the wait.
class Deadline {
 public:
  // Far longer than anything that a child is waited for takes, even on a loaded machine.
  static constexpr std::chrono::seconds limit{30};

  explicit Deadline(pid_t process) : process_(process), thread_([this] { watch(); }) {}
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  ~Deadline() {
    {
      const std::scoped_lock lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  // What `wait` returns. A test that waited past the limit fails.
  template <class Wait>
  auto within(const char* what, Wait wait) {
    {
      const std::scoped_lock lock(mutex_);
      until_ = std::chrono::steady_clock::now() + limit;
    }
    changed_.notify_all();
    auto result = wait();
    const std::scoped_lock lock(mutex_);
    until_.reset();
    if (std::exchange(killed_, false)) {
      ADD_FAILURE() << "waited over " << limit.count() << " s for a child to " << what
                    << "; it was killed";
    }
    return result;
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      if (!until_) {
        changed_.wait(lock);
      } else if (changed_.wait_until(lock, *until_) == std::cv_status::timeout && until_ &&
                 std::chrono::steady_clock::now() >= *until_) {
        ::kill(process_, SIGKILL);
        killed_ = true;
        until_.reset();
      }
    }
  }

  pid_t process_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<std::chrono::steady_clock::time_point> until_;
  bool killed_ = false;
  bool stopping_ = false;
  std::thread thread_;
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
    // Only the parent's waits: a child has no thread to watch with.
    deadline_ = std::make_unique<Deadline>(pid_);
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
  template <class Wait>
  std::invoke_result_t<Wait> within(const char* what, Wait wait) const {
    return deadline_ ? deadline_->within(what, wait) : wait();
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ended_ = false;
  std::unique_ptr<Deadline> deadline_;
};

}  // namespace tests
