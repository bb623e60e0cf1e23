#pragma once
#include <cstdint>
#include <string>

// The bytes an NTFS volume's boot sector says it holds (total sectors × bytes per sector), and the
// bytes the device under it really holds; both 0 when the boot sector cannot be read or is not
// NTFS's. A volume cut short (an image that stops part-way, a partition shrunk by hand) has
// `holds` < `claims`: files with data past the end cannot come back whole.
struct ntfs_boot_size_s {
  uint64_t claims = 0;
  uint64_t holds = 0;
  bool cut_short() const { return holds < claims; }
};

ntfs_boot_size_s ntfs_boot_size(const std::string& device_name);
