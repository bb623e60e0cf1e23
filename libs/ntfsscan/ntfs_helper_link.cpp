/*
 * Runs one helper process per link and talks to it over a Unix socket pair, whose child end
 * becomes the helper's standard input and output. start spawns the helper. send writes a header
 * and its payload in one stream. receive reads a header, checks its length, then reads the payload
 * through a 64 KiB buffer that read_exact refills. Each refill waits at most the time limit. Any
 * failure goes through fail, which records the reason and the exit status if the helper has
 * already ended, then stop kills and reaps it. The program path and the time limit are
 * process-wide settings guarded by one mutex.
 */
#include "ntfs_helper_link.h"

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/paths.h"

// Passed to posix_spawn so the helper inherits this process's environment.
extern char** environ;

namespace {

// Shared by every link; read under the mutex so another thread may change them at any time.
std::mutex settings_mutex;
std::string program_override;
int limit_ms = 60000;

std::string exit_text(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  if (WIFEXITED(status)) return "exited with code " + std::to_string(WEXITSTATUS(status));
  return "ended";
}

}  // namespace

void ntfs_helper_link_c::set_program(const std::string& path) {
  std::lock_guard lock(settings_mutex);
  program_override = path;
}

std::string ntfs_helper_link_c::program() {
  std::lock_guard lock(settings_mutex);
  return program_override.empty() ? platform::find_helper_program("tovadrin-ntfs-helper") : program_override;
}

void ntfs_helper_link_c::set_time_limit(int milliseconds) {
  std::lock_guard lock(settings_mutex);
  limit_ms = milliseconds;
}

int ntfs_helper_link_c::time_limit() {
  std::lock_guard lock(settings_mutex);
  return limit_ms;
}

bool ntfs_helper_link_c::start(const std::string& path, uint64_t offset, uint64_t length) {
  // Ends any helper this link already runs, so its process and socket are not left behind when fd_
  // and pid_ are replaced.
  stop();
  failure_.clear();
  int sv[2];
  // CLOEXEC keeps both ends out of other spawned children; dup2 in the child clears it on
  // descriptors 0 and 1.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    failure_ = std::string("socketpair: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
  const std::string exe = program();
  const std::string off = std::to_string(offset), len = std::to_string(length);
  char* argv[] = {const_cast<char*>(exe.c_str()), const_cast<char*>(path.c_str()),
                  const_cast<char*>(off.c_str()), const_cast<char*>(len.c_str()), nullptr};
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
  int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's end, so when the helper exits, reads on sv[0] see end of file
  // rather than waiting forever.
  close(sv[1]);
  if (rc != 0) {
    close(sv[0]);
    failure_ = exe + ": " + std::strerror(rc);
    return false;
  }
  pid_ = pid;
  fd_ = sv[0];
  // Bytes buffered from an earlier helper must not be read as this one's messages.
  buffer_pos_ = buffer_len_ = 0;
  return true;
}

void ntfs_helper_link_c::stop() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    // SIGKILL cannot be caught; waitpid, retried on EINTR, then reaps the child so no zombie
    // remains.
    kill(pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  pid_ = -1;
}

void ntfs_helper_link_c::fail(const std::string& why) {
  failure_ = why;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  if (pid_ > 0) {
    // A helper that closed its end has usually ended already: report how.
    int status = 0;
    pid_t done = 0;
    // Polls up to 50 times, 2 ms apart, so at most about 100 ms, for an exit status to report.
    for (int i = 0; i < 50 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i) usleep(2000);
    if (done == pid_) {
      failure_ += " (" + exit_text(status) + ")";
      // Already reaped, so stop must not signal or wait on a process ID the system may reuse.
      pid_ = -1;
    }
  }
  stop();
}

bool ntfs_helper_link_c::send(uint32_t type, const void* payload, uint32_t length) {
  if (fd_ < 0) return false;
  ntfs_protocol::header_s header{type, length};
  std::vector<char> message(sizeof header + length);
  std::memcpy(message.data(), &header, sizeof header);
  if (length) std::memcpy(message.data() + sizeof header, payload, length);
  size_t done = 0;
  while (done < message.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE that would end
    // this process.
    ssize_t n = ::send(fd_, message.data() + done, message.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail("helper stopped taking requests");
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ntfs_helper_link_c::read_exact(char* out, size_t length) {
  using clock = std::chrono::steady_clock;
  const int limit = time_limit();
  while (length > 0) {
    if (buffer_pos_ == buffer_len_) {
      // The deadline covers one refill, not a whole message: with the default 60000 ms, each recv
      // may wait up to 60 s, and an EINTR during poll keeps the same deadline.
      auto deadline = clock::now() + std::chrono::milliseconds(limit);
      for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left < 0) left = 0;
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r == 0) {
          char text[64];
          std::snprintf(text, sizeof text, "helper gave no answer within %.1f s", limit / 1000.0);
          fail(text);
          return false;
        }
        break;
      }
      ssize_t n = recv(fd_, buffer_.data(), buffer_.size(), 0);
      // An interrupted recv restarts the outer loop; the buffer is still empty, so it polls again
      // with a fresh deadline.
      if (n < 0 && errno == EINTR) continue;
      // Zero means the helper closed its end.
      if (n <= 0) {
        fail("helper stopped answering");
        return false;
      }
      buffer_pos_ = 0;
      buffer_len_ = static_cast<size_t>(n);
    }
    size_t take = std::min(length, buffer_len_ - buffer_pos_);
    std::memcpy(out, buffer_.data() + buffer_pos_, take);
    buffer_pos_ += take;
    out += take;
    length -= take;
  }
  return true;
}

bool ntfs_helper_link_c::receive(ntfs_protocol::header_s& header, std::vector<char>& payload,
                                 uint32_t max_payload) {
  if (fd_ < 0) return false;
  if (!read_exact(reinterpret_cast<char*>(&header), sizeof header)) return false;
  // Checked before resizing, so a bogus length cannot force a huge allocation.
  if (header.length > max_payload) {
    fail("helper sent a malformed message (type " + std::to_string(header.type) + ", " +
         std::to_string(header.length) + " bytes)");
    return false;
  }
  payload.resize(header.length);
  return read_exact(payload.data(), header.length);
}
