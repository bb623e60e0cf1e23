#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ntfs_protocol.h"

// The helper's end of the socket to the library: reads requests, sends buffered messages.
// Any failure means the library has gone, and the helper simply ends.
class helper_channel_c {
 public:
  explicit helper_channel_c(int fd) : fd_(fd) {}
  // The next request; false at the end of input.
  bool receive(ntfs_protocol::header_s& header, std::vector<char>& payload);
  void send(uint32_t type, const void* payload, uint32_t length);  // buffered
  // One message whose payload is `head` followed by `tail`.
  void send(uint32_t type, const void* head, uint32_t head_length, const void* tail, uint32_t tail_length);
  void flush();

 private:
  bool read_exact(void* out, size_t length);

  int fd_;
  std::vector<char> out_;
};
