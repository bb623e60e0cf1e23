#include "engines/fat/fat_dir_c.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engines/fat/fat_bytes.h"
#include "engines/fat/fat_dir_probe_c.h"
#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_result.h"
#include "engines/fat/fat_short_name.h"

namespace {

constexpr uint8_t deleted_mark = 0xE5;
constexpr uint8_t long_name_attribute = 0x0F;
constexpr uint8_t last_long_part = 0x40;
constexpr uint16_t no_long_name = 0xFFFF;
constexpr int entries_per_sector = 16;

constexpr int long_part_offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

uint8_t short_name_checksum(const uint8_t* entry) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[i]);
  return sum;
}

// The first name byte that gives the other ten bytes of `entry` the checksum `sum`. The checksum
// starts from byte 0 and then rotates and adds each other byte, so undoing those steps from the
// last byte back leaves byte 0: exactly one value of it gives `sum`.
uint8_t first_byte_for_checksum(const uint8_t* entry, uint8_t sum) {
  for (int i = 10; i >= 1; --i) {
    sum = static_cast<uint8_t>(sum - entry[i]);
    sum = static_cast<uint8_t>(sum << 1 | sum >> 7);
  }
  return sum;
}

bool ascii_alnum(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// Whether `first`, a short name's first byte, is what FAT writers make of the long name's first
// character: leading dots and spaces are dropped, ASCII letters go upper case, "+,;=[]" become
// '_'; other characters pass through a code page (a byte from 0x80, 0x05 for 0xE5), a best fit
// (an ASCII letter or digit) or become '_'. A checksum taken from parts that belong to another
// entry gives a first byte at random, which this rejects nearly always.
bool first_byte_fits(uint8_t first, const char16_t* long_name) {
  while (*long_name == u'.' || *long_name == u' ') ++long_name;
  const char16_t c = *long_name;
  if (c == 0 || first == deleted_mark) return false;
  if (c >= 0x80) return first >= 0x80 || first == 0x05 || first == '_' || ascii_alnum(first);
  if (c >= 'a' && c <= 'z') return first == c - 0x20;
  if (c == '+' || c == ',' || c == ';' || c == '=' || c == '[' || c == ']') return first == '_';
  return first == c && c > 0x20;
}

}  // namespace

int fat_dir_c::open(fat_fs_c& fs, const char* path) {
  if (const int result = fs.mount_if_needed(); result != fat_ok) return result;
  // Only the root is ever opened by path; other directories are reached by start cluster.
  if (path[0] != 0 && !(path[0] == '/' && path[1] == 0)) return fat_no_path;
  fs_ = &fs;
  mount_id_ = fs.mount_id;
  start_cluster_ = current_cluster_ = 0;
  consecutive_ = false;
  return rewind();
}

int fat_dir_c::rewind() {
  const uint32_t limit = fs_->cluster_limit;
  if (start_cluster_ == 1 || start_cluster_ >= limit) return fat_broken;
  uint32_t cluster = start_cluster_;
  if (cluster == 0 && fs_->type == fat_fs_c::fat32) cluster = fs_->root_cluster;
  uint64_t sector;
  if (cluster != 0) {
    sector = fs_->cluster_sector(cluster);
  } else {
    if (fs_->root_entries == 0) return fat_broken;
    sector = fs_->root_start;
  }
  index_ = 0;
  current_cluster_ = cluster;
  sector_ = sector;
  long_name_start_ = no_long_name;
  deleted_part_count_ = 0;
  return fat_ok;
}

int fat_dir_c::advance() {
  const int result = step();
  if (result != fat_ok) sector_ = 0;  // whatever ends the walk, the cursor stays at its end
  return result;
}

