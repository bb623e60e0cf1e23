/*
 * Finds where an ext2/3/4 file system keeps its own structures (superblock copies, descriptor
 * tables, bitmaps, inode tables) and stores them as sorted, merged byte ranges. reserve collects
 * ranges and finish sorts and merges them; overlaps and gaps_in binary-search that result, so
 * finish must come first. walk_on_volume lets a walker read a run with these ranges cut out, then
 * translates the gaps back into offsets within the file.
 */
#include "volume_map.h"

#include <algorithm>

#include "bytes.h"
#include "gapped_source.h"
#include "type_table.h"

namespace sigscan {
namespace {

// Limits on the group count and on the descriptor table read into memory.
constexpr uint64_t max_groups = 1 << 20;
constexpr uint64_t max_table = 64 << 20;  // bytes of group descriptors read, at most

// True when n is a power of base, counting base^0 = 1; 0 gives false. Example: 25 with base 5 is
// true.
bool is_power_of(uint64_t n, uint64_t base) {
  while (n > 1 && n % base == 0) n /= base;
  return n == 1;
}

// The joined file's gaps in its own terms, from the reserved gaps of the run (`inner`) and the
// gaps a walker found in the run seen without them (`outer`).
std::vector<gap_s> compose(const std::vector<gap_s>& inner, const std::vector<gap_s>& outer,
                           uint64_t length) {
  // The total length of the gaps at or before `at`, where gap positions are counted in the shorter
  // stream; gaps are taken in ascending order.
  const auto shift = [](const std::vector<gap_s>& gaps, uint64_t at) {
    uint64_t skipped = 0;
    for (const gap_s& g : gaps) {
      if (at < g.at) break;
      skipped += g.length;
    }
    return skipped;
  };
  // Where the file's byte `at` lies in the run.
  const auto place = [&](uint64_t at) {
    // A file offset becomes a position in the run without reserved bytes, then a position in the
    // run itself.
    const uint64_t middle = at + shift(outer, at);
    return middle + shift(inner, middle);
  };
  std::vector<uint64_t> breaks;
  for (const gap_s& g : outer) breaks.push_back(g.at);
  for (const gap_s& g : inner) {
    // An inner gap at the run-without-reserved position g.at: the file position just there.
    uint64_t at = g.at;
    for (const gap_s& o : outer) {
      // Subtracts the walker gaps lying before it, clamped at 0.
      if (o.at <= at) at = at >= o.length ? at - o.length : 0;
    }
    breaks.push_back(at);
  }
  std::sort(breaks.begin(), breaks.end());
  std::vector<gap_s> out;
  for (uint64_t b : breaks) {
    if (b == 0 || b >= length) continue;
    // The run bytes between file bytes b-1 and b. Example: one inner gap {100, 50} and no outer
    // gaps: place(100) = 150 and place(99) = 99, so the gap is {100, 50}.
    const uint64_t jump = place(b) - (place(b - 1) + 1);
    if (!jump) continue;
    // Equal breaks from inner and outer gaps sort next to each other and give a single gap.
    if (!out.empty() && out.back().at == b) continue;
    out.push_back({b, jump});
  }
  return out;
}

}  // namespace

void volume_map::reserve(uint64_t start, uint64_t length) {
  // Ranges are kept as [start, end); empty ones are dropped.
  if (length) reserved_.emplace_back(start, start + length);
}

void volume_map::finish() {
  std::sort(reserved_.begin(), reserved_.end());
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& r : reserved_) {
    // Ranges that overlap or touch merge: [0,10) and [10,20) become [0,20).
    if (!merged.empty() && r.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, r.second);
    else
      merged.push_back(r);
  }
  reserved_ = std::move(merged);
}

bool volume_map::overlaps(uint64_t start, uint64_t length) const {
  // The first range starting after `start`; the range before it may still cover `start`.
  auto it = std::upper_bound(reserved_.begin(), reserved_.end(), std::make_pair(start, UINT64_MAX));
  if (it != reserved_.begin() && std::prev(it)->second > start) return true;
  // Otherwise a later range must start before the span ends; with length 0, only a covering range
  // counts.
  return it != reserved_.end() && it->first < start + length;
}

// Each gap's position counts the run without the earlier gaps. Example: start 1000 with reserved
// [1100,1200) and [1300,1350) gives {100,100} and {200,50}.
std::vector<gap_s> volume_map::gaps_in(uint64_t start, uint64_t span) const {
  std::vector<gap_s> gaps;
  uint64_t skipped = 0;
  auto it = std::upper_bound(reserved_.begin(), reserved_.end(), std::make_pair(start, UINT64_MAX));
  // A range that covers `start` gives a gap at position 0.
  if (it != reserved_.begin() && std::prev(it)->second > start) --it;
  for (; it != reserved_.end() && it->first < start + span; ++it) {
    const uint64_t from = std::max(it->first, start);
    gaps.push_back({from - start - skipped, it->second - from});
    skipped += it->second - from;
  }
  return gaps;
}

