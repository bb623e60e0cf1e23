/*
 * Tests fat_fs_c's mounting from boot sectors built in memory. It checks the type chosen from the
 * cluster count, the refusal of malformed fields and finding a volume at a given location. It also
 * covers the error codes for unreadable or missing sources, 64-bit sector arithmetic far into a
 * disk, and decoding 12-bit FAT entries.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_memory_source_c.h"
#include "engines/fat/fat_result.h"
#include "fat_test_image.h"

namespace {

using put = fat_test_image;

// Only the boot sector: enough to mount. One sector per cluster, one FAT, sized for `clusters`.
std::vector<uint8_t> boot_sector(uint32_t clusters, bool fat32) {
  // Standard boot sector fields: 11 bytes per sector, 13 sectors per cluster, 14 reserved sectors,
  // 16 FAT count, 17 root entries, 22 or 36 sectors per FAT, 32 total sectors, and 44 the FAT32
  // root cluster.
  std::vector<uint8_t> b(512, 0);
  // 512 root entries of 32 bytes fill 32 sectors on FAT16; FAT32 keeps its root in clusters
  // instead.
  const uint32_t root = fat32 ? 0 : 512;
  // Sized at 4 bytes an entry, enough for every width. For example, 5000 clusters give (5002 * 4 +
  // 511) / 512 = 40 sectors.
  const uint32_t per_fat = ((clusters + 2) * 4 + 511) / 512;
  put::put16(&b[11], 512);
  b[13] = 1;
  put::put16(&b[14], 1);
  b[16] = 1;
  put::put16(&b[17], root);
  // One reserved sector, one FAT, the root and one sector per cluster: 1 + 40 + 32 + 5000 = 5073
  // for 5000 clusters.
  put::put32(&b[32], 1 + per_fat + root / 16 + clusters);
  if (fat32) {
    put::put32(&b[36], per_fat);
    put::put32(&b[44], 2);
    std::memcpy(&b[82], "FAT32   ", 8);
  } else {
    put::put16(&b[22], per_fat);
    std::memcpy(&b[54], "FAT16   ", 8);
  }
  b[510] = 0x55, b[511] = 0xAA;
  return b;
}

int mount(const std::vector<uint8_t>& bytes, fat_fs_c& fs, fat_location_s where = {}) {
  // One source is shared by every call: its bytes are replaced each time, and fs keeps using it
  // after mount returns.
  static fat_memory_source_c source;
  source.bytes.assign(bytes.begin(), bytes.end());
  fs.attach(source, where);
  return fs.mount_if_needed();
}

}  // namespace

// The type follows the cluster count alone, with edges at 4085/4086 and 65525/65526. cluster_limit
// is the count + 2 because data clusters are numbered from 2.
TEST(FatFs, TypeFollowsTheClusterCount) {
  const struct {
    uint32_t clusters;
    bool fat32_layout;
    fat_fs_c::type_e type;
  } cases[] = {
      {1, false, fat_fs_c::fat12},     {4085, false, fat_fs_c::fat12}, {4086, false, fat_fs_c::fat16},
      {65525, false, fat_fs_c::fat16}, {65526, true, fat_fs_c::fat32}, {1000000, true, fat_fs_c::fat32},
  };
  for (const auto& c : cases) {
    fat_fs_c fs;
    ASSERT_EQ(mount(boot_sector(c.clusters, c.fat32_layout), fs), fat_ok) << c.clusters;
    EXPECT_EQ(fs.type, c.type) << c.clusters;
    EXPECT_EQ(fs.cluster_limit, c.clusters + 2);
  }
}

// Each case changes one field of a valid boot sector; mount must answer fat_not_fat and leave the
// type not_mounted.
TEST(FatFs, RejectsWhatItCannotRead) {
  const struct {
    const char* what;
    uint32_t clusters;
    bool fat32;
    std::function<void(std::vector<uint8_t>&)> change;
  } cases[] = {
      {"4096-byte sectors", 5000, false, [](auto& b) { put::put16(&b[11], 4096); }},
      {"1024-byte sectors", 5000, false, [](auto& b) { put::put16(&b[11], 1024); }},
      {"no signature", 5000, false, [](auto& b) { b[511] = 0; }},
      {"no FAT name", 5000, false, [](auto& b) { b[54] = 'X'; }},
      {"no FATs", 5000, false, [](auto& b) { b[16] = 0; }},
      {"three FATs", 5000, false, [](auto& b) { b[16] = 3; }},
      {"zero sectors per cluster", 5000, false, [](auto& b) { b[13] = 0; }},
      {"three sectors per cluster", 5000, false, [](auto& b) { b[13] = 3; }},
      {"root entries not a multiple of 16", 5000, false, [](auto& b) { put::put16(&b[17], 500); }},
      {"no reserved sectors", 5000, false, [](auto& b) { put::put16(&b[14], 0); }},
      {"fewer sectors than the system area", 5000, false, [](auto& b) { put::put32(&b[32], 10); }},
      {"no clusters", 5000, false, [](auto& b) { put::put32(&b[32], 1 + 40 + 32); }},
      {"FAT too small", 5000, false, [](auto& b) { put::put16(&b[22], 2); }},
      {"FAT16 without root entries", 5000, false, [](auto& b) { put::put16(&b[17], 0); }},
      {"FAT32 with root entries", 70000, true, [](auto& b) { put::put16(&b[17], 16); }},
      {"total sector fields zero", 70000, true, [](auto& b) { put::put32(&b[32], 0); }},
      {"a FAT of 2^32 sectors each", 5000, false,
       [](auto& b) { put::put16(&b[22], 0), put::put32(&b[36], 0xFFFFFFFF), b[16] = 2; }},
  };
  for (const auto& c : cases) {
    // For 5000 clusters the system area is 1 + 40 + 32 = 73 sectors, so a total of 73 leaves no
    // clusters and a total of 10 falls short of it.
    auto b = boot_sector(c.clusters, c.fat32);
    c.change(b);
    fat_fs_c fs;
    // In the last case the 16-bit FAT size is 0, so the 32-bit field applies; two FATs of
    // 0xFFFFFFFF sectors exceed 32 bits when added up and must still be refused.
    EXPECT_EQ(mount(b, fs), fat_not_fat) << c.what;
    EXPECT_EQ(fs.type, fat_fs_c::not_mounted) << c.what;
  }
}

// Sector 0 has a signature but no FAT name. The volume is found at sector 63, and its FAT follows
// one reserved sector, at 64.
TEST(FatFs, FindsTheVolumeBehindAPartitionTable) {
  auto volume = boot_sector(5000, false);
  std::vector<uint8_t> disk(64 * 512, 0);
  disk[510] = 0x55, disk[511] = 0xAA;  // a partition table, no FAT boot sector
  std::copy(volume.begin(), volume.end(), disk.begin() + 63 * 512);
  fat_fs_c fs;
  ASSERT_EQ(mount(disk, fs, {1, 63}), fat_ok);
  EXPECT_EQ(fs.fat_start, 64u);

  // A FAT boot sector at sector 0 is used as it is for a whole-disk volume, and passed over for a
  // partition.
  std::copy(volume.begin(), volume.end(), disk.begin());
  // Two reserved sectors set the sector-0 volume (FAT at 2) apart from the one at 63 (FAT at 64).
  put::put16(&disk[14], 2);
  // With {0, 63} the boot sector at sector 0 is used; with {1, 63} it is passed over for sector
  // 63.
  ASSERT_EQ(mount(disk, fs, {0, 63}), fat_ok);
  EXPECT_EQ(fs.fat_start, 2u);
  ASSERT_EQ(mount(disk, fs, {1, 63}), fat_ok);
  EXPECT_EQ(fs.fat_start, 64u);
}

// An empty image cannot be read, while a source marked not present and a never-attached fs both
// answer fat_not_ready.
TEST(FatFs, ReportsUnreadableAndUnreadySources) {
  fat_fs_c fs;
  EXPECT_EQ(mount({}, fs), fat_disk_error);
  fat_memory_source_c gone;  // a medium taken out
  gone.bytes = boot_sector(5000, false);
  gone.present = false;
  fs.attach(gone, {});
  EXPECT_EQ(fs.mount_if_needed(), fat_not_ready);
  fat_fs_c never_attached;
  EXPECT_EQ(never_attached.mount_if_needed(), fat_not_ready);
}

// Sector numbers are 64 bits wide: a volume that starts or ends past sector 2^32 - 1 (2 TiB into
// a disk) is mounted and read where it lies, not at its start cut to 32 bits.
TEST(FatFs, VolumesPastTwoTebibytesAreReadWhereTheyLie) {
  // A partition table in sector 0, the boot sector at the volume's start, zeros elsewhere.
  struct source_c : fat_sector_source_i {
    // Only sector 0 and the volume's start hold data; every other read comes back as zeros, and
    // each requested sector is logged.
    std::vector<uint8_t> table = std::vector<uint8_t>(512, 0), boot = boot_sector(5000, false);
    uint64_t start = 0;
    std::vector<uint64_t> reads;
    bool ready() override { return true; }
    int read(void* d, uint64_t s, uint32_t n) override {
      reads.push_back(s);
      std::memset(d, 0, size_t{n} * 512);
      if (s == 0 || s == start) std::memcpy(d, (s == 0 ? table : boot).data(), 512);
      return 0;
    }
  } source;
  source.table[510] = 0x55, source.table[511] = 0xAA;
  // 40 FAT sectors and 32 root sectors, as boot_sector lays out for 5000 clusters.
  const uint32_t per_fat = (5002 * 4 + 511) / 512, root_sectors = 512 / 16;
  // 2048 is an ordinary start, 0xFFFFF000 places the volume across 2^32, and 5 << 30 places it
  // wholly past 2^32.
  for (const uint64_t start : {uint64_t{2048}, uint64_t{0xFFFFF000}, uint64_t{5} << 30}) {
    source.start = start;
    fat_fs_c fs;
    fs.attach(source, {1, start});
    ASSERT_EQ(fs.mount_if_needed(), fat_ok) << start;
    EXPECT_EQ(fs.fat_start, start + 1);
    EXPECT_EQ(fs.root_start, start + 1 + per_fat);
    // Cluster 2 is the first data sector; cluster 5001 lies 4999 sectors further on.
    EXPECT_EQ(fs.cluster_sector(2), start + 1 + per_fat + root_sectors);
    EXPECT_EQ(fs.cluster_sector(5001), start + 1 + per_fat + root_sectors + 4999);
    source.reads.clear();
    // FAT16 entries take 2 bytes, 256 per sector, so entry 300 lies in the FAT's second sector,
    // start + 1 + 1; the zeros read give 0.
    EXPECT_EQ(fs.fat_entry(300), 0u);
    EXPECT_EQ(source.reads, std::vector<uint64_t>{start + 1 + 300 / 256}) << start;
  }
}

TEST(FatFs, FatEntriesOfEachWidth) {
  // 400 clusters make a FAT12 volume with a cluster_limit of 402.
  fat_test_image image(400);
  // Entries take 1.5 bytes, so entry 341 begins at byte 511 of the FAT and its 12 bits span
  // sectors 0 and 1.
  image.set_fat(2, 3), image.set_fat(3, 0xABC), image.set_fat(4, 0xFFF), image.set_fat(341, 0x155);
  fat_fs_c fs;
  fs.attach(image.source, {});
  ASSERT_EQ(fs.mount_if_needed(), fat_ok);
  ASSERT_EQ(fs.type, fat_fs_c::fat12);
  EXPECT_EQ(fs.fat_entry(2), 3u);
  EXPECT_EQ(fs.fat_entry(3), 0xABCu);
  EXPECT_EQ(fs.fat_entry(4), 0xFFFu);
  EXPECT_EQ(fs.fat_entry(341), 0x155u);  // straddles two FAT sectors
  // Clusters 0, 1 and cluster_limit are outside the data range: fat_entry answers 1 for them and
  // cluster_sector answers 0.
  EXPECT_EQ(fs.fat_entry(0), 1u);
  EXPECT_EQ(fs.fat_entry(1), 1u);
  EXPECT_EQ(fs.fat_entry(402), 1u);  // the cluster limit
  EXPECT_EQ(fs.cluster_sector(2), fat_test_image::data_start);
  EXPECT_EQ(fs.cluster_sector(401), fat_test_image::data_start + 399);
  EXPECT_EQ(fs.cluster_sector(402), 0u);
  EXPECT_EQ(fs.cluster_sector(1), 0u);
  EXPECT_EQ(fs.cluster_sector(0), 0u);
}
