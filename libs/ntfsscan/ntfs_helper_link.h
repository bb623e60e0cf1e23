#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ntfs_protocol.h"

// The library's end of one helper process: starts it, exchanges messages with it, and ends it.
// Every wait for the helper is bounded by the time limit; a helper that crashes, hangs or breaks
// the protocol is killed and the link reports why.
class ntfs_helper_link_c {
 public:
  // The helper program; by default tovadrin-ntfs-helper as platform::find_helper_program finds it.
  static void set_program(const std::string& path);
  static std::string program();
  // Longest wait for any one message from the helper (default 60 s).
  static void set_time_limit(int milliseconds);
  static int time_limit();

  ntfs_helper_link_c() = default;
  ~ntfs_helper_link_c() { stop(); }
  ntfs_helper_link_c(const ntfs_helper_link_c&) = delete;
  ntfs_helper_link_c& operator=(const ntfs_helper_link_c&) = delete;

  // Starts the helper on the byte range [offset, offset + length) of `path`.
  bool start(const std::string& path, uint64_t offset, uint64_t length);
  bool running() const { return pid_ > 0; }
  bool send(uint32_t type, const void* payload, uint32_t length);
  // Next message; its payload must be at most `max_payload` bytes.
  bool receive(ntfs_protocol::header_s& header, std::vector<char>& payload, uint32_t max_payload);
  // Kills and reaps the helper (it only reads, so nothing is lost).
  void stop();
  // Ends a helper that broke the protocol, keeping `why` as the failure.
  void abandon(const std::string& why) { fail(why); }
  // What went wrong with the last failed start, send or receive.
  const std::string& failure() const { return failure_; }

 private:
  bool read_exact(char* out, size_t length);
  void fail(const std::string& why);

  pid_t pid_ = -1;
  int fd_ = -1;
  std::vector<char> buffer_ = std::vector<char>(64 * 1024);
  size_t buffer_pos_ = 0;
  size_t buffer_len_ = 0;
  std::string failure_;
};
