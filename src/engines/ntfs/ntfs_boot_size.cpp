#include "engines/ntfs/ntfs_boot_size.h"

#include <cstring>

#include "platform/device.h"
#include "platform/le_bytes.h"

ntfs_boot_size_s ntfs_boot_size(const std::string& device_name) {
  const std::unique_ptr<platform::device> device = platform::device::open(device_name);
  uint8_t sector[512] = {};
  if (!device || device->read(0, sector, sizeof sector) != static_cast<int64_t>(sizeof sector) ||
      std::memcmp(sector + 3, "NTFS    ", 8) != 0)
    return {};
  const uint64_t bytes_per_sector = platform::le16(sector + 11);
  const uint64_t sectors = platform::le64(sector + 40);
  if (bytes_per_sector < 256 || bytes_per_sector > 4096 || sectors > UINT64_MAX / bytes_per_sector) return {};
  return {sectors * bytes_per_sector, device->size()};
}
