#pragma once
#include <cstdint>
#include <functional>

namespace platform {
class device;
}
struct ntfs_file_record_s;

// One pass over a volume (or a disk) from its first byte to its last for FILE records of master
// file tables wherever they lie: each 512-byte boundary is tested, each byte read once, in
// blocks, with one record's worth of bytes carried across a block's end. Memory stays that of one
// block whatever the size of the device.
class ntfs_record_pass_c {
 public:
  // `found` gets each sound record with its byte offset in the device; `go_on` gets the fraction
  // done after each block and ends the pass when it answers false. False when the device itself
  // failed (unreadable sectors come back as zeros and are passed over).
  using found_fn = std::function<void(uint64_t offset, const ntfs_file_record_s& record)>;
  using go_on_fn = std::function<bool(double done)>;
  static bool run(platform::device& device, const found_fn& found, const go_on_fn& go_on);

  static constexpr size_t block_bytes = size_t{4} << 20;
};
