// A candidate file's bytes on the device being scanned: the part already in the scan's block is
// used in place, the rest is read from the device. A stop request ends the data.
#pragma once
#include "byte_source.h"
#include "platform/device.h"
#include "scan_control.h"

namespace sigscan {

class device_source : public byte_source {
 public:
  device_source(platform::device& device, uint64_t start, const uint8_t* prefix, size_t prefix_length,
                uint64_t limit, const scan_control& control)
      : byte_source(prefix, prefix_length, limit), device_(device), start_(start), control_(control) {}

 protected:
  int64_t fetch(uint64_t offset, uint8_t* buffer, size_t n) override;

 private:
  platform::device& device_;
  uint64_t start_;
  const scan_control& control_;
};

}  // namespace sigscan
