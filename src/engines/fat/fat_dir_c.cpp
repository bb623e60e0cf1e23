#include "engines/fat/fat_dir_c.h"

#include <algorithm>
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

uint8_t short_name_checksum(const uint8_t* entry) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[i]);
  return sum;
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
  if (cluster == 0 && fs_->type == fat_fs_c::fat32) cluster = fs_->root_start;
  uint32_t sector;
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
  static constexpr int offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  char16_t* name = fs_->long_name;
  size_t at = size_t((entry[0] & 0x3F) - 1) * 13;  // order 0 wraps and fails below
  char16_t unit = 1;
  for (const int offset : offsets) {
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
    } else if (attributes == long_name_attribute) {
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
  // Bits 0x40 and 0x80 are reserved on disk; here 0x40 means deleted.
  info.attributes = static_cast<uint8_t>((entry[11] & 0x3F) | (deleted_ ? 0x40 : 0));
  decode_short_name(entry, deleted_, info.short_name);
  if (info.long_name && info.long_name_size > 0) {
    info.long_name[0] = 0;
    if (long_name_start_ != no_long_name) {
      const char16_t* name = fs_->long_name;
      const size_t length = std::char_traits<char16_t>::length(name);
      if (length < info.long_name_size) std::copy_n(name, length + 1, info.long_name);
    }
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
  const int moved = advance();
  return moved == fat_no_more ? fat_ok : moved;
}
