#include "engines/fat/fat_dir_probe_c.h"

#include <cstring>

#include "engines/fat/fat_bytes.h"
#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_result.h"

namespace {

constexpr uint8_t long_name_attribute = 0x0F;
constexpr uint8_t deleted_mark = 0xE5, kanji_e5 = 0x05;
constexpr uint8_t directory_bit = 0x10, label_bit = 0x08;
constexpr int slot_bytes = 32;

bool name_byte(uint8_t c) { return c >= 0x20 && !std::memchr("\"*+,./:;<=>?[\\]|", c, 16); }

bool valid_date(uint16_t date) {
  const unsigned month = date >> 5 & 15, day = date & 31;
  return date == 0 || (month >= 1 && month <= 12 && day >= 1);
}

bool valid_time(uint16_t time) { return time >> 11 < 24 && (time >> 5 & 63) < 60 && (time & 31) < 30; }

uint32_t slot_cluster(const uint8_t* slot, const fat_fs_c& fs) {
  return le16(slot + 26) | (fs.type == fat_fs_c::fat32 ? uint32_t{le16(slot + 20)} << 16 : 0);
}

}  // namespace

// A short entry's fields after its name as a FAT writer leaves them.
bool fat_dir_probe_c::short_entry_fits(const uint8_t* slot) const {
  const uint8_t attributes = slot[11];
  if (attributes & 0xC0) return false;
  // A volume label carries no other bits than archive.
  if ((attributes & label_bit) && (attributes & ~0x28) != 0) return false;
  if (slot[13] > 199 || !valid_time(le16(slot + 14)) || !valid_date(le16(slot + 16)) ||
      !valid_date(le16(slot + 18)) || !valid_time(le16(slot + 22)) || !valid_date(le16(slot + 24)))
    return false;
  if (!entry_fits_volume(slot)) return false;
  const uint32_t cluster = slot_cluster(slot, fs_), size = le32(slot + 28);
  if (attributes & directory_bit) return size == 0;
  return cluster != 0 || size == 0;
}

bool fat_dir_probe_c::entry_fits_volume(const uint8_t* slot) const {
  for (int i = 0; i < 11; ++i)
    if (slot[i] < 0x20 && !(i == 0 && slot[i] == kanji_e5)) return false;
  const uint32_t cluster = slot_cluster(slot, fs_);
  if (cluster == 1 || cluster >= fs_.cluster_limit) return false;
  const uint64_t volume_bytes = uint64_t{fs_.cluster_limit - 2} * fs_.sectors_per_cluster * 512;
  return le32(slot + 28) <= volume_bytes;
}

fat_dir_probe_c::slot_e fat_dir_probe_c::classify(const uint8_t* slot) const {
  const uint8_t first = slot[0];
  if (first == 0) return end_mark;
  if (slot[11] == long_name_attribute) {
    // Order 1 to 20 (255 units), bit 0x40 on the last part; a deleted part starts with 0xE5.
    const uint8_t order = first & 0x3F;
    const bool order_ok = first == deleted_mark || (!(first & 0x80) && order >= 1 && order <= 20);
    return order_ok && slot[12] == 0 && le16(slot + 26) == 0 ? long_name_part : bad_slot;
  }
  if (first == '.') {
    if (!(slot[11] & directory_bit) || le32(slot + 28) != 0 || !short_entry_fits(slot)) return bad_slot;
    if (std::memcmp(slot, ".          ", 11) == 0) return dot_entry;
    if (std::memcmp(slot, "..         ", 11) == 0) return dot_dot_entry;
    return bad_slot;
  }
  if (first == ' ' || (first != deleted_mark && first != kanji_e5 && !name_byte(first))) return bad_slot;
  for (int i = 1; i < 11; ++i)
    if (!name_byte(slot[i])) return bad_slot;
  return short_entry_fits(slot) ? short_entry : bad_slot;
}

bool fat_dir_probe_c::may_be_directory(const uint8_t* first_slot) const {
  const slot_e kind = classify(first_slot);
  return kind != end_mark && kind != bad_slot && kind != dot_dot_entry;
}

fat_dir_probe_c::result_s fat_dir_probe_c::probe(uint32_t cluster) {
  result_s result;
  const uint64_t sector = fs_.cluster_sector(cluster);
  if (sector == 0) return result;
  buffer_.resize(size_t{fs_.sectors_per_cluster} * 512);
  if (fs_.read_sectors(buffer_.data(), sector, fs_.sectors_per_cluster) != fat_ok) return result;
  const size_t slots = buffer_.size() / slot_bytes;
  size_t used = 0, short_entries = 0;
  for (; used < slots; ++used) {
    const uint8_t* slot = buffer_.data() + used * slot_bytes;
    const slot_e kind = classify(slot);
    if (kind == end_mark) break;
    // "." and ".." stand only in the first two slots of a directory, in that order.
    if (kind == bad_slot || (kind == dot_entry && used != 0) ||
        (kind == dot_dot_entry && (used != 1 || classify(buffer_.data()) != dot_entry)))
      return result;
    if (kind == short_entry) ++short_entries;
  }
  const uint8_t* dot = buffer_.data();
  if (used >= 2 && classify(dot) == dot_entry) {
    if (slot_cluster(dot, fs_) != cluster) return result;  // "." names the directory itself
    result.kind = first_cluster;
    result.parent = slot_cluster(dot + slot_bytes, fs_);
    result.create_time = le16(dot + 14), result.create_date = le16(dot + 16);
    result.write_time = le16(dot + 22), result.write_date = le16(dot + 24);
  } else if (used > 0 && classify(dot) != dot_entry && short_entries > 0) {
    result.kind = later_cluster;
  }
  return result;
}
