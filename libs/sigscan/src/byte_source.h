// The bytes of one candidate file, from its first byte on, up to a limit (the type's maximum size
// clipped at the end of the device). Reads past the limit, read errors and a stop request all look
// like the end of the data, so walkers need no checks of their own for them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace sigscan {

class byte_source {
 public:
  // `prefix` holds the first bytes of the file already in memory (may be all of them).
  byte_source(const uint8_t* prefix, size_t prefix_length, uint64_t limit);
  virtual ~byte_source() = default;
  byte_source(const byte_source&) = delete;
  byte_source& operator=(const byte_source&) = delete;

  static constexpr size_t max_get = 1 << 20;
  uint64_t limit() const { return limit_; }

  // `n` (at most max_get) contiguous bytes at `offset`, or null when they do not all lie below the
  // limit. The pointer stays valid until the next call.
  const uint8_t* get(uint64_t offset, size_t n);
  // The contiguous bytes at `offset` that are at hand, at least 1 and at most `want` (*got says
  // how many); null at or past the limit.
  const uint8_t* view(uint64_t offset, size_t want, size_t* got);

 protected:
  // Bytes at `offset` beyond the prefix that already lie in memory elsewhere and can be used in
  // place (*got of them, contiguous), or null. They must stay valid while the source lives.
  virtual const uint8_t* at_hand(uint64_t offset, size_t* got);
  // Fills `buffer` with bytes at `offset` beyond the prefix; bytes read, or -1 when none can be.
  virtual int64_t fetch(uint64_t offset, uint8_t* buffer, size_t n);
  // Copies what at_hand gives from `offset` on, piece after piece, up to `n` bytes; how many.
  size_t copy_at_hand(uint64_t offset, uint8_t* buffer, size_t n);

 private:
  // Two read windows, so that reads going back and forth between two places (a split file's
  // pieces) do not each read again. Each holds max_get bytes at most, left uninitialised: most
  // candidates never fill one.
  struct window {
    std::unique_ptr<uint8_t[]> data;
    uint64_t offset = 0;
    size_t length = 0;
    size_t size = 0;  // how much the next read into it asks for
    bool holds(uint64_t at, size_t n) const { return at >= offset && at - offset + n <= length && length; }
  };
  // The window holding `offset` after reading at least `n` bytes there, or null.
  window* load(uint64_t offset, size_t n);
  window* find(uint64_t offset, size_t n);
  const uint8_t* prefix_;
  size_t prefix_length_;
  uint64_t limit_;
  window windows_[2];
  int last_ = 0;  // the window used last
  static constexpr size_t first_window = 64 << 10;
};

}  // namespace sigscan
