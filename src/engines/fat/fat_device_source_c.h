#pragma once
#include <memory>
#include <string>

#include "engines/fat/fat_sector_source_i.h"

namespace platform {
class device;
}

// A volume opened read-only through the platform layer (a partition, a whole disk or an image):
// sector 0 is the volume's first sector, wherever on its disk it lies.
class fat_device_source_c : public fat_sector_source_i {
 public:
  fat_device_source_c();
  ~fat_device_source_c() override;
  // Opens the volume by the name the program uses for it; false with *error when it cannot.
  bool open(const std::string& name, std::string* error);
  void close();
  bool is_open() const { return device_ != nullptr; }
  // Whether the volume still lies wholly on what was opened: the medium is there and as long as
  // when it was opened. A write checks this before it reads what a scan found.
  bool unchanged() const;

  bool ready() override;
  int read(void* destination, uint64_t first_sector, uint32_t count) override;
  uint64_t copy(int out_fd, uint64_t first_sector, uint32_t count) override;

 private:
  std::unique_ptr<platform::device> device_;
};
