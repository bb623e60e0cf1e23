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
  ntfs_protocol::header_s header{type, length};
  const auto* h = reinterpret_cast<const char*>(&header);
  out_.insert(out_.end(), h, h + sizeof header);
  const auto* p = static_cast<const char*>(payload);
  out_.insert(out_.end(), p, p + length);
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