int fat_dir_c::step() {
  if (index_ == 0xFFFF || sector_ == 0) return fat_no_more;
  const uint16_t next = index_ + 1;
  if (next % entries_per_sector == 0) {
    ++sector_;
    if (current_cluster_ == 0) {
      if (next >= fs_->root_entries) return fat_no_more;
    } else if ((next / entries_per_sector & (fs_->sectors_per_cluster - 1)) == 0) {
      const uint32_t cluster = next_cluster();
      if (cluster == 0xFFFFFFFF) return fat_disk_error;
      if (cluster < 2) return fat_broken;
      if (cluster >= fs_->cluster_limit) return fat_no_more;
      current_cluster_ = cluster;
      sector_ = fs_->cluster_sector(cluster);
    }
  }
  index_ = next;
  return fat_ok;
}

// The cluster after the current one: from the FAT, or for a deleted directory the next cluster on
// disk when it continues the directory (else the cluster limit, which ends it).
uint32_t fat_dir_c::next_cluster() {
  if (!consecutive_) return fs_->fat_entry(current_cluster_);
  const uint32_t next = current_cluster_ + 1;
  if (next >= fs_->cluster_limit) return fs_->cluster_limit;
  const uint32_t allocation = fs_->fat_entry(next);
  if (allocation == 0xFFFFFFFF) return allocation;
  // A cluster in use belongs to a live file or folder now.
  if (allocation != 0) return fs_->cluster_limit;
  fat_dir_probe_c probe(*fs_);
  return probe.probe(next).kind == fat_dir_probe_c::later_cluster ? next : fs_->cluster_limit;
}

// Adds one long-name part to the shared buffer; false when it does not fit the sequence.
bool fat_dir_c::pick_long_name_part(const uint8_t* entry) {
  char16_t* name = fs_->long_name;
  size_t at = size_t((entry[0] & 0x3F) - 1) * 13;  // order 0 wraps and fails below
  char16_t unit = 1;
  for (const int offset : long_part_offsets) {
    const char16_t c = le16(entry + offset);
    if (unit != 0) {
      if (at >= 255) return false;
      name[at++] = unit = c;
    } else if (c != 0xFFFF) {
      return false;
    }
  }
  if ((entry[0] & last_long_part) && unit != 0) {
    if (at >= 255) return false;
    name[at] = 0;
  }
  return true;
}

// Copies a deleted long-name part into the run, keeping its last max_long_parts parts.
void fat_dir_c::keep_deleted_part(const uint8_t* entry) {
  if (deleted_part_count_ >= max_long_parts) {
    std::memmove(deleted_parts_[0], deleted_parts_[1], sizeof deleted_parts_ - sizeof deleted_parts_[0]);
    deleted_part_count_ = max_long_parts - 1;
  }
  std::memcpy(deleted_parts_[deleted_part_count_++], entry, 32);
}

// The long name of the deleted short entry `entry` from the run of deleted parts before it, into
// the shared buffer, and in `restored` the entry with its first name byte given back; false when
// the run does not make its name. From the short entry back, part n holds units (n - 1) * 13 on;
// every part up to the one with the terminating 0 (0xFFFF after it) carries one checksum. A
// name without a terminator fills its last part: the run must then end there, every part of it
// in the name. An earlier part with another checksum ends a terminated name (parts left over
// from an older entry) but breaks an unterminated one, whose end would be unknown.
bool fat_dir_c::rebuild_deleted_name(const uint8_t* entry, uint8_t restored[32]) const {
  if (deleted_part_count_ == 0) return false;
  const uint8_t checksum = deleted_parts_[deleted_part_count_ - 1][13];
  char16_t* name = fs_->long_name;
  size_t length = 0;
  bool terminated = false;
  for (int order = 1; order <= deleted_part_count_ && !terminated; ++order) {
    const uint8_t* part = deleted_parts_[deleted_part_count_ - order];
    if (part[13] != checksum || part[12] != 0 || le16(part + 26) != 0) return false;
    for (const int offset : long_part_offsets) {
      const char16_t c = le16(part + offset);
      if (terminated) {
        if (c != 0xFFFF) return false;
      } else if (c == 0) {
        terminated = true;
      } else if (c == 0xFFFF || length >= 255) {
        return false;
      } else {
        name[length++] = c;
      }
    }
  }
  name[length] = 0;
  std::memcpy(restored, entry, 32);
  restored[0] = first_byte_for_checksum(entry, checksum);
  return length > 0 && first_byte_fits(restored[0], name);
}

