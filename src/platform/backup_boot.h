#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class device;

// The file systems that keep a copy of their boot sector (exFAT: of their whole boot region).
enum class boot_kind_e { none, ntfs, fat32, exfat };

// A sound backup of a volume's boot area: `bytes` stand for the same number of bytes at the start
// of the volume, whose own copy is broken (FAT32: the boot sector, and the information sector when
// that is lost too, its free-space hints marked unknown).
struct backup_boot_s {
  boot_kind_e kind = boot_kind_e::none;
  uint64_t offset = 0;  // where the backup lies within the volume, in bytes
  std::vector<uint8_t> bytes;
  explicit operator bool() const { return kind != boot_kind_e::none; }
};

// Sound boot sectors: the marks and a parameter block that describes a volume one can read.
// `sector` holds 512 bytes (exFAT: `bytes` bytes of its boot region, marks and checksum checked).
bool ntfs_boot_sound(const uint8_t* sector);
// An NTFS boot sector's cluster and file-record sizes in bytes; 0 when it states none that is sound.
uint64_t ntfs_cluster_bytes(const uint8_t* sector);
uint64_t ntfs_record_bytes(const uint8_t* sector);
bool fat32_boot_sound(const uint8_t* sector);
bool exfat_region_sound(const uint8_t* region, size_t bytes);
// The exFAT boot region checksum over sectors 0-10, leaving out the flags and the in-use percentage.
uint32_t exfat_region_checksum(const uint8_t* region, uint32_t sector_bytes);

// Whether `sector` is a FAT32 backup boot sector standing at sector `number` of its volume: sound,
// naming that sector as its backup, within the reserved sectors. Makers put it at sector 6; the
// others of the first 32 are tried after it (fat32_backup_order).
bool is_fat32_backup_at(const uint8_t* sector, uint32_t number);
constexpr uint32_t fat32_backup_tries = 31;
constexpr uint32_t fat32_backup_order(uint32_t i) { return i == 0 ? 6 : i <= 6 ? i : i + 1; }

// What stands at the start of a volume (`volume` is the window over it): the kind of its main
// boot area when that is sound, else a sound backup that agrees with where it lies (NTFS: the
// sector behind the counted ones; FAT32: the sector the copy names, within the reserved sectors;
// exFAT: the region at sector 12) and fits in the window.
struct boot_state_s {
  boot_kind_e main = boot_kind_e::none;
  backup_boot_s backup;  // only when the main area is not sound
};
boot_state_s read_boot_state(device& volume);

// "NTFS", "FAT32", "exFAT", or "" for none.
const char* boot_kind_name(boot_kind_e kind);

}  // namespace platform
