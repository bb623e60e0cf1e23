#include "engines/ntfs/ntfs_boot_size.h"

#include <cstring>

#include "platform/backup_boot.h"
#include "platform/device.h"
#include "platform/le_bytes.h"

ntfs_boot_size_s ntfs_boot_size(const std::string& device_name) {
  const std::unique_ptr<platform::device> device = platform::device::open(device_name);
  uint8_t sector[512] = {};
  if (!device || device->read(0, sector, sizeof sector) != static_cast<int64_t>(sizeof sector)) return {};
  if (std::memcmp(sector + 3, "NTFS    ", 8) != 0) {
    // A broken boot sector: the file system is read with its backup's parameters.
    const platform::backup_boot_s backup = platform::read_boot_state(*device).backup;
    if (backup.kind != platform::boot_kind_e::ntfs) return {};
    std::memcpy(sector, backup.bytes.data(), sizeof sector);
  }
  const uint64_t bytes_per_sector = platform::le16(sector + 11);
  const uint64_t sectors = platform::le64(sector + 40);
  if (bytes_per_sector < 256 || bytes_per_sector > 4096 || sectors > UINT64_MAX / bytes_per_sector) return {};
  return {sectors * bytes_per_sector, device->size()};
}
