#include "partition/boot_sector_probe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "partition/partition_item.h"

namespace {

struct sector_pair {
  std::array<uint8_t, 1024> bytes{};

  sector_pair& oem(const char* name) {
    std::memcpy(bytes.data() + 3, name, std::strlen(name));
    return *this;
  }
  sector_pair& signature(int sector) {
    bytes[sector * 512 + 510] = 0x55;
    bytes[sector * 512 + 511] = 0xAA;
    return *this;
  }
  sector_pair& le(size_t offset, uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
    return *this;
  }
};

sector_pair ntfs(uint64_t total) { return sector_pair().oem("NTFS    ").signature(0).le(0x28, total, 8); }
sector_pair fat32(const char* name, uint32_t count) {
  return sector_pair().oem(name).signature(0).signature(1).le(0x20, count, 4);
}

struct probe_case {
  const char* name;
  sector_pair sectors;
  uint64_t at;
  const char* file_system;  // null: no find
  int32_t type;
  uint64_t end;
};

}  // namespace

TEST(BootSectorProbe, RecognisesAndSizesBootSectors) {
  const probe_case cases[] = {
      {"ntfs ends on its backup boot sector", ntfs(1000), 2048, "NTFS", 7, 2048 + 1000},
      {"fat32 MSWIN", fat32("MSWIN4.1", 1000000), 63, "FAT32", 12, 63 + 1000000 - 1},
      {"fat32 MSDOS", fat32("MSDOS5.0", 5000), 0, "FAT32", 12, 4999},
      {"mkfs.fat OEM name is not accepted", fat32("mkfs.fat", 5000), 0, nullptr, 0, 0},
      {"fat32 without 0x55 0xAA in the next sector",
       sector_pair().oem("MSDOS5.0").signature(0).le(0x20, 5000, 4), 0, nullptr, 0, 0},
      {"ntfs without signature", sector_pair().oem("NTFS    ").le(0x28, 1000, 8), 0, nullptr, 0, 0},
      {"NTFS name with FAT32 fields is NTFS", ntfs(99).signature(1).le(0x20, 7, 4), 10, "NTFS", 7, 10 + 99},
      {"fat32 with sector count 0 cannot move the search", fat32("MSWIN4.1", 0), 7, nullptr, 0, 0},
      {"ntfs whose size wraps to 0", ntfs(UINT64_MAX), 7, nullptr, 0, 0},
      {"ntfs whose next sector passes 2^64", ntfs(UINT64_MAX - 7), 7, nullptr, 0, 0},
      {"ntfs ending on the last sector number", ntfs(UINT64_MAX - 9), 8, "NTFS", 7, UINT64_MAX - 1},
      {"empty sector", sector_pair(), 0, nullptr, 0, 0},
  };
  for (const probe_case& c : cases) {
    SCOPED_TRACE(c.name);
    auto find = probe_boot_sector(c.sectors.bytes.data(), c.at);
    ASSERT_EQ(find.has_value(), c.file_system != nullptr);
    if (!find) continue;
    EXPECT_EQ(find->file_system, c.file_system);
    EXPECT_EQ(find->partition_type, c.type);
    EXPECT_EQ(find->start_sector, c.at);
    EXPECT_EQ(find->end_sector, c.end);
  }
}
