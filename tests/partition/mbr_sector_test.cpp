/*
 * Tests build_mbr_sector, chs_bytes and finds_fit_table. build_mbr_sector takes an old sector 0, a
 * list of finds and a heads/sectors-per-track geometry. It returns a new sector holding the boot
 * code, the old bytes 440-445, up to four entries with CHS and LBA fields, and the 0x55AA
 * signature. finds_fit_table decides beforehand whether the finds fit the 32-bit LBA fields.
 */
#include "partition/mbr_sector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "partition/boot_code.h"
#include "partition/partition_item.h"

namespace {

// Fields in order: file system, MBR type byte (12 is 0x0C, 7 is 0x07), first and last sector, then
// the label.
partition_item_s fat32(uint64_t start, uint64_t end) { return {"FAT32", 12, start, end, {}}; }
partition_item_s ntfs(uint64_t start, uint64_t end) { return {"NTFS", 7, start, end, {}}; }

// The partition table starts at byte 446 with four 16-byte entries.
const uint8_t* entry(const sector_bytes_t& sector, int k) { return sector.data() + 446 + 16 * k; }

uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

sector_bytes_t old_sector_with(uint8_t fill) {
  sector_bytes_t old;
  old.fill(fill);
  return old;
}

}  // namespace

TEST(MbrSector, EntriesFromFinds) {
  sector_bytes_t old = old_sector_with(0);
  const uint8_t signature[6] = {0xDE, 0xAD, 0xBE, 0xEF, 0x5A, 0x5A};
  std::memcpy(old.data() + 440, signature, 6);
  // The geometry is 255 heads and 63 sectors per track.
  const auto sector = build_mbr_sector(old, {fat32(63, 1000061), ntfs(1000062, 3000000)}, {255, 63});

  EXPECT_EQ(std::memcmp(sector.data(), mbr_boot_code, mbr_boot_code_size), 0);
  EXPECT_EQ(std::memcmp(sector.data() + 440, signature, 6), 0);
  EXPECT_EQ(sector[510], 0x55);
  EXPECT_EQ(sector[511], 0xAA);

  const uint8_t* e1 = entry(sector, 0);
  // 63 = cylinder 0, head 1, sector 1.
  EXPECT_EQ(e1[0], 0x80);
  EXPECT_EQ(e1[1], 1);
  EXPECT_EQ(e1[2], 0x01);
  EXPECT_EQ(e1[3], 0);
  EXPECT_EQ(e1[4], 0x0C);
  // The size field is end-start+1: 1000061-63+1 = 999999.
  EXPECT_EQ(le32(e1 + 8), 63u);
  EXPECT_EQ(le32(e1 + 12), 999999u);
  // 1000061 = 15873 tracks + 62: cylinder 62, head 63, sector 63.
  EXPECT_EQ(e1[5], 63);
  EXPECT_EQ(e1[6], 63);
  EXPECT_EQ(e1[7], 62);

  const uint8_t* e2 = entry(sector, 1);
  // Only the first entry is marked active; the second gets 0x00 from the zeroed old sector.
  EXPECT_EQ(e2[0], 0x00);
  EXPECT_EQ(e2[4], 0x07);
  EXPECT_EQ(le32(e2 + 8), 1000062u);
  EXPECT_EQ(le32(e2 + 12), 3000000u - 1000062u + 1u);

  // Entries without a find are cleared, not left to old data.
  for (int k = 2; k < 4; ++k) {
    const uint8_t* e = entry(sector, k);
    EXPECT_TRUE(std::all_of(e, e + 16, [](uint8_t b) { return b == 0; })) << k;
  }
}

TEST(MbrSector, OnlyTheFirstFourFindsAreWritten) {
  QList<partition_item_s> finds;
  for (uint64_t k = 0; k < 5; ++k) finds << fat32(2048 + k * 10000, 2048 + k * 10000 + 9999);
  const auto sector = build_mbr_sector(old_sector_with(0), finds, {255, 63});
  // Only slots 0-3 exist, so the fifth find at 42048 must not appear anywhere.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(le32(entry(sector, k) + 8), 2048u + k * 10000u) << k;
  EXPECT_EQ(sector[510], 0x55);  // the fifth find did not spill over the signature
}

