#include "carver.h"

#include <algorithm>
#include <cstring>

#include "block_reader.h"
#include "device_source.h"
#include "header_dispatch.h"
#include "volume_map.h"

namespace sigscan {

namespace {
constexpr uint64_t sector = 512;
uint64_t round_up(uint64_t value) { return (value + sector - 1) / sector * sector; }
constexpr size_t text_probe = 8;  // bytes that must read as text at a sector start and its end

bool text_byte(uint8_t c) { return c >= 0x20 ? c != 0x7F : c == '\t' || c == '\n' || c == '\r'; }

// Whether the last bytes of a sector read as ASCII or UTF-8 text (a sequence may be cut at
// either end); random bytes from 0x80 up rarely form UTF-8.
bool ends_in_text(const uint8_t* p) {
  size_t i = 0;
  while (i < 3 && (p[i] & 0xC0) == 0x80) ++i;
  while (i < text_probe) {
    const uint8_t c = p[i++];
    if (c < 0x80) {
      if (!text_byte(c)) return false;
      continue;
    }
    if (c < 0xC2 || c > 0xF4) return false;
    for (int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1; more > 0 && i < text_probe; --more) {
      if ((p[i++] & 0xC0) != 0x80) return false;
    }
  }
  return true;
}

// A text file can begin in this sector: it starts with text, and the sector before (when known)
// does not end in text, so the sectors inside one long text are not each taken for a file.
bool may_begin_text(const uint8_t* data, size_t n, const uint8_t* before) {
  if (n < text_probe) return false;
  for (size_t i = 0; i < text_probe; ++i) {
    if (!text_byte(data[i])) return false;
  }
  return !before || !ends_in_text(before);
}

// Where the scan goes on behind a reported file: past it, but only past what it proved to be its
// own. A file without a checked structure proves nothing about what follows its header; the
// sectors between a split file's pieces and those from a damaged file's break on may hold others.
uint64_t resume_after(const file_type& type, const walk_result& found, uint64_t offset) {
  uint64_t own = found.length;
  if (type.walk == walk_plain) own = 0;
  if (!found.gaps.empty()) own = found.gaps.front().at;
  if (found.damage) own = std::min(own, found.damaged_at / sector * sector);
  return own ? round_up(offset + own) : offset + sector;
}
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

void carver::mark(const block_reader::block& b, const uint8_t* before, uint64_t* marks) const {
  for (size_t at = 0; at < b.length; at += sector) {
    const uint8_t* data = b.data + at;
    const size_t in_memory = b.length - at;
    const uint8_t* tail = at >= text_probe ? data - text_probe : before;
    const size_t word = at / sector / 64;
    const uint64_t bit = uint64_t{1} << (at / sector % 64);
    if (dispatch_->any(data, std::min<size_t>(in_memory, sector))) marks[word] |= bit;
    if (!any_sector_.empty() && may_begin_text(data, in_memory, tail)) marks[b.mark_words + word] |= bit;
  }
}

uint64_t carver::examine(uint64_t offset, const uint8_t* data, size_t in_memory, bool text_start) {
  uint64_t next = offset + sector;
  const auto walk = [&](uint32_t index) {
    const file_type& type = table_.types[index];
    const uint64_t limit = std::min(type.max_size, device_.size() - offset);
    device_source source(*blocks_, offset, data, in_memory, limit, control_);
    walk_result found = walk_on_volume(type, source, *map_, offset);
    if (found.length == 0 || found.length > limit || control_.stopped()) return false;
    report(found.ext ? found.ext : type.ext.c_str(), offset, found.length);
    next = resume_after(type, found, offset);
    claim_pieces(found, offset);
    return true;
  };
  bool reported = dispatch_->match(data, std::min<size_t>(in_memory, sector),
                                   [&](const header_dispatch::candidate& c) { return walk(c.type); });
  // Text, where the marks say it may begin and no header's walker took the sector.
  if (!reported && text_start) {
    for (uint32_t index : any_sector_) {
      if ((reported = walk(index))) break;
    }
  }
  // A walk cut short by a stop decided nothing: a continued scan looks at this sector again.
  return !reported && control_.stopped() ? 0 : next;
}

// The pieces of a split file after its first one hold nothing that starts a file of its own.
void carver::claim_pieces(const walk_result& found, uint64_t offset) {
  uint64_t file_pos = 0, device_pos = offset;
  for (size_t i = 0; i < found.gaps.size(); ++i) {
    device_pos += found.gaps[i].at - file_pos + found.gaps[i].length;
    file_pos = found.gaps[i].at;
    const uint64_t end = i + 1 < found.gaps.size() ? found.gaps[i + 1].at : found.length;
    claimed_[device_pos] = device_pos + (end - file_pos);
  }
}

// Where the scan goes on from `next`: past a claimed piece it lies in.
uint64_t carver::skip_claimed(uint64_t next) {
  while (!claimed_.empty() && claimed_.begin()->second <= next) claimed_.erase(claimed_.begin());
  for (const auto& [start, end] : claimed_) {
    if (start > next) break;
    next = std::max(next, round_up(end));
  }
  return next;
}

bool carver::run(uint64_t start) {
  const volume_map map = volume_map::read(device_);
  map_ = &map;
  const header_dispatch dispatch(table_);
  dispatch_ = &dispatch;
  for (uint32_t t = 0; t < table_.types.size(); ++t) {
    if (table_.types[t].enabled && table_.types[t].any_sector) any_sector_.push_back(t);
  }
  // The reading thread marks the sectors a header or text may begin in; the scan looks only at
  // those, and walks them in order.
  block_reader reader(
      device_, 4 << 20, 8,
      [this](const block_reader::block& b, const uint8_t* before, uint64_t* m) { mark(b, before, m); });
  blocks_ = &reader;
  const uint64_t size = device_.size();
  uint64_t next = start / sector * sector;  // the first sector not looked at yet
  reader.release_before(next);
  block_reader::block b;
  while (next < size && control_.keep_going() && reader.find(next, &b)) {
    control_.set_progress(size ? static_cast<double>(next) / static_cast<double>(size) : 1.0);
    const uint64_t block_end = b.offset + b.length;
    while (next < block_end) {
      const size_t index = static_cast<size_t>(next - b.offset) / sector;
      const uint64_t word = (b.marks[index / 64] | b.marks[b.mark_words + index / 64]) >> (index % 64);
      if (!word) {  // nothing begins up to the end of this word of marks
        next = std::min(block_end, next + (64 - index % 64) * sector);
        continue;
      }
      if (!(word & 1)) {
        next += static_cast<uint64_t>(__builtin_ctzll(word)) * sector;
        continue;
      }
      const size_t in_block = static_cast<size_t>(next - b.offset);
      const bool text = b.marks[b.mark_words + index / 64] >> (index % 64) & 1;
      const uint64_t after = examine(next, b.data + in_block, b.length - in_block, text);
      if (after == 0) break;
      next = claimed_.empty() ? after : skip_claimed(after);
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
