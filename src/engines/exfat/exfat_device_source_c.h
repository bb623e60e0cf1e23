#pragma once
#include <memory>
#include <string>

#include "engines/exfat/exfat_source_i.h"

namespace platform {
class device;
}

// A volume opened read-only through the platform layer (a partition, a whole disk or an image).
class exfat_device_source_c : public exfat_source_i {
 public:
  // Opens the volume by the name the program uses for it; false with *error when it cannot.
  bool open(const std::string& name, std::string* error);
  void close();
  int64_t read(uint64_t offset, void* destination, size_t length) override;
  int64_t copy_to(uint64_t offset, int out_fd, size_t length) override;
  uint64_t size() const override;

 private:
  std::shared_ptr<platform::device> device_;
};
