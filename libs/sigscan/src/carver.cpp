#include "carver.h"

#include <algorithm>

#include "block_reader.h"
#include "device_source.h"
#include "header_dispatch.h"

namespace sigscan {

namespace {
constexpr uint64_t sector = 512;
uint64_t round_up(uint64_t value) { return (value + sector - 1) / sector * sector; }
}  // namespace

void carver::report(const char* ext, uint64_t offset, uint64_t size) {
  raw_scan_context_s* c = control_.context();
  if (!c->callback) return;
  c->callback(c->user, ext, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32),
              static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32));
}

void carver::reach(uint64_t position) {
  if (reached_)
    reached_(control_.context()->user, static_cast<uint32_t>(position),
             static_cast<uint32_t>(position >> 32));
}

uint64_t carver::examine(uint64_t offset, const uint8_t* data, size_t in_memory) {
  uint64_t next = offset + sector;
  const bool reported =
      dispatch_->match(data, std::min<size_t>(in_memory, sector), [&](const header_dispatch::candidate& c) {
        const file_type& type = table_.types[c.type];
        const uint64_t limit = std::min(type.max_size, device_.size() - offset);
        device_source source(*blocks_, offset, data, in_memory, limit, control_);
        walk_result found = type.walk(source);
        if (found.length == 0 || found.length > limit || control_.stopped()) return false;
        report(found.ext ? found.ext : type.ext.c_str(), offset, found.length);
        // A file without a checked structure proves nothing about what follows its header.
        if (type.walk != walk_plain) next = round_up(offset + found.length);
        return true;
      });
  // A walk cut short by a stop decided nothing: a continued scan looks at this sector again.
  return !reported && control_.stopped() ? 0 : next;
}

bool carver::run(uint64_t start) {
  const header_dispatch dispatch(table_);
  dispatch_ = &dispatch;
  block_reader reader(device_);
  blocks_ = &reader;
  const uint64_t size = device_.size();
  uint64_t next = start / sector * sector;  // the first sector not looked at yet
  reader.release_before(next);
  block_reader::block b;
  while (next < size && control_.keep_going() && reader.find(next, &b)) {
    control_.set_progress(size ? static_cast<double>(next) / static_cast<double>(size) : 1.0);
    const uint64_t block_end = b.offset + b.length;
    while (next < block_end) {
      const size_t in_block = static_cast<size_t>(next - b.offset);
      const uint64_t after = examine(next, b.data + in_block, b.length - in_block);
      if (after == 0) break;
      next = after;
    }
    if (control_.stopped()) break;
    reach(std::min(next, size));
    reader.release_before(next);
  }
  blocks_ = nullptr;
  if (control_.stopped() || next < size) {
    reach(std::min(next, size));
    return control_.stopped();
  }
  control_.set_progress(1.0);
  reach(size);
  return true;
}

}  // namespace sigscan
