/*
 * Judges GPT entry arrays read from a disk and builds the entry array a repair writes.
 * gpt_array_intact is the strict test: CRC, placement, no overlaps and at least one used entry.
 * gpt_array_surviving is the loose one: a single plausible entry is enough. gpt_table_builder_c
 * starts from a zeroed array and copies entries in from the arrays it is handed, first come first
 * placed. It records the slots it fills in kept_ and lists each rejected entry once, judged by its
 * first 128 bytes. Entries kept earlier therefore win both slots and overlaps against later arrays
 * and against add.
 */
#include "partition/gpt_array.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "partition/gpt_layout.h"
#include "platform/crc32.h"
#include "platform/gpt_header.h"
#include "platform/le_bytes.h"

namespace {

constexpr size_t entry_bytes = 128;  // what every entry holds, whatever the array's entry size
constexpr int name_chars = 36;       // UTF-16 units

bool whole(const gpt_array_s& array) {
  // bytes can be shorter than the header's size when fewer were read. entry() would then point
  // past the end.
  return array.bytes.size() >= uint64_t{array.entry_count} * array.entry_size;
}

// Used entries begin behind a primary array of this array's size (the primary header at 1, the
// array from 2).
uint64_t lowest_first(const gpt_array_s& array, uint32_t sector_size) {
  // Example: 128 entries of 128 bytes with 512-byte sectors gives 32 array sectors, so used
  // entries must start at sector 34 or later.
  return 2 + array.sectors(sector_size);
}

}  // namespace

uint64_t gpt_array_s::sectors(uint32_t sector_size) const {
  // Rounds up to whole sectors: 3 entries of 128 bytes on 512-byte sectors need 1 sector.
  return (uint64_t{entry_count} * entry_size + sector_size - 1) / sector_size;
}

bool gpt_array_s::crc_matches() const {
  return vouched_by == gpt_header_e::none || platform::crc32(bytes.data(), bytes.size()) == crc;
}

bool gpt_entry_used(const uint8_t* entry) {
  static const uint8_t unused[16] = {};
  // An entry is used when its 16-byte type GUID is not all zero. Its first and last sectors, at
  // offsets 32 and 40, are inclusive.
  return std::memcmp(entry, unused, 16) != 0;
}

uint64_t gpt_entry_first(const uint8_t* entry) { return platform::le64(entry + 32); }
uint64_t gpt_entry_last(const uint8_t* entry) { return platform::le64(entry + 40); }

gpt_entry_s gpt_entry_at(const uint8_t* e, uint32_t number) {
  gpt_entry_s entry;
  entry.number = number;
  entry.type = std::memcmp(e, basic_data_type.data(), 16) == 0
                   ? QStringLiteral("basic data")
                   : QString::fromStdString(platform::gpt_guid_text(e));
  entry.first = gpt_entry_first(e);
  entry.last = gpt_entry_last(e);
  // The name holds at most 36 units from offset 56 and stops at the first zero unit.
  for (int c = 0; c < name_chars; ++c) {
    const char16_t unit = platform::le16(e + 56 + 2 * c);
    if (unit == 0) break;
    entry.name += QChar(unit < 0x20 ? u'?' : unit);  // shown on screen: no control characters
  }
  return entry;
}

bool gpt_array_intact(const gpt_array_s& array, uint64_t disk_sectors, uint32_t sector_size) {
  if (!whole(array) || !array.crc_matches()) return false;
  const uint64_t lowest = lowest_first(array, sector_size);
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  for (uint32_t i = 0; i < array.entry_count; ++i) {
    const uint8_t* e = array.entry(i);
    if (!gpt_entry_used(e)) continue;
    const uint64_t first = gpt_entry_first(e), last = gpt_entry_last(e);
    if (first > last || first < lowest) return false;
    // Only an array without a vouching header must fit the disk's current size.
    if (array.vouched_by == gpt_header_e::none && last >= disk_sectors) return false;
    ranges.emplace_back(first, last);
  }
  // An array with no used entry is not counted as intact.
  if (ranges.empty()) return false;
  // Once the ranges are sorted by first sector, checking neighbours is enough: (34,100) and
  // (100,200) share sector 100 and fail.
  std::sort(ranges.begin(), ranges.end());
  for (size_t k = 1; k < ranges.size(); ++k)
    if (ranges[k].first <= ranges[k - 1].second) return false;
  return true;
}

bool gpt_array_surviving(const gpt_array_s& array, uint64_t disk_sectors, uint32_t sector_size) {
  if (!whole(array)) return false;
  const uint64_t lowest = lowest_first(array, sector_size);
  for (uint32_t i = 0; i < array.entry_count; ++i) {
    const uint8_t* e = array.entry(i);
    const uint64_t first = gpt_entry_first(e), last = gpt_entry_last(e);
    // No CRC or overlap check here; one used entry on the disk behind the array is enough.
    if (gpt_entry_used(e) && first <= last && first >= lowest && last < disk_sectors) return true;
  }
  return false;
}

