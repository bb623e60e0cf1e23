#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Where a device name leads. Every name the program uses resolves here and only here: device
// nodes ("/dev/sdb", "/dev/sdb1"), image files ("disk.img" = the whole image), a partition inside
// an image ("disk.img#N", numbered as Linux numbers them), and the NTFS library's names
// (library_device_name).
struct device_location_s {
  std::string path;           // file or node to open
  uint64_t offset = 0;        // first byte of the window in it
  uint64_t length = 0;        // bytes of the window; 0 = to the end
  int drive = -1;             // drive number; -1 when its drive is not in the drive list
  int partition = 0;          // 0 = the whole drive
  uint64_t start_sector = 0;  // first 512-byte sector of the window on its drive
  uint32_t sector_size = 0;   // logical sector size of an image (its table's); 0 = ask the device
};

// False with *error naming the input and what is wrong.
bool locate_device(const std::string& name, device_location_s* location, std::string* error = nullptr);

// The NTFS library's name of a partition: "/dev/hd", the drive's letters, the partition number
// (0 = the whole drive). Drives 0-25 are "a" to "z", then "aa", "ab", ... as Linux names its
// 27th disk sdaa, so no drive number is out of reach: "/dev/hda1", "/dev/hdz0", "/dev/hdaa2".
std::string library_device_name(int drive, int partition);

// Splits "IMAGE#N" (N decimal). False when the name has no such ending or names an existing file
// as a whole (an image may have '#' in its name).
bool split_image_partition(const std::string& name, std::string* image, uint32_t* number);

}  // namespace platform
