/*
 * Judges whether a volume's NTFS, FAT32 or exFAT boot sector is sound and, when it is not, looks
 * for a sound copy where each file system keeps one. read_boot_state reads the volume's start once
 * and tries the three checks in turn. Only when all fail, and it is not a FAT12/16 boot sector,
 * does it search the NTFS, FAT32 and exFAT backup places in that order, keeping the first found.
 * The NTFS and exFAT finders try sector sizes from 512 to 4096 bytes, and the FAT32 finder tries
 * candidate sector numbers. Each finder accepts a copy only if it is sound and its own fields
 * agree with where it was read and with the volume's size.
 */
#include "platform/backup_boot.h"

#include <cstring>

#include "platform/device.h"
#include "platform/le_bytes.h"
#include "platform/volume_boot_sector.h"

namespace platform {

namespace {

constexpr uint32_t sector_bytes = 512;
constexpr int exfat_region_sectors = 12;  // boot sector, 8 extended, OEM, reserved, checksum
// The largest exFAT boot region, 12 sectors of 4096 bytes, sizes the buffers that must hold any of
// them.
constexpr size_t largest_region = size_t{4096} * exfat_region_sectors;

bool power_of_two(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

uint32_t ntfs_sector_bytes(const uint8_t* sector) {
  const uint32_t bytes = le16(sector + 11);
  return bytes >= 512 && bytes <= 4096 && power_of_two(bytes) ? bytes : 0;
}

bool fsinfo_sound(const uint8_t* sector) {
  return std::memcmp(sector, "RRaA", 4) == 0 && std::memcmp(sector + 484, "rrAa", 4) == 0;
}

bool is_fat16_boot(const uint8_t* sector) {
  const char* type = volume_boot_sector_type(sector);
  return has_boot_signature(sector) && type && std::strcmp(type, "FAT") == 0;
}

bool read_exact(device& volume, uint64_t offset, uint8_t* out, size_t length) {
  // The bounds are checked before reading, so a copy placed past the end is rejected instead of
  // being read short.
  return offset + length <= volume.size() && volume.read(offset, out, length) == static_cast<int64_t>(length);
}

backup_boot_s ntfs_backup(device& volume) {
  uint8_t sector[4096];
  for (uint32_t bytes = 512; bytes <= 4096; bytes *= 2) {
    if (volume.size() < uint64_t{bytes} * 2) break;
    // This is the last whole sector of that size. For example, a 10,240-byte volume with 512-byte
    // sectors gives at = 19 × 512 = 9728.
    const uint64_t at = (volume.size() / bytes - 1) * bytes;
    if (!read_exact(volume, at, sector, bytes) || !ntfs_boot_sound(sector) ||
        ntfs_sector_bytes(sector) != bytes)
      continue;
    // The copy lies right behind the sectors the volume counts.
    if (le64(sector + 0x28) != at / bytes) continue;
    return {boot_kind_e::ntfs, at, std::vector<uint8_t>(sector, sector + bytes)};
  }
  return {};
}

backup_boot_s fat32_backup(device& volume, const uint8_t* start) {
  uint8_t pair[2 * sector_bytes];
  // Candidate sector numbers are tried in the order fat32_backup_order gives, and the first copy
  // whose own field names that number wins.
  for (uint32_t i = 0; i < fat32_backup_tries; ++i) {
    const uint32_t number = fat32_backup_order(i);
    if (!read_exact(volume, uint64_t{number} * sector_bytes, pair, sizeof pair) ||
        !is_fat32_backup_at(pair, number))
      continue;
    // A copy whose total sector count would run past the volume's end is skipped.
    if (uint64_t{le32(pair + 32)} * sector_bytes > volume.size()) continue;
    // The information sector's copy follows; it is taken only where sector 1 lost its own, with its
    // free count and next free cluster (hints, stale in a copy) marked unknown.
    const bool with_info =
        le16(pair + 48) == 1 && fsinfo_sound(pair + sector_bytes) && !fsinfo_sound(start + sector_bytes);
    if (with_info) std::memset(pair + sector_bytes + 488, 0xFF, 8);
    return {boot_kind_e::fat32, uint64_t{number} * sector_bytes,
            std::vector<uint8_t>(pair, pair + (with_info ? 2 : 1) * sector_bytes)};
  }
  return {};
}

backup_boot_s exfat_backup(device& volume) {
  std::vector<uint8_t> region(largest_region);
  for (uint32_t bytes = 512; bytes <= 4096; bytes *= 2) {
    // The copy is looked for right behind the main region's 12 sectors. With 512-byte sectors it
    // is read at 6144, for 6144 bytes.
    const uint64_t at = uint64_t{bytes} * exfat_region_sectors;
    const size_t length = size_t{bytes} * exfat_region_sectors;
    if (!read_exact(volume, at, region.data(), length) || !exfat_region_sound(region.data(), length) ||
        (1u << region[108]) != bytes)
      continue;
    // The length at 72, counted in sectors of this size, must fit within the volume.
    if (le64(region.data() + 72) * bytes > volume.size()) continue;
    region.resize(length);
    return {boot_kind_e::exfat, at, std::move(region)};
  }
  return {};
}

}  // namespace

// NTFS cluster and record sizes: a positive count, or (as a negative byte) a power of two.
uint64_t ntfs_cluster_bytes(const uint8_t* sector) {
  const uint8_t per_cluster = sector[13];
  // Up to 0x80 the byte is a sector count; from 0xF4 up it is a negative shift, so 0xF4 means 1 <<
  // 12 sectors. The result must be a power of two, so 8 sectors of 512 bytes give 4096.
  const uint64_t sectors = per_cluster <= 0x80   ? per_cluster
                           : per_cluster >= 0xF4 ? 1ull << (256 - per_cluster)
                                                 : 0;
  return power_of_two(sectors) ? sectors * ntfs_sector_bytes(sector) : 0;
}

uint64_t ntfs_record_bytes(const uint8_t* sector) {
  const auto record = static_cast<int8_t>(sector[0x40]);
  const uint64_t bytes =
      record < 0 ? (record < -31 ? 0 : 1ull << -record) : uint64_t(record) * ntfs_cluster_bytes(sector);
  return power_of_two(bytes) && bytes >= 256 && bytes <= 65536 ? bytes : 0;
}

bool ntfs_boot_sound(const uint8_t* sector) {
  if (!has_boot_signature(sector) || std::memcmp(sector + 3, "NTFS    ", 8) != 0) return false;
  const uint64_t cluster = ntfs_cluster_bytes(sector);
  const uint64_t sectors = le64(sector + 0x28);
  if (cluster == 0 || cluster > (2u << 20) || sectors == 0) return false;
  // The fields at 0x30 and 0x38 must both name clusters below this count.
  const uint64_t clusters = sectors / (cluster / ntfs_sector_bytes(sector));
  return le64(sector + 0x30) < clusters && le64(sector + 0x38) < clusters && ntfs_record_bytes(sector) != 0;
}

// A parameter block that describes a FAT32 volume the FAT can actually map, of any maker.
bool fat32_boot_sound(const uint8_t* sector) {
  const uint64_t per_cluster = sector[13], reserved = le16(sector + 14), fats = sector[16];
  const uint64_t total = le32(sector + 32), fat_size = le32(sector + 36);
  if (!has_boot_signature(sector) || le16(sector + 11) != sector_bytes || !power_of_two(per_cluster))
    return false;
  if (reserved == 0 || (fats != 1 && fats != 2) || le16(sector + 17) != 0 || le16(sector + 19) != 0 ||
      le16(sector + 22) != 0)
    return false;
  // The data area after the reserved sectors and the FATs must not be empty.
  if (fat_size == 0 || total <= reserved + fats * fat_size) return false;
  const uint64_t clusters = (total - reserved - fats * fat_size) / per_cluster;
  if (clusters == 0 || clusters > 0x0FFFFFF5) return false;
  // Each FAT holds a 4-byte entry per cluster plus two; makers round it up, never to double.
  const uint64_t needed = ((clusters + 2) * 4 + 511) / 512;
  // For example, 8 sectors per cluster, 32 reserved, 2 FATs of 1000 sectors and 1,018,032 sectors
  // in all give 127,000 clusters. That needs 993 FAT sectors, and 1000 lies within 993 to 1994, so
  // the block is sound.
  return fat_size >= needed && fat_size <= 2 * needed + 8;
}

bool is_fat32_backup_at(const uint8_t* sector, uint32_t number) {
  // A copy must name its own sector number at 50 and lie inside the reserved sectors it counts;
  // sector 0 is never a copy.
  return number != 0 && fat32_boot_sound(sector) && le16(sector + 50) == number && number < le16(sector + 14);
}

uint32_t exfat_region_checksum(const uint8_t* region, uint32_t sector_bytes) {
  uint32_t sum = 0;
  const size_t length = size_t{sector_bytes} * (exfat_region_sectors - 1);
  for (size_t i = 0; i < length; ++i) {
    // These three bytes are left out of the sum.
    if (i == 106 || i == 107 || i == 112) continue;
    // The sum is rotated right by one bit before each byte is added: a sum of 1 plus byte 0 gives
    // 0x80000000.
    sum = ((sum & 1) ? 0x80000000u : 0) + (sum >> 1) + region[i];
  }
  return sum;
}

bool exfat_region_sound(const uint8_t* region, size_t bytes) {
  if (bytes < 512 || !has_boot_signature(region) || std::memcmp(region + 3, "EXFAT   ", 8) != 0) return false;
  // Bytes 11 to 63 must all be zero.
  for (int i = 11; i < 64; ++i)
    if (region[i] != 0) return false;
  const uint8_t shift = region[108];
  if (shift < 9 || shift > 12 || bytes < (size_t{1} << shift) * exfat_region_sectors) return false;
  const uint32_t sector = 1u << shift;
  const uint32_t sum = exfat_region_checksum(region, sector);
  const uint8_t* stored = region + size_t{sector} * (exfat_region_sectors - 1);
  // The last sector of the region must repeat the 32-bit sum throughout.
  for (uint32_t i = 0; i < sector; i += 4)
    if (le32(stored + i) != sum) return false;
  return true;
}

boot_state_s read_boot_state(device& volume) {
  boot_state_s state;
  std::vector<uint8_t> start(largest_region, 0);
  // Up to the largest exFAT region is read, and exFAT is judged on what actually arrived; fewer
  // than two sectors leave the state empty.
  const int64_t got = volume.read(0, start.data(), start.size());
  if (got < static_cast<int64_t>(2 * sector_bytes)) return state;
  if (ntfs_boot_sound(start.data())) {
    state.main = boot_kind_e::ntfs;
  } else if (fat32_boot_sound(start.data())) {
    state.main = boot_kind_e::fat32;
  } else if (exfat_region_sound(start.data(), size_t(got))) {
    state.main = boot_kind_e::exfat;
  } else if (is_fat16_boot(start.data())) {
    // FAT12 and FAT16 keep no copy: a sound one of theirs is no broken boot sector.
  } else if (!(state.backup = ntfs_backup(volume)) && !(state.backup = fat32_backup(volume, start.data()))) {
    state.backup = exfat_backup(volume);
  }
  return state;
}

const char* boot_kind_name(boot_kind_e kind) {
  switch (kind) {
    case boot_kind_e::ntfs:
      return "NTFS";
    case boot_kind_e::fat32:
      return "FAT32";
    case boot_kind_e::exfat:
      return "exFAT";
    // Any other kind gives an empty name.
    default:
      return "";
  }
}

}  // namespace platform