// ext2/3/4: the superblock 1024 bytes in; the group descriptors behind it.
volume_map volume_map::read(platform::device& device) {
  volume_map map;
  uint8_t sb[1024];
  // 0xEF53 is the ext superblock magic, 56 bytes into the superblock.
  if (device.read(1024, sb, sizeof sb) != static_cast<int64_t>(sizeof sb) || le16(sb + 56) != 0xEF53)
    return map;
  const uint32_t log_block = le32(sb + 24);
  // Block sizes run from 1 KiB to 64 KiB.
  if (log_block > 6) return map;
  const uint64_t block = 1024ull << log_block;
  const uint32_t compat = le32(sb + 92), incompat = le32(sb + 96), ro_compat = le32(sb + 100);
  // With incompat 0x80 (64-bit), the superblock supplies the high half of the block count and the
  // descriptor size.
  const bool wide = incompat & 0x80;
  const uint64_t blocks = le32(sb + 4) | (wide ? uint64_t{le32(sb + 0x150)} << 32 : 0);
  const uint64_t first = le32(sb + 20), per_group = le32(sb + 32), inodes_per_group = le32(sb + 40);
  const uint64_t inode_size = le32(sb + 76) ? le16(sb + 88) : 128;
  const uint64_t desc_size = wide ? std::max<uint64_t>(le16(sb + 254), 32) : 32;
  // One bitmap block has 8 × block bits, so a group can hold at most that many blocks; the volume
  // may exceed the device by at most one block.
  if (per_group == 0 || per_group > 8 * block || blocks <= first || (incompat & 0x10) || inode_size < 128 ||
      desc_size > block || blocks * block > device.size() + block)
    return map;  // no map for meta_bg layouts or what makes no sense
  // Groups are rounded up. Example: 100000 blocks, first 1, 8192 per group gives 13.
  const uint64_t groups = (blocks - first + per_group - 1) / per_group;
  if (groups > max_groups || desc_size > 1024 || (desc_size & (desc_size - 1)) ||
      groups * desc_size > max_table)
    return map;
  // The descriptor table takes whole blocks; the reserved GDT blocks follow it.
  const uint64_t table_blocks = (groups * desc_size + block - 1) / block, reserved_gdt = le16(sb + 206);
  const uint64_t inode_table = (inodes_per_group * inode_size + block - 1) / block;
  std::vector<uint8_t> table(static_cast<size_t>(table_blocks * block));
  // The descriptor table starts in the block after the superblock's block: block 2 for 1 KiB
  // blocks (first = 1), block 1 otherwise.
  if (device.read((first + 1) * block, table.data(), table.size()) != static_cast<int64_t>(table.size()))
    return map;
  const bool sparse = ro_compat & 0x1, sparse2 = compat & 0x200;
  map.reserve(0, (first + 1) * block);  // boot block and superblock
  for (uint64_t g = 0; g < groups; ++g) {
    // Group 0 always carries a backup; with sparse_super2 only the two groups the superblock names
    // do; with sparse_super, groups 1 and powers of 3, 5 and 7 do; without either, every group
    // does.
    const bool copy = g == 0 || (sparse2 ? g == le32(sb + 0x24C) || g == le32(sb + 0x250)
                                         : !sparse || g == 1 || is_power_of(g, 3) || is_power_of(g, 5) ||
                                               is_power_of(g, 7));
    // A backup is a superblock block, the descriptor table and the reserved GDT blocks.
    if (copy) map.reserve((first + g * per_group) * block, (1 + table_blocks + reserved_gdt) * block);
    const uint8_t* d = table.data() + g * desc_size;
    const auto field = [&](size_t low) {
      // 64-byte descriptors keep each field's high 32 bits 0x20 bytes further on.
      return le32(d + low) | (desc_size >= 64 ? uint64_t{le32(d + 0x20 + low)} << 32 : 0);
    };
    const uint64_t bitmap = field(0), inode_bitmap = field(4), inodes = field(8);
    // One out-of-range location discards the whole map, not just this group.
    if (bitmap >= blocks || inode_bitmap >= blocks || inodes + inode_table > blocks) return volume_map{};
    map.reserve(bitmap * block, block);
    map.reserve(inode_bitmap * block, block);
    map.reserve(inodes * block, inode_table * block);
  }
  map.finish();
  return map;
}

walk_result walk_on_volume(const file_type& type, byte_source& run, const volume_map& map, uint64_t offset) {
  const std::vector<gap_s> reserved =
      map.empty() || type.walk == walk_plain ? std::vector<gap_s>{} : map.gaps_in(offset, run.limit());
  if (reserved.empty()) return type.walk(run);
  // Where the file system keeps its own structures no file's data can lie: walked around them, a
  // file that does not reach one reads exactly as in one run.
  gapped_source around(run, reserved);
  walk_result joined = type.walk(around);
  // The walker's gaps are in the cut-down view; compose turns them, together with the reserved
  // gaps, into gaps at the file's own offsets.
  if (joined.length) joined.gaps = compose(reserved, joined.gaps, joined.length);
  return joined;
}

}  // namespace sigscan
