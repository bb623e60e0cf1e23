/*
 * Reads a carved file's bytes through a small cache of 64 KiB device blocks. block loads each new
 * block once and charges its full size to the budget. When four blocks are held it drops the
 * lowest-numbered one, and once the budget cannot cover a block, reads come back short.
 */
#include "engines/raw/carved_reader_c.h"

#include <algorithm>

const QByteArray* carved_reader_c::block(uint64_t index) {
  if (const auto known = blocks_.find(index); known != blocks_.end()) return &known->second;
  // Cached blocks cost nothing; an uncached one costs 64 KiB even when it reads short.
  if (budget_ < block_size) return nullptr;
  budget_ -= block_size;
  if (blocks_.size() >= 4) blocks_.erase(blocks_.begin());
  const uint64_t start = index * block_size;
  QByteArray bytes(block_size, '\0');
  qsizetype got = 0;
  // The 64-bit offset is passed to the seek as low and high 32-bit halves.
  if (sc_seek(device_, static_cast<uint32_t>(start), static_cast<uint32_t>(start >> 32), 0) >= 0)
    while (got < bytes.size()) {
      const int n = sc_read(device_, bytes.data() + got, static_cast<uint32_t>(bytes.size() - got));
      if (n <= 0) break;
      got += n;
    }
  bytes.truncate(got);
  return &blocks_.emplace(index, std::move(bytes)).first->second;
}

QByteArray carved_reader_c::read(uint64_t at, uint32_t length) {
  QByteArray out;
  if (at >= size_) return out;
  uint64_t want = std::min<uint64_t>(length, size_ - at);
  uint64_t device_at = offset_ + at;
  while (want > 0) {
    const QByteArray* b = block(device_at / block_size);
    const uint64_t within = device_at % block_size;
    // A missing block, or an offset past a short block, ends the read with fewer bytes.
    if (!b || within >= uint64_t(b->size())) break;
    const uint64_t take = std::min<uint64_t>(want, uint64_t(b->size()) - within);
    out.append(b->constData() + within, static_cast<qsizetype>(take));
    want -= take;
    device_at += take;
  }
  return out;
}
