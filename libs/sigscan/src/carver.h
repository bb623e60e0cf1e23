// One scan of a device: every 512-byte sector start is tested against the enabled headers; a
// match is walked to find the file's end, reported once, and the scan goes on behind it.
#pragma once
#include "platform/device.h"
#include "scan_control.h"
#include "type_table.h"

namespace sigscan {

class carver {
 public:
  carver(const type_table& table, platform::device& device, raw_scan_context_s* context)
      : table_(table), device_(device), control_(context) {}
  void run();

 private:
  // Tests the sector at `offset` (bytes from `data` on lie in memory); returns where the scan
  // goes on: past a validated file, or 0 to go on at the next sector.
  uint64_t examine(uint64_t offset, const uint8_t* data, size_t in_memory);
  void report(const char* ext, uint64_t offset, uint64_t size);

  const type_table& table_;
  platform::device& device_;
  scan_control control_;
  const class header_dispatch* dispatch_ = nullptr;
};

}  // namespace sigscan
