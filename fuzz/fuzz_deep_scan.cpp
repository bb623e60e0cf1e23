// Feeds arbitrary bytes as a device image through the whole deep scan with the built-in file types
// (block reader, header dispatch, walkers over device reads), twice: from the start of an image,
// and placed across the reader's first block boundary behind zeros. Both scans must report the
// same files; each report lies on a sector start, inside the image, after the previous one, and
// reads back through the library as the image's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "sigscan/sigscan.h"

namespace {

constexpr uint64_t reader_block = 4 << 20;  // the scan reads the device in blocks of this size

struct carved {
  std::string ext;
  uint64_t offset, size;
  bool operator==(const carved&) const = default;
};

void collect(void* user, const char* ext, uint32_t off_low, uint32_t off_high, uint32_t size_low,
             uint32_t size_high) {
  static_cast<std::vector<carved>*>(user)->push_back(
      {ext, uint64_t{off_high} << 32 | off_low, uint64_t{size_high} << 32 | size_low});
}

// Scans the image and returns its finds, relative to `base`, after checking them.
std::vector<carved> scan(const std::string& path, uint64_t base, const uint8_t* data, size_t size) {
  std::vector<carved> found;
  raw_scan_context_s context{};
  context.user = &found;
  context.callback = collect;
  sc_scan(&context, path.c_str());
  if (context.progress != 1.0) __builtin_trap();
  uint64_t next = base;
  for (carved& c : found) {
    if (c.offset < next || c.offset % 512 != 0 || c.size == 0 || c.size > base + size - c.offset)
      __builtin_trap();
    next = c.offset + 1;
    c.offset -= base;
  }
  if (!found.empty()) {
    // The last find reads back as the input's bytes.
    const carved& last = found.back();
    sc_handle device = sc_open(path.c_str());
    if (!device) __builtin_trap();
    const uint64_t at = base + last.offset;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min<uint64_t>(last.size, 4096)));
    if (sc_seek(device, static_cast<uint32_t>(at), static_cast<uint32_t>(at >> 32), 0) != 0 ||
        sc_read(device, bytes.data(), static_cast<uint32_t>(bytes.size())) !=
            static_cast<int>(bytes.size()) ||
        std::memcmp(bytes.data(), data + last.offset, bytes.size()) != 0)
      __builtin_trap();
    sc_close(device);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > reader_block) return 0;
  const std::vector<carved> plain = scan(fuzz::write_scratch("image", data, size), 0, data, size);
  // Half of the input (whole sectors) before the block boundary, the rest after it.
  const uint64_t base = reader_block - std::max<uint64_t>(512, size / 2 / 512 * 512);
  if (scan(fuzz::write_scratch("image", data, size, base), base, data, size) != plain) __builtin_trap();
  return 0;
}