QByteArray gpt_drop_key(gpt_drop_e reason) {
  switch (reason) {
    case gpt_drop_e::outside:
      return "gpt_drop_outside";
    case gpt_drop_e::overlaps:
      return "gpt_drop_overlaps";
    case gpt_drop_e::other_array:
      return "gpt_drop_other_array";
    case gpt_drop_e::no_room:
      return "gpt_drop_no_room";
  }
  // Reached only for a value outside the enum.
  return "gpt_drop_outside";
}

gpt_table_builder_c::gpt_table_builder_c(uint32_t entry_count, uint32_t entry_size, uint64_t first_usable,
                                         uint64_t last_usable)
    : count_(entry_count),
      size_(entry_size),
      first_usable_(first_usable),
      last_usable_(last_usable),
      bytes_(uint64_t{entry_count} * entry_size) {}

bool gpt_table_builder_c::holds(const uint8_t* entry) const {
  return std::any_of(kept_.begin(), kept_.end(),
                     [&](uint32_t i) { return std::memcmp(slot(i), entry, entry_bytes) == 0; });
}

bool gpt_table_builder_c::starts_at(uint64_t first) const {
  return std::any_of(kept_.begin(), kept_.end(),
                     [&](uint32_t i) { return gpt_entry_first(slot(i)) == first; });
}

bool gpt_table_builder_c::overlaps(uint64_t first, uint64_t last) const {
  return std::any_of(kept_.begin(), kept_.end(), [&](uint32_t i) {
    // Inclusive ranges: they overlap when each starts no later than the other ends.
    return gpt_entry_first(slot(i)) <= last && first <= gpt_entry_last(slot(i));
  });
}

uint32_t gpt_table_builder_c::free_slot() {
  while (next_free_ < count_ && gpt_entry_used(slot(next_free_))) ++next_free_;
  return next_free_;
}

void gpt_table_builder_c::put(uint32_t index, const uint8_t* entry, uint32_t bytes) {
  // Copies at most the builder's entry size. Larger source entries are cut short, and smaller ones
  // leave the rest of the slot zero.
  std::memcpy(slot(index), entry, std::min(size_, bytes));
  kept_.push_back(index);
}

void gpt_table_builder_c::drop(const uint8_t* entry, uint32_t number, gpt_drop_e reason) {
  // Matching on the first 128 bytes lists an entry only once, even when several arrays hold it.
  for (const std::vector<uint8_t>& listed : dropped_bytes_)
    if (std::memcmp(listed.data(), entry, entry_bytes) == 0) return;
  dropped_bytes_.emplace_back(entry, entry + entry_bytes);
  dropped_.append({gpt_entry_at(entry, number), reason});
}

void gpt_table_builder_c::keep_entries(const gpt_array_s& array) {
  if (!whole(array)) return;
  for (uint32_t i = 0; i < array.entry_count; ++i) {
    const uint8_t* e = array.entry(i);
    // An entry already kept byte for byte, such as the same entry in the primary and backup
    // arrays, is neither placed twice nor listed.
    if (!gpt_entry_used(e) || holds(e)) continue;
    const uint64_t first = gpt_entry_first(e), last = gpt_entry_last(e);
    if (first > last || first < first_usable_ || last > last_usable_) {
      drop(e, i + 1, gpt_drop_e::outside);
      continue;
    }
    if (overlaps(first, last)) {
      drop(e, i + 1, gpt_drop_e::overlaps);
      continue;
    }
    // The source array may have more entries than the builder. Index i is reused only when it
    // exists here and is still free.
    const uint32_t s = i < count_ && !gpt_entry_used(slot(i)) ? i : free_slot();
    if (s == count_)
      drop(e, i + 1, gpt_drop_e::no_room);
    else
      put(s, e, array.entry_size);
  }
}

void gpt_table_builder_c::list_left_out(const gpt_array_s& array, gpt_drop_e reason) {
  if (!whole(array)) return;
  for (uint32_t i = 0; i < array.entry_count; ++i)
    if (gpt_entry_used(array.entry(i)) && !holds(array.entry(i))) drop(array.entry(i), i + 1, reason);
}

bool gpt_table_builder_c::add(const uint8_t* entry) {
  const uint32_t s = free_slot();
  if (s == count_) return false;
  // Copies 128 bytes, which put cuts down when the builder's entries are smaller.
  put(s, entry, entry_bytes);
  return true;
}
