#pragma once
#include <cstddef>
#include <cstdint>

// Where the exFAT layer reads bytes of a volume: the platform's device object in the program,
// memory in tests and fuzzing. Offsets are bytes from the volume's first byte.
class exfat_source_i {
 public:
  virtual ~exfat_source_i() = default;
  // Reads up to `length` bytes at `offset`: the bytes read (fewer only at the end of the volume),
  // or -1 when the read failed.
  virtual int64_t read(uint64_t offset, void* destination, size_t length) = 0;
  // Copies up to `length` bytes at `offset` to `out_fd` at its position without passing them
  // through the caller: the bytes copied, fewer (by default none) where the source cannot.
  virtual int64_t copy_to(uint64_t, int, size_t) { return 0; }
  // The volume's size in bytes as the source holds it.
  virtual uint64_t size() const = 0;
};
