#pragma once
#include <string>

namespace platform {

// The model and serial number of the drive a block device (a whole disk, or a partition of it)
// belongs to, as the kernel or udev gives them; empty for image files and where a drive has none.
struct drive_identity_s {
  std::string model, serial;
};
drive_identity_s drive_identity(const std::string& device_path);

}  // namespace platform
