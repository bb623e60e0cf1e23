#pragma once
#include <QByteArray>
#include <cstdint>
#include <map>

#include "engines/raw/content/content_reader.h"
#include "sigscan/sigscan.h"

// One carved file's bytes read from the device for its metadata: from its offset on, in whole
// 64 KiB blocks of the device, the last few kept, and at most `budget` bytes in all.
class carved_reader_c : public content_reader_i {
 public:
  carved_reader_c(sc_handle device, uint64_t offset, uint64_t size, uint64_t budget = 4 << 20)
      : device_(device), offset_(offset), size_(size), budget_(budget) {}
  uint64_t size() const override { return size_; }
  QByteArray read(uint64_t at, uint32_t length) override;

 private:
  const QByteArray* block(uint64_t index);

  static constexpr uint64_t block_size = 64 * 1024;
  sc_handle device_;
  uint64_t offset_, size_, budget_;
  std::map<uint64_t, QByteArray> blocks_;
};
