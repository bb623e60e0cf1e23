#include "partition/boot_sector_probe.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "fat32_bpb.h"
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
  sector_pair pair = sector_pair().oem(name).signature(0).signature(1);
  put_fat32_parameters(pair.bytes.data(), count);
  return pair;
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
      {"any OEM name with a sound parameter block", fat32("mkfs.fat", 5000), 0, "FAT32", 12, 4999},
      {"MSWIN name with a broken parameter block", fat32("MSWIN4.1", 5000).le(11, 4096, 2), 0, nullptr, 0, 0},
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

// Each field of the parameter block that a real FAT32 volume cannot have turns the sector down.
TEST(BootSectorProbe, Fat32ParameterBlockChecks) {
  const struct {
    const char* name;
    size_t offset;
    uint64_t value;
    int bytes;
  } broken[] = {
      {"bytes per sector", 11, 1024, 2},
      {"cluster not a power of two", 13, 3, 1},
      {"no cluster size", 13, 0, 1},
      {"no reserved sectors", 14, 0, 2},
      {"three FATs", 16, 3, 1},
      {"FAT12/16 root entries", 17, 512, 2},
      {"16-bit total", 19, 5000, 2},
      {"16-bit FAT size", 22, 20, 2},
      {"FAT too small for the clusters", 36, 2, 4},
      {"FAT far too large", 36, 1000, 4},
      {"FATs fill the volume", 36, 5000, 4},
  };
  ASSERT_TRUE(is_fat32_boot_sector(fat32("mkfs.fat", 5000).bytes.data()));
  for (const auto& b : broken) {
    SCOPED_TRACE(b.name);
    EXPECT_FALSE(is_fat32_boot_sector(fat32("mkfs.fat", 5000).le(b.offset, b.value, b.bytes).bytes.data()));
  }
}

// The backup boot sector at sector 6 must agree where it is present.
TEST(BootSectorProbe, Fat32BackupBootSector) {
  std::array<uint8_t, 7 * 512> sectors{};
  const sector_pair main = fat32("mkfs.fat", 5000).le(50, 6, 2);
  std::memcpy(sectors.data(), main.bytes.data(), 1024);
  EXPECT_TRUE(is_fat32_boot_sector(sectors.data(), 6));  // no backup written
  std::memcpy(sectors.data() + 6 * 512, main.bytes.data(), 512);
  EXPECT_TRUE(is_fat32_boot_sector(sectors.data(), 6));
  sectors[6 * 512 + 36] ^= 1;  // the backup names another FAT size
  EXPECT_FALSE(is_fat32_boot_sector(sectors.data(), 6));
  EXPECT_TRUE(is_fat32_boot_sector(sectors.data(), 5));  // sector 6 is not in the buffer
}
