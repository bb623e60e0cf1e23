#pragma once
#include <QString>
#include <cstddef>
#include <cstdint>

// Directory entry types, with the in-use bit (0x80) set; a deleted entry has it cleared.
enum exfat_entry_type_e : uint8_t {
  exfat_in_use = 0x80,
  exfat_bitmap_entry = 0x81,
  exfat_upcase_entry = 0x82,
  exfat_label_entry = 0x83,
  exfat_file_entry = 0x85,
  exfat_stream_entry = 0xC0,
  exfat_name_entry = 0xC1,
};
constexpr size_t exfat_slot = 32;           // bytes of one directory entry
constexpr uint16_t exfat_directory = 0x10;  // in the file attributes

// A File entry with its Stream Extension and File Name entries, as read from a directory.
struct exfat_set_s {
  bool deleted = false;
  uint8_t entries = 0;  // the set's slots, the File entry included
  uint16_t attributes = 0;
  uint32_t created = 0, modified = 0;           // date and time stamps
  uint8_t created_10ms = 0, modified_10ms = 0;  // 0 .. 199
  uint8_t created_utc = 0, modified_utc = 0;    // bit 7: valid; bits 0-6: signed quarter hours
  uint8_t stream_flags = 0;                     // bit 0: allocation possible; bit 1: no FAT chain
  uint32_t first_cluster = 0;
  uint64_t valid_length = 0, length = 0;
  QString name;

  bool directory() const { return attributes & exfat_directory; }
  bool no_fat_chain() const { return stream_flags & 0x02; }
  bool has_data() const { return (stream_flags & 0x01) && first_cluster != 0; }
};

// The set checksum over `entries` slots, its own field left out and every type byte taken with
// the in-use bit set (a deleted set keeps the checksum it had in use).
uint16_t exfat_set_checksum(const uint8_t* set, size_t entries);
// Reads the set that begins with the File entry (in use or deleted) at `set_bytes`, of which
// `available` slots are readable. A set is taken only when all its entries are in use or all
// deleted, the secondary count holds the stream and as many name entries as the name length
// needs (further ones being benign), and the checksum agrees.
bool read_exfat_entry_set(const uint8_t* set_bytes, size_t available, exfat_set_s* set);
