// One scan of a device: every 512-byte sector start is tested against the enabled headers; a
// match is walked to find the file's end, reported once, and the scan goes on behind it.
#pragma once
#include <map>
#include <vector>

#include "block_reader.h"
#include "platform/device.h"
#include "scan_control.h"
#include "type_table.h"

namespace sigscan {

class carver {
 public:
  carver(const type_table& table, platform::device& device, raw_scan_context_s* context,
         sc_reached_callback_t reached = nullptr)
      : table_(table), device_(device), control_(context), reached_(reached) {}
  // Scans from the sector at or below `start` to the end of the device, or until stopped.
  // False when the device could not be read on (it went away): the scan ends where it was, not
  // at the device's end.
  bool run(uint64_t start = 0);

 private:
  // Tests the sector at `offset` (bytes from `data` on lie in memory), one the marks single out,
  // for headers and, with `text_start`, for text; returns where the scan goes on: past a
  // validated file, else the next sector; 0 when a stop came first.
  uint64_t examine(uint64_t offset, const uint8_t* data, size_t in_memory, bool text_start);
  // Marks each sector of `b` that a header stands in (first row) or that a text may begin in
  // (second row), on the reading thread; `before` as block_reader::marker gives it.
  void mark(const block_reader::block& b, const uint8_t* before, uint64_t* marks) const;
  void report(const char* ext, uint64_t offset, uint64_t size);
  void claim_pieces(const struct walk_result& found, uint64_t offset);
  uint64_t skip_claimed(uint64_t next);
  void reach(uint64_t position);

  const type_table& table_;
  platform::device& device_;
  scan_control control_;
  sc_reached_callback_t reached_;
  const class header_dispatch* dispatch_ = nullptr;
  block_reader* blocks_ = nullptr;
  std::vector<uint32_t> any_sector_;  // enabled types without a header of their own
  const class volume_map* map_ = nullptr;
  std::map<uint64_t, uint64_t> claimed_;  // later pieces of split files found: start -> end
};

}  // namespace sigscan
