#include "platform/smart_query.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {

namespace {

// A drive behind a hanging bridge can keep smartctl waiting; the list does not wait that long.
constexpr auto answer_time = std::chrono::seconds(15);
constexpr size_t largest_report = 4u << 20;
constexpr int exec_failed = 127;

[[noreturn]] void run_child(int out, const std::string& device_path) {
  const int null_fd = open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDERR_FILENO);
  }
  dup2(out, STDOUT_FILENO);
  const char* const arguments[] = {"smartctl", "-j", "-H", "-A", "-i", device_path.c_str(), nullptr};
  // Debian installs it in /usr/sbin, which a user's PATH may lack.
  execv("/usr/sbin/smartctl", const_cast<char* const*>(arguments));
  execvp("smartctl", const_cast<char* const*>(arguments));
  _exit(exec_failed);
}

}  // namespace

bool query_smart(const std::string& device_path, std::string* json) {
  json->clear();
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  const pid_t child = fork();
  if (child < 0) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    return false;
  }
  if (child == 0) run_child(pipe_fds[1], device_path);
  close(pipe_fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + answer_time;
  bool timed_out = false;
  char buffer[65536];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait_for{pipe_fds[0], POLLIN, 0};
    const int ready = left.count() > 0 ? poll(&wait_for, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = true;
      break;
    }
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (json->size() < largest_report) json->append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  if (timed_out) kill(child, SIGKILL);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out || (WIFEXITED(status) && WEXITSTATUS(status) == exec_failed && json->empty())) {
    json->clear();
    return false;
  }
  return true;
}

}  // namespace platform
