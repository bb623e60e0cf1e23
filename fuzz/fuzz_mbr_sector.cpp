// Feeds arbitrary bytes as the first two sectors of a drive (the old MBR and what may be a GPT
// header), then as the drive geometry and up to six finds, through the MBR rebuild. The GPT check
// must only say yes for a protective entry (with the boot signature) or an "EFI PART" header. A
// rebuilt sector keeps the
// disk signature, carries the boot code and the signature, holds one entry per find for the first
// four, is not taken for a GPT, and reads back through the partition-table reader as those finds.
#include <QList>
#include <array>
#include <cstdint>
#include <cstring>

#include "partition/boot_code.h"
#include "partition/mbr_sector.h"
#include "partition/partition_item.h"
#include "platform/partition_table.h"

namespace {

uint64_t take(const uint8_t*& p, const uint8_t* end, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes && p < end; ++i) v |= uint64_t{*p++} << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;  // empty input may come without a pointer at all
  sector_bytes_t sector0{}, sector1{};
  std::memcpy(sector0.data(), data, std::min<size_t>(size, 512));
  if (size > 512) std::memcpy(sector1.data(), data + 512, std::min<size_t>(size - 512, 512));
  if (is_gpt_disk(sector0, sector1)) {
    bool protective = false;
    for (int k = 0; k < 4; ++k) protective |= sector0[446 + 16 * k + 4] == 0xEE;
    protective &= sector0[510] == 0x55 && sector0[511] == 0xAA;
    if (!protective && std::memcmp(sector1.data(), "EFI PART", 8) != 0) __builtin_trap();
  }

  const uint8_t* p = data + std::min<size_t>(size, 1024);
  const uint8_t* end = data + size;
  chs_geometry_s geometry;
  geometry.heads = static_cast<uint32_t>(take(p, end, 2));
  geometry.sectors_per_track = static_cast<uint32_t>(take(p, end, 1));
  QList<partition_item_s> finds;
  while (p < end && finds.size() < 6) {
    partition_item_s find;
    const bool ntfs = take(p, end, 1) & 1;
    find.file_system = ntfs ? QStringLiteral("NTFS") : QStringLiteral("FAT32");
    find.partition_type = ntfs ? ntfs_partition_type : fat32_partition_type;
    find.start_sector = take(p, end, 5);
    find.end_sector = find.start_sector + take(p, end, 5);
    finds.push_back(find);
  }
  if (!finds_fit_table(finds)) return 0;

  const sector_bytes_t built = build_mbr_sector(sector0, finds, geometry);
  if (std::memcmp(built.data(), mbr_boot_code, mbr_boot_code_size) != 0 ||
      std::memcmp(built.data() + 440, sector0.data() + 440, 6) != 0 || built[510] != 0x55 ||
      built[511] != 0xAA || is_gpt_disk(built, sector_bytes_t{}))
    __builtin_trap();
  for (int k = 0; k < 4; ++k) {
    const uint8_t* entry = built.data() + 446 + 16 * k;
    if (k >= finds.size()) {
      if (std::memcmp(entry, std::array<uint8_t, 16>{}.data(), 16) != 0) __builtin_trap();
    } else if ((k == 0 && entry[0] != 0x80) || (entry[0] != 0x80 && entry[0] != 0x00)) {
      __builtin_trap();
    }
  }

  // The rebuilt table as the partition-table reader sees it, on a drive large enough for it.
  platform::byte_reader read = [&](uint64_t offset, void* buffer, size_t length) {
    std::memset(buffer, 0, length);
    if (offset < 512) std::memcpy(buffer, built.data() + offset, std::min<size_t>(length, 512 - offset));
    return true;
  };
  const platform::partition_table_s table = platform::read_partition_table(read, uint64_t{1} << 44, 512);
  const qsizetype listed = std::min<qsizetype>(finds.size(), 4);
  if (table.scheme != platform::table_scheme::mbr || table.partitions.size() != static_cast<size_t>(listed))
    __builtin_trap();
  for (qsizetype k = 0; k < listed; ++k) {
    const platform::partition_s& got = table.partitions[static_cast<size_t>(k)];
    if (got.number != static_cast<uint32_t>(k + 1) || got.start_sector != finds[k].start_sector ||
        got.sector_count != finds[k].end_sector - finds[k].start_sector + 1 ||
        got.type != static_cast<uint8_t>(finds[k].partition_type))
      __builtin_trap();
  }
  return 0;
}
