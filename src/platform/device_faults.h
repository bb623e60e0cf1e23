#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Failures a device meets that its medium does not have: tests stand in for a failing, unplugged
// or busy disk with them, and a benchmark reads without the read policy. The program installs
// none, so its devices read and write the medium as it is.
struct device_faults_s {
  struct range_s {
    uint64_t begin = 0, end = 0;  // bytes [begin, end) of the file or block device
    int error = 0;                // the errno value a read touching them fails with
  };
  std::vector<range_s> failing;     // sorted by begin
  uint64_t gone_from = UINT64_MAX;  // reads reaching this byte fail with ENODEV, as on an unplugged disk
  bool read_policy = true;          // false: read-only devices read without the read policy
  int write_error = 0;              // writes fail with this errno value
  bool writes_lost = false;         // writes report success but leave the medium as it was
  int reread_error = 0;             // asking the kernel to re-read the partition table fails so
  std::shared_ptr<std::atomic<uint64_t>> reads;  // when set, counts every read of the medium
  std::function<void()> before_read;             // when set, called before every read: a busy disk
};

// Makes the faults of a device from the path of the file or block device underneath it.
using device_faults_factory = std::function<device_faults_s(const std::string& path)>;

// Devices opened from now on take their faults from `factory`; an empty one ends that.
void set_device_faults_factory(device_faults_factory factory);
// The faults of a device opened on `path`: none while no factory is installed.
device_faults_s device_faults_for(const std::string& path);

}  // namespace platform
