#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/device_faults.h"
#include "platform/unreadable_map.h"

namespace platform {

class container_image;

enum class open_mode { read_only, read_write };

// An opened byte range of a whole disk, a partition, or an image file (or a partition inside an
// image). Every engine and the partition search read through this one object. An image in a
// container (E01, QCOW2, VMDK, VHD/VHDX) reads as the disk it holds, and only for reading. A description of a
// drive or volume is not a handle: callers open a device by name when they need I/O.
// Threads: one at a time per device (reads, writes, sync); callers that share one take turns,
// and debug builds stop at a use from a second thread while the first is inside (device_user).
// Devices on the same file share their unreadable map, which has its own lock.
class device {
 public:
  ~device();
  device(const device&) = delete;
  device& operator=(const device&) = delete;

  // Opens a device by any name the program uses (device node, image path, `IMAGE#N`, ...).
  // Returns null and fills *error (when given) with what went wrong.
  static std::unique_ptr<device> open(const std::string& name, open_mode mode = open_mode::read_only,
                                      std::string* error = nullptr);

  // Opens `path` (file or block device) as the window [offset, offset + length); length 0 means
  // "to the end". The window is clipped to the size of what lies underneath.
  static std::unique_ptr<device> open_path(const std::string& path, uint64_t offset, uint64_t length,
                                           open_mode mode = open_mode::read_only,
                                           std::string* error = nullptr);

  uint64_t size() const { return length_; }
  uint32_t sector_size() const { return sector_size_; }
  bool is_block_device() const { return block_device_; }
  bool writable() const { return mode_ == open_mode::read_write; }
  const std::string& path() const { return path_; }
  uint64_t base_offset() const { return offset_; }  // where the window begins underneath
  int fd() const { return fd_; }
  // The container the bytes come from; null for disks and raw images.
  const container_image* container() const { return container_.get(); }

  // Reads up to `length` bytes at `offset` within the window, retrying short reads. Returns the
  // bytes read (fewer than asked only at the end of the window) or -1 on an error (errno set).
  // Under the read policy (on for read-only devices) a media error does not fail the read: the
  // span is read again sector by sector once, sectors that still fail come back as zeros and are
  // recorded as unreadable (sectors known dead are not read again), and a long run of failures
  // is skipped ahead in growing steps. -1 then means the device itself went away or refused.
  int64_t read(uint64_t offset, void* buffer, size_t length);
  // The same without the policy: one attempt, -1 on any error. For callers that keep their own
  // account of bad sectors (the imager) or must see every failure (a written sector read back).
  int64_t read_raw(uint64_t offset, void* buffer, size_t length);
  // Copies up to `length` bytes at `offset` of the window to `out_fd` at its file position inside
  // the kernel, without a trip through the program's memory (half the copying of read and
  // write). Returns the bytes copied: fewer than asked, 0 included, where the kernel cannot copy
  // this way (a container, unbuffered I/O, an output that takes no such copy), where a read or
  // write fails, where sectors are known unreadable, or at the window's end. The caller reads and
  // writes the rest itself, which applies the read policy and tells a write error's cause.
  int64_t copy_to(uint64_t offset, int out_fd, size_t length);
  void set_read_policy(bool on) { policy_ = on; }
  // The unreadable ranges known within this window, in bytes of the window.
  std::vector<unreadable_range_s> unreadable() const;
  // Writes within the window; -1 on error or when not opened for writing.
  int64_t write(uint64_t offset, const void* buffer, size_t length);
  // Flushes written data to the medium.
  bool sync();
  // Asks again whether anything lies underneath: a block device with a non-zero size (a removed
  // medium or unplugged disk answers 0 or an error), an image file that still has bytes.
  bool medium_present() const;
  // The bytes of the window that lie underneath now (the disk or image may have shrunk since it
  // was opened); size() when that cannot be asked.
  uint64_t size_now() const;
  // Switches a block device to unbuffered I/O (O_DIRECT), or back. Reads and writes must then use
  // buffers, offsets and lengths aligned to sector_size(). False for image files and when the
  // device refuses.
  bool set_direct_io(bool on);
  bool direct_io() const { return direct_; }
  // Asks the kernel to re-read a block device's partition table; 0 or an errno value (EBUSY when
  // a partition is in use). Image files have nothing to re-read: 0.
  int reread_partition_table();

 private:
  device() = default;
  // Reads through the container when the opened file is one; false with *error when it cannot.
  static bool open_container_of(device& dev, std::string* error);
  int64_t read_sectors_apart(uint64_t offset, char* out, size_t length);
  // The errno value the faults give a read of [absolute, absolute + length) of the file; 0 none.
  int fault_of(uint64_t absolute, size_t length) const;

  int fd_ = -1;
  open_mode mode_ = open_mode::read_only;
  bool block_device_ = false;
  bool direct_ = false;
  uint32_t sector_size_ = 512;
  uint64_t offset_ = 0;
  uint64_t length_ = 0;
  std::string path_;
  std::unique_ptr<container_image> container_;
  bool policy_ = true;
  std::shared_ptr<unreadable_map> unreadable_;  // shared with every device on the same file
  device_faults_s faults_;                      // none unless a faults factory is installed
  uint32_t failing_run_ = 0;                    // sectors in a row that failed
  uint64_t skip_ = 0;                           // bytes the next skip passes over
  std::atomic<std::thread::id> user_{};         // the thread inside read/write now
  int user_depth_ = 0;                          // its nested uses (read calls read_raw)
};

}  // namespace platform
