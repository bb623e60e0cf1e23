#include "helper/helper_channel.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t max_request = 64;
constexpr size_t flush_at = 64 * 1024;

}  // namespace

bool helper_channel_c::read_exact(void* out, size_t length) {
  auto* p = static_cast<char*>(out);
  while (length > 0) {
    ssize_t n = read(fd_, p, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

bool helper_channel_c::receive(ntfs_protocol::header_s& header, std::vector<char>& payload) {
  flush();
  if (!read_exact(&header, sizeof header) || header.length > max_request) return false;
  payload.resize(header.length);
  return read_exact(payload.data(), header.length);
}

void helper_channel_c::send(uint32_t type, const void* payload, uint32_t length) {
  send(type, payload, length, nullptr, 0);
}

void helper_channel_c::send(uint32_t type, const void* head, uint32_t head_length, const void* tail,
                            uint32_t tail_length) {
  const ntfs_protocol::header_s header{type, head_length + tail_length};
  const size_t at = out_.size();
  out_.resize(at + sizeof header + head_length + tail_length);
  char* p = out_.data() + at;
  std::memcpy(p, &header, sizeof header);
  if (head_length) std::memcpy(p + sizeof header, head, head_length);
  if (tail_length) std::memcpy(p + sizeof header + head_length, tail, tail_length);
  if (out_.size() >= flush_at) flush();
}

void helper_channel_c::flush() {
  size_t done = 0;
  while (done < out_.size()) {
    ssize_t n = write(fd_, out_.data() + done, out_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(0);  // the library has gone
    done += static_cast<size_t>(n);
  }
  out_.clear();
}
