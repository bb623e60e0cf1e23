#include "engines/exfat/exfat_bitmap_c.h"

#include <algorithm>
#include <cstring>

#include "engines/exfat/exfat_data_reader_c.h"
#include "engines/exfat/exfat_volume_c.h"

namespace {

constexpr size_t piece = 1 << 20;

}  // namespace

bool exfat_bitmap_c::load(exfat_volume_c& volume, const exfat_data_s& data, uint64_t length) {
  bits_.clear();
  cluster_count_ = volume.geometry().cluster_count;
  const uint64_t needed = (uint64_t{cluster_count_} + 7) / 8;
  // Grown as it is read: a length the volume cannot back takes no memory.
  exfat_data_reader_c reader(volume, data, std::min(length, needed));
  for (;;) {
    const size_t at = bits_.size();
    bits_.resize(at + piece);
    const int64_t got = reader.next(bits_.data() + at, piece);
    bits_.resize(at + size_t(std::max<int64_t>(got, 0)));
    if (got <= 0) break;
  }
  bits_.shrink_to_fit();
  return !bits_.empty();
}

int exfat_bitmap_c::in_use(uint64_t cluster) const {
  if (cluster < 2 || cluster - 2 >= cluster_count_) return 1;
  const uint64_t bit = cluster - 2;
  if (bit / 8 >= bits_.size()) return -1;
  return (bits_[bit / 8] >> (bit % 8)) & 1;
}

uint64_t exfat_bitmap_c::first_not_free(uint64_t first, uint64_t count, int* state) const {
  for (uint64_t i = 0; i < count;) {
    const uint64_t cluster = first + i;
    const uint64_t bit = cluster - 2;
    if (cluster >= 2 && bit % 64 == 0 && count - i >= 64 && bit + 64 <= cluster_count_ &&
        (bit + 64) / 8 <= bits_.size()) {
      uint64_t word = 0;
      std::memcpy(&word, bits_.data() + bit / 8, sizeof word);
      if (word == 0) {
        i += 64;
        continue;
      }
    }
    if (const int used = in_use(cluster); used != 0) return *state = used, i;
    ++i;
  }
  return count;
}