TEST(MbrSector, BootIndicatorsOfLaterEntries) {
  // Old indicators 0x80 and 0x00 stay; anything else would make the table invalid and is cleared.
  const struct {
    uint8_t old_indicator, written;
  } cases[] = {{0x00, 0x00}, {0x80, 0x80}, {0x01, 0x00}, {0xFF, 0x00}};
  for (const auto& c : cases) {
    sector_bytes_t old = old_sector_with(0);
    old[446 + 16] = c.old_indicator;
    // The first entry's old indicator is 0x00, yet it is written as 0x80.
    old[446] = 0x00;  // entry 1 becomes active whatever it was
    const auto sector = build_mbr_sector(old, {fat32(2048, 4095), ntfs(4096, 8191)}, {255, 63});
    EXPECT_EQ(entry(sector, 0)[0], 0x80);
    EXPECT_EQ(entry(sector, 1)[0], c.written) << int(c.old_indicator);
  }
}

TEST(MbrSector, ChsArithmetic) {
  const struct {
    uint64_t lba;
    chs_geometry_s geometry;
    uint8_t head, sector_byte, cylinder_low;
  } cases[] = {
      {0, {255, 63}, 0, 0x01, 0},
      {63, {255, 63}, 1, 0x01, 0},
      {2048, {255, 63}, 32, 33, 0},
      // Cylinder 1023 is the last the fields can hold exactly.
      {1023ull * 255 * 63, {255, 63}, 0, 0xC1, 0xFF},
      // Cylinder 1024 keeps its low ten bits: 0.
      {1024ull * 255 * 63 + 5, {255, 63}, 0, 0x06, 0x00},
      // Cylinder 1300 = 0x514: bits 8-9 are 01, low byte 0x14.
      {1300ull * 16 * 32 + 3 * 32 + 31, {16, 32}, 3, 0x40 | 32, 0x14},
      // A geometry without heads or sectors per track falls back to 255 and 63.
      {63, {0, 0}, 1, 0x01, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lba);
    // chs_bytes returns head, then the sector byte (sector in bits 0-5, cylinder bits 8-9 in bits
    // 6-7), then the cylinder's low byte. Example: 2048 on 255/63 is 32 tracks plus 32, so head
    // 32, sector 33, cylinder 0.
    const auto chs = chs_bytes(c.lba, c.geometry);
    EXPECT_EQ(chs[0], c.head);
    EXPECT_EQ(chs[1], c.sector_byte);
    EXPECT_EQ(chs[2], c.cylinder_low);
  }
  // Past cylinder 1023 the LBA field stays exact.
  const uint64_t start = 2000ull * 255 * 63;
  // 2000*255*63 = 32130000 still fits 32 bits. Cylinder 2000 is 0x7D0, so the CHS fields get low
  // byte 0xD0 and top bits 0xC0.
  const auto sector = build_mbr_sector(old_sector_with(0), {ntfs(start, start + 99)}, {255, 63});
  EXPECT_EQ(le32(entry(sector, 0) + 8), uint32_t(start));
  EXPECT_EQ(entry(sector, 0)[3], uint8_t(2000 & 0xFF));
  EXPECT_EQ(entry(sector, 0)[2] & 0xC0, (2000 >> 2) & 0xC0);
}

// A find fits when its start and its size both fit 32 bits; the end may go past. Only the first
// four finds are judged, since only they are written.
TEST(MbrSector, FindsThatFitTheTable) {
  const struct {
    const char* name;
    QList<partition_item_s> finds;
    bool fits;
  } cases[] = {
      {"small", {fat32(2048, 4095)}, true},
      {"last 32-bit start, one sector", {ntfs(UINT32_MAX, UINT32_MAX)}, true},
      {"start past 32 bits", {ntfs(1ull << 32, (1ull << 32) + 10)}, false},
      {"size of 2^32 sectors", {ntfs(0, UINT32_MAX)}, false},
      {"largest size, end past 32 bits is fine", {ntfs(100, 100ull + UINT32_MAX - 1)}, true},
      {"a fifth find past 32 bits is not written",
       {fat32(1, 2), fat32(3, 4), fat32(5, 6), fat32(7, 8), ntfs(1ull << 40, 1ull << 41)},
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(finds_fit_table(c.finds), c.fits) << c.name;
}
