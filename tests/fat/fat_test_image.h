#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_memory_source_c.h"

// A small FAT12 volume built in memory entry by entry, for cases no formatting tool makes:
// 512-byte sectors, one sector per cluster, one FAT, a 32-entry root. Cluster c lies at sector
// data_start + c - 2.
struct fat_test_image {
  static constexpr uint32_t reserved = 1, fat_sectors = 2, root_entries = 32;
  static constexpr uint32_t root_sector = reserved + fat_sectors;
  static constexpr uint32_t data_start = root_sector + root_entries / 16;
  uint32_t clusters;
  fat_memory_source_c source;

  explicit fat_test_image(uint32_t cluster_count = 200) : clusters(cluster_count) {
    source.bytes.assign(size_t{data_start + clusters} * 512, 0);
    uint8_t* b = source.bytes.data();
    b[0] = 0xEB, b[1] = 0x3C, b[2] = 0x90;
    put16(b + 11, 512);
    b[13] = 1;
    put16(b + 14, reserved);
    b[16] = 1;
    put16(b + 17, root_entries);
    put16(b + 19, static_cast<uint16_t>(data_start + clusters));
    b[21] = 0xF8;
    put16(b + 22, fat_sectors);
    std::memcpy(b + 54, "FAT12   ", 8);
    b[510] = 0x55, b[511] = 0xAA;
    set_fat(0, 0xFF8);
    set_fat(1, 0xFFF);
  }

  static void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
  static void put32(uint8_t* p, uint32_t v) { put16(p, v & 0xFFFF), put16(p + 2, v >> 16); }

  // Attaches `fs` to this image and mounts it: a fat_result_e.
  int mount(fat_fs_c& fs) {
    fs.attach(source, {});
    return fs.mount_if_needed();
  }

  uint8_t* sector(uint32_t n) { return source.bytes.data() + size_t{n} * 512; }
  uint8_t* cluster(uint32_t c) { return sector(data_start + c - 2); }

  void set_fat(uint32_t c, uint32_t value) {
    uint8_t* fat = sector(reserved);
    uint8_t* p = fat + c + c / 2;
    if (c & 1)
      p[0] = uint8_t((p[0] & 0x0F) | (value << 4 & 0xF0)), p[1] = uint8_t(value >> 4);
    else
      p[0] = uint8_t(value), p[1] = uint8_t((p[1] & 0xF0) | (value >> 8 & 0x0F));
  }

  // A short directory entry. `name` is the 11 stored bytes ("REPORT  TXT", "\xE5EPORT  TXT").
  struct entry_s {
    std::string name;
    uint8_t attributes = 0x20;
    uint32_t cluster = 0;
    uint32_t size = 0;
    uint16_t create_date = 0x5265, create_time = 0x6000;  // 2021-03-05 12:00:00
    uint16_t write_date = 0x5265, write_time = 0x6000;
  };
  static void write_entry(uint8_t* slot, const entry_s& e) {
    std::memset(slot, 0, 32);
    std::memcpy(slot, e.name.data(), std::min<size_t>(11, e.name.size()));
    slot[11] = e.attributes;
    put16(slot + 14, e.create_time);
    put16(slot + 16, e.create_date);
    put16(slot + 22, e.write_time);
    put16(slot + 24, e.write_date);
    put16(slot + 26, e.cluster);
    put32(slot + 28, e.size);
  }
  void root(int index, const entry_s& e) { write_entry(sector(root_sector) + index * 32, e); }
  uint8_t* root_slot(int index) { return sector(root_sector) + index * 32; }

  // The checksum long-name parts carry: of the 11 stored name bytes.
  static uint8_t short_name_checksum(const char* stored) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + uint8_t(stored[i]));
    return sum;
  }
  // Writes a file with the long name `name` and the short name `stored` (its 11 bytes before the
  // deletion) from `slot` on as deletion leaves them: the parts, last part first, then the short
  // entry, each starting with 0xE5. Returns the parts in disk order.
  static std::vector<uint8_t*> deleted_long_entry(uint8_t* slot, const std::u16string& name,
                                                  const char* stored, uint32_t cluster, uint32_t size = 100) {
    static constexpr int offsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::vector<uint8_t*> parts;
    for (size_t order = (name.size() + 12) / 13; order >= 1; --order, slot += 32) {
      std::memset(slot, 0, 32);
      slot[0] = 0xE5, slot[11] = 0x0F, slot[13] = short_name_checksum(stored);
      for (size_t i = 0; i < 13; ++i) {
        const size_t at = (order - 1) * 13 + i;
        put16(slot + offsets[i], at < name.size() ? name[at] : at == name.size() ? 0 : 0xFFFF);
      }
      parts.push_back(slot);
    }
    std::string deleted(stored, 11);
    deleted[0] = '\xE5';
    write_entry(slot, {deleted, 0x20, cluster, size});
    return parts;
  }
  // Entry `index` of the directory whose first cluster is `dir` (16 entries per cluster).
  void in_dir(uint32_t dir, int index, const entry_s& e) { write_entry(cluster(dir) + index * 32, e); }
};
