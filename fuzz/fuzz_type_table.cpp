// Feeds arbitrary text as a signature configuration (Tovadrin.conf). A text that parses gives only
// sound types (with headers, or tried on any sector); one that does not leaves the table as it was. From a
// parsed table the header dispatch must find exactly the headers a plain comparison finds, on sectors made
// from the headers themselves (whole, and cut short as at the end of a device), and a scan with the table
// over an image of those sectors reports only sector starts inside the image, in order.
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "carver.h"
#include "header_dispatch.h"
#include "platform/device.h"
#include "scratch_dir.h"
#include "type_table.h"

namespace {

using sigscan::type_table;

void check_types(const type_table& table) {
  if (table.types.empty()) __builtin_trap();
  for (const sigscan::file_type& t : table.types) {
    bool ext_ok = !t.ext.empty() && t.ext.size() <= 7;
    for (char c : t.ext) ext_ok = ext_ok && ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    if (!ext_ok || !t.walk || t.walk != sigscan::find_walker(t.walker_name) || t.max_size == 0 ||
        (t.headers.empty() && !t.any_sector))
      __builtin_trap();
    for (const sigscan::header_spec& h : t.headers) {
      if (h.bytes.size() < 2 || h.mask.size() != h.bytes.size() || h.offset + h.bytes.size() > 512 ||
          h.mask[0] != 0xFF || h.mask[1] != 0xFF)
        __builtin_trap();
    }
  }
}

using match_set = std::set<std::pair<uint32_t, const sigscan::header_spec*>>;

match_set compared_matches(const type_table& table, const uint8_t* sector, size_t n) {
  match_set out;
  for (uint32_t t = 0; t < table.types.size(); ++t) {
    if (!table.types[t].enabled) continue;
    for (const sigscan::header_spec& h : table.types[t].headers) {
      bool hit = h.offset + h.bytes.size() <= n;
      for (size_t i = 0; hit && i < h.bytes.size(); ++i)
        hit = (sector[h.offset + i] & h.mask[i]) == h.bytes[i];
      if (hit) out.insert({t, &h});
    }
  }
  return out;
}

match_set dispatched_matches(const sigscan::header_dispatch& dispatch, const uint8_t* sector, size_t n) {
  match_set out;
  dispatch.match(sector, n, [&](const sigscan::header_dispatch::candidate& c) {
    if (!out.insert({c.type, c.header}).second) __builtin_trap();  // each header once
    return false;
  });
  return out;
}

void collect(void* user, const char*, uint32_t off_low, uint32_t off_high, uint32_t size_low,
             uint32_t size_high) {
  static_cast<std::vector<std::pair<uint64_t, uint64_t>>*>(user)->push_back(
      {uint64_t{off_high} << 32 | off_low, uint64_t{size_high} << 32 | size_low});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  type_table table = type_table::builtin();
  const size_t builtin_types = table.types.size();
  std::string error;
  if (!table.parse(text, &error)) {
    if (error.empty() || table.types.size() != builtin_types) __builtin_trap();
    return 0;
  }
  check_types(table);

  // One sector per header (up to 64): the header over a filler taken from the text.
  std::vector<uint8_t> image;
  const sigscan::header_dispatch dispatch(table);
  for (const sigscan::file_type& t : table.types) {
    for (const sigscan::header_spec& h : t.headers) {
      if (image.size() >= 64 * 512) break;
      uint8_t sector[512];
      for (size_t i = 0; i < 512; ++i) sector[i] = data[(image.size() + i) % size];
      for (size_t i = 0; i < h.bytes.size(); ++i) {
        if (h.mask[i]) sector[h.offset + i] = h.bytes[i];
      }
      for (size_t n : {size_t{512}, size_t{h.offset + h.bytes.size()}, size_t{h.offset + 1}}) {
        if (dispatched_matches(dispatch, sector, n) != compared_matches(table, sector, n)) __builtin_trap();
      }
      if (t.enabled && compared_matches(table, sector, 512).empty()) __builtin_trap();
      image.insert(image.end(), sector, sector + 512);
    }
  }
  // The last sector cut short, as a device whose size is not whole sectors.
  image.resize(image.size() - 512 + (size % 511) + 1);

  const std::string path = fuzz::write_scratch("image", image.data(), image.size());
  auto device = platform::device::open(path);
  if (!device) __builtin_trap();
  std::vector<std::pair<uint64_t, uint64_t>> found;
  raw_scan_context_s context{};
  context.user = &found;
  context.callback = collect;
  sigscan::carver(table, *device, &context).run();
  uint64_t next = 0;
  for (const auto& [offset, length] : found) {
    if (offset < next || offset % 512 != 0 || length == 0 || length > image.size() - offset) __builtin_trap();
    next = offset + 1;
  }
  return 0;
}