// Moves to the next short entry (live or deleted) with its long name, if any: 0 or a result code.
int fat_dir_c::read_entry() {
  uint8_t order = 0xFF, checksum = 0xFF;
  int result = fat_no_more;
  while (sector_ != 0) {
    if ((result = fs_->move_window(sector_)) != fat_ok) break;
    const uint8_t* entry = fs_->window() + index_ % entries_per_sector * 32;
    const uint8_t first = entry[0];
    if (first == 0) {
      result = fat_no_more;
      break;
    }
    deleted_ = first == deleted_mark;
    const uint8_t attributes = entry[11] & 0x7F;
    if (first == '.' || ((attributes & 0x08) && attributes != long_name_attribute)) {
      order = 0xFF;  // "." and "..", volume labels; a long name cannot span them
      deleted_part_count_ = 0;
    } else if (attributes == long_name_attribute) {
      if (deleted_)
        keep_deleted_part(entry);
      else
        deleted_part_count_ = 0;
      uint8_t part = first;
      if (part & last_long_part) {
        checksum = entry[13];
        part &= 0x3F;
        order = part;
        long_name_start_ = index_;
      }
      order = part == order && checksum == entry[13] && pick_long_name_part(entry) ? order - 1 : 0xFF;
    } else {
      if (order != 0 || checksum != short_name_checksum(entry)) long_name_start_ = no_long_name;
      return fat_ok;
    }
    if ((result = advance()) != fat_ok) return result;
  }
  sector_ = 0;
  return result;
}

void fat_dir_c::fill_info(const uint8_t* entry, fat_entry_info_s& info) const {
  info.size = le32(entry + 28);
  info.start_cluster =
      le16(entry + 26) | (fs_->type == fat_fs_c::fat32 ? uint32_t{le16(entry + 20)} << 16 : 0);
  info.write_time = le16(entry + 22);
  info.write_date = le16(entry + 24);
  info.create_time = le16(entry + 14);
  info.create_date = le16(entry + 16);
  info.access_date = le16(entry + 18);
  // Bits 0x40 and 0x80 are reserved on disk; here 0x40 means deleted.
  info.attributes = static_cast<uint8_t>((entry[11] & 0x3F) | (deleted_ ? 0x40 : 0));
  info.fits_volume = fat_dir_probe_c(*fs_).entry_fits_volume(entry);
  uint8_t restored[32];
  info.name_restored = deleted_ && rebuild_deleted_name(entry, restored);
  if (info.name_restored)
    decode_short_name(restored, false, info.short_name);
  else
    decode_short_name(entry, deleted_, info.short_name);
  if (info.long_name && info.long_name_size > 0) {
    info.long_name[0] = 0;
    if (info.name_restored || long_name_start_ != no_long_name) {
      const char16_t* name = fs_->long_name;
      const size_t length = std::char_traits<char16_t>::length(name);
      if (length < info.long_name_size) std::copy_n(name, length + 1, info.long_name);
    }
  }
  // A restored name that does not fit the caller's buffer leaves the entry as it was found.
  if (info.name_restored && (!info.long_name || info.long_name[0] == 0)) {
    info.name_restored = false;
    decode_short_name(entry, deleted_, info.short_name);
  }
}

int fat_dir_c::read(fat_entry_info_s* info) {
  if (fs_ == nullptr || fs_->type == fat_fs_c::not_mounted || mount_id_ != fs_->mount_id) return fat_stale;
  if (info == nullptr) return rewind();
  info->short_name[0] = 0;
  const int result = read_entry();
  if (result == fat_no_more) return fat_ok;
  if (result != fat_ok) return result;
  fill_info(fs_->window() + index_ % entries_per_sector * 32, *info);
  deleted_part_count_ = 0;
  const int moved = advance();
  return moved == fat_no_more ? fat_ok : moved;
}
