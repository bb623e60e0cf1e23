#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crc32.h"
#include "platform/partition_table.h"

// An in-memory disk for partition-table tests: write tables byte by byte, read them back.
struct test_disk {
  std::vector<uint8_t> bytes;
  uint32_t sector = 512;

  explicit test_disk(uint64_t sectors, uint32_t sector_size = 512)
      : bytes(sectors * sector_size), sector(sector_size) {}

  uint8_t* at(uint64_t lba) { return bytes.data() + lba * sector; }
  static void put16(uint8_t* p, uint16_t v) { p[0] = v & 0xFF, p[1] = v >> 8; }
  static void put32(uint8_t* p, uint32_t v) { put16(p, v & 0xFFFF), put16(p + 2, v >> 16); }
  static uint32_t get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24; }
  static void put64(uint8_t* p, uint64_t v) { put32(p, v & 0xFFFFFFFF), put32(p + 4, v >> 32); }

  // One MBR-style entry (slot 0-3) in the boot record at `lba`, with its signature.
  void entry(uint64_t lba, int slot, uint8_t type, uint32_t start, uint32_t count) {
    uint8_t* e = at(lba) + 446 + 16 * slot;
    e[4] = type;
    put32(e + 8, start);
    put32(e + 12, count);
    at(lba)[510] = 0x55, at(lba)[511] = 0xAA;
  }

  // A GPT header at `lba` with `count` entries of 128 bytes at `array_lba`; CRCs made right.
  void gpt(uint64_t lba, uint64_t array_lba, uint32_t count, uint64_t first_usable, uint64_t last_usable) {
    uint8_t* h = at(lba);
    std::memcpy(h, "EFI PART", 8);
    put32(h + 8, 0x00010000);
    put32(h + 12, 92);
    put64(h + 24, lba);
    put64(h + 32, lba == 1 ? bytes.size() / sector - 1 : 1);  // where the other copy belongs
    put64(h + 40, first_usable);
    put64(h + 48, last_usable);
    put64(h + 72, array_lba);
    put32(h + 80, count);
    put32(h + 84, 128);
    seal_gpt(lba);
  }

  // Entry `index` (0-based) of the array at `array_lba`: a basic-data type, first/last LBA.
  void gpt_entry(uint64_t array_lba, uint32_t index, uint64_t first, uint64_t last) {
    uint8_t* e = at(array_lba) + 128 * index;
    static const uint8_t basic_data[16] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                           0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
    std::memcpy(e, basic_data, 16);
    e[16] = static_cast<uint8_t>(index + 1);  // unique GUID
    put64(e + 32, first);
    put64(e + 40, last);
  }

  // Recomputes the entry-array and header CRCs after the entries changed.
  void seal_gpt(uint64_t lba) {
    uint8_t* h = at(lba);
    uint64_t array = get32(h + 72) | uint64_t{get32(h + 76)} << 32;
    uint32_t count = get32(h + 80);
    uint64_t bytes = uint64_t{count} * 128;
    if (array * sector + bytes <= this->bytes.size()) put32(h + 88, platform::crc32(at(array), bytes));
    put32(h + 16, 0);
    put32(h + 16, platform::crc32(h, 92));
  }

  platform::byte_reader reader() const {
    return [this](uint64_t offset, void* buffer, size_t length) {
      if (offset > bytes.size() || length > bytes.size() - offset) return false;
      std::memcpy(buffer, bytes.data() + offset, length);
      return true;
    };
  }

  platform::partition_table_s read(uint32_t sector_size = 0) const {
    return platform::read_partition_table(reader(), bytes.size(), sector_size);
  }
};
