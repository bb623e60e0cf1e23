#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class device;
}

// Reads the partition search's 128 KiB blocks at 512-byte sector positions from a drive or an
// image. Block devices are read unbuffered (O_DIRECT) where they allow it, through an aligned
// buffer; a refused unbuffered read falls back to ordinary reads.
class block_reader_c {
 public:
  static constexpr size_t block_bytes = 131072;

  block_reader_c();
  ~block_reader_c();
  block_reader_c(const block_reader_c&) = delete;
  block_reader_c& operator=(const block_reader_c&) = delete;

  bool open(const std::string& path, std::string* error = nullptr);
  uint64_t size() const;
  bool direct() const;

  // The whole block that starts at `sector`, or null when the read fails or the device ends
  // inside the block. Valid until the next call.
  const uint8_t* read_block(uint64_t sector);
  // `count` sectors (at most a block's) from `sector`, in the same buffer: the last block is gone.
  const uint8_t* read_sectors(uint64_t sector, size_t count);
  // Why the last read_block gave null: the system's reason, or that the device ended inside it.
  const std::string& read_error() const { return read_error_; }

 private:
  std::unique_ptr<platform::device> device_;
  uint8_t* buffer_ = nullptr;  // owned; block_bytes + align_ bytes, aligned to align_
  size_t align_ = 4096;
  std::string read_error_;
};
