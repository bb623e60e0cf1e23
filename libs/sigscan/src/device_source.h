// A candidate file's bytes on the device being scanned: the bytes the scan's blocks in flight hold
// are used in place, the rest is read from the device. A stop request ends the data.
#pragma once
#include "block_reader.h"
#include "byte_source.h"
#include "scan_control.h"

namespace sigscan {

class device_source : public byte_source {
 public:
  device_source(block_reader& blocks, uint64_t start, const uint8_t* prefix, size_t prefix_length,
                uint64_t limit, const scan_control& control)
      : byte_source(prefix, prefix_length, limit), blocks_(blocks), start_(start), control_(control) {}

 protected:
  const uint8_t* at_hand(uint64_t offset, size_t* got) override;
  int64_t fetch(uint64_t offset, uint8_t* buffer, size_t n) override;

 private:
  block_reader& blocks_;
  uint64_t start_;
  const scan_control& control_;
  block_reader::block last_;  // the block found last: walkers mostly read on in it
};

}  // namespace sigscan
