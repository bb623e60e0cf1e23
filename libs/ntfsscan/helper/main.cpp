// tovadrin-ntfs-helper: reads one NTFS file system with the Sleuth Kit for the NTFS library.
//   tovadrin-ntfs-helper PATH OFFSET LENGTH
// Talks to the library over standard input (a socket, see ntfs_protocol.h). It runs apart because
// a broken file system can crash or hang the reader; the library then ends this process.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "helper/helper_channel.h"
#include "helper/helper_main.h"
#include "helper/tsk_volume.h"
#include "platform/unreadable_map.h"

using namespace ntfs_protocol;

namespace {

// Hostile sizes must not let the reader take the machine's memory. Sanitizer builds reserve huge
// address ranges and are left alone.
void limit_memory() {
#if !defined(__SANITIZE_ADDRESS__)
  rlimit limit{};
  limit.rlim_cur = limit.rlim_max = 4ULL << 30;
  setrlimit(RLIMIT_AS, &limit);
#endif
}

// The window the helper reads, and how much of it was known unreadable when last told.
struct source_s {
  std::string path;
  uint64_t offset = 0, length = 0, told = 0;
};

// Sends the volume's unreadable ranges when more became known since the last time.
void tell_unreadable(helper_channel_c& channel, source_s& source) {
  const auto ranges = platform::unreadable_map_for(source.path)->within(source.offset, source.length);
  const uint64_t bytes = platform::unreadable_bytes(ranges);
  if (bytes == source.told) return;
  source.told = bytes;
  std::vector<unreadable_s> out;
  for (const auto& r : ranges) {
    if (out.size() == max_data / sizeof(unreadable_s)) break;
    out.push_back({r.start, r.length, r.error, 0});
  }
  channel.send(msg_unreadable, out.data(), static_cast<uint32_t>(out.size() * sizeof(unreadable_s)));
}

void serve(helper_channel_c& channel, tsk_volume_c& volume, source_s& source) {
  header_s header{};
  std::vector<char> payload;
  while (channel.receive(header, payload)) {
    if (header.type == msg_scan && payload.size() == sizeof(range_s)) {
      range_s range;
      std::memcpy(&range, payload.data(), sizeof range);
      uint64_t end = range.first +
                     std::min(range.count, volume.end_record() - std::min(range.first, volume.end_record()));
      volume.scan(range.first, end, [&](const listed_record_s& r) {
        channel.send(msg_record, &r.fields, sizeof r.fields, r.name, 2 * r.units);
      });
      tell_unreadable(channel, source);
      channel.send(msg_batch_end, &end, sizeof end);
    } else if (header.type == msg_read && payload.size() == sizeof(uint64_t)) {
      uint64_t number = 0;
      std::memcpy(&number, payload.data(), sizeof number);
      platform::zero_filled_bytes() = 0;
      bool whole = volume.read(number, [&](const char* data, size_t length) {
        channel.send(msg_data, data, static_cast<uint32_t>(length));
        return true;
      });
      tell_unreadable(channel, source);
      if (const uint64_t damaged = platform::zero_filled_bytes())
        channel.send(msg_damaged, &damaged, sizeof damaged);
      int32_t status = whole ? 0 : EIO;
      channel.send(msg_data_end, &status, sizeof status);
    } else {
      return;  // not a request of ours
    }
  }
}

}  // namespace

int ntfs_helper_main(int argc, char* argv[]) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tovadrin-ntfs-helper PATH OFFSET LENGTH (started by the NTFS library)\n");
    return 2;
  }
  // The protocol keeps its own descriptor; stray library output goes to standard error.
  int fd = fcntl(0, F_DUPFD_CLOEXEC, 3);
  if (fd < 0) return 1;
  dup2(2, 1);
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0) dup2(null, 0);
  limit_memory();

  helper_channel_c channel(fd);
  tsk_volume_c volume;
  std::string error;
  ready_s ready{};
  source_s source{argv[1], std::strtoull(argv[2], nullptr, 10), std::strtoull(argv[3], nullptr, 10)};
  ready.status = volume.open(source.path, source.offset, source.length, &error);
  if (source.length == 0) source.length = UINT64_MAX - source.offset;
  tell_unreadable(channel, source);
  if (ready.status == 0) {
    ready.first = volume.first_record();
    ready.end = volume.end_record();
  }
  channel.send(msg_ready, &ready, sizeof ready);
  channel.flush();
  if (ready.status != 0) return 0;
  serve(channel, volume, source);
  return 0;
}
