/*
 * Reads a device from start to end in blocks of block_bytes and tests every 512-byte offset for a
 * FILE record. A candidate sized by ntfs_record_size is checked in full by read_ntfs_file_record
 * and reported with its device offset.
 */
#include "engines/ntfs/ntfs_record_pass.h"

#include <cstring>
#include <vector>

#include "engines/ntfs/ntfs_file_record.h"
#include "platform/device.h"

bool ntfs_record_pass_c::run(platform::device& device, const found_fn& found, const go_on_fn& go_on) {
  constexpr size_t largest_record = 4096;
  std::vector<uint8_t> buffer(largest_record + block_bytes);
  ntfs_file_record_s record;
  uint64_t base = 0;  // device offset of buffer[0]
  size_t have = 0;
  const uint64_t size = device.size();
  while (base + have < size) {
    const int64_t got = device.read(base + have, buffer.data() + have, block_bytes);
    if (got <= 0) return false;
    have += static_cast<size_t>(got);
    const bool last = base + have >= size;
    size_t at = 0;
    for (; at + 512 <= have; at += 512) {
      const uint8_t* candidate = buffer.data() + at;
      if (std::memcmp(candidate, "FILE", 4) != 0) continue;
      const size_t record_size = ntfs_record_size(candidate);
      if (record_size == 0) continue;
      if (at + record_size > have) {
        if (last) continue;
        break;  // its rest comes with the next block
      }
      if (read_ntfs_file_record(candidate, record_size, &record)) found(base + at, record);
    }
    if (last) break;
    // What the loop did not reach (less than a record) goes before the next block.
    std::memmove(buffer.data(), buffer.data() + at, have - at);
    base += at;
    have -= at;
    // Cancelling ends the pass as a success.
    if (go_on && !go_on(double(base) / double(size))) return true;
  }
  if (go_on) go_on(1.0);
  return true;
}
