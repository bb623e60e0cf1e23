// A split file's bytes: another source's bytes with the gaps between the file's pieces left out.
// The gap search of the walkers reads a candidate joining through it, and the layout of a carved
// file is checked through it at write time.
#pragma once
#include <vector>

#include "walkers.h"

namespace sigscan {

class gapped_source : public byte_source {
 public:
  // `gaps` in file order, each at or after the previous one's `at`. `under` must outlive this.
  gapped_source(byte_source& under, std::vector<gap_s> gaps);

  // Where the file's byte `offset` lies in the source underneath.
  uint64_t under_offset(uint64_t offset) const;

 protected:
  const uint8_t* at_hand(uint64_t offset, size_t* got) override;
  int64_t fetch(uint64_t offset, uint8_t* buffer, size_t n) override;

 private:
  static uint64_t limit_of(byte_source& under, const std::vector<gap_s>& gaps);
  byte_source& under_;
  std::vector<gap_s> gaps_;
};

}  // namespace sigscan
