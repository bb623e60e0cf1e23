#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "helper/ntfs_record_builder.h"
#include "ntfsscan/ntfs_scan.h"

struct TSK_IMG_INFO;
struct TSK_FS_INFO;

// An NTFS file system opened with the Sleuth Kit over the platform layer's read-only device.
class tsk_volume_c {
 public:
  // A record with its ntfs_condition_e (rated for deleted files only) and the volume byte its data
  // starts at (-1 when it has no clusters, or for a directory).
  using record_sink = std::function<void(const listed_record_s&)>;
  using data_sink = std::function<bool(const char*, size_t)>;

  tsk_volume_c() = default;
  ~tsk_volume_c();
  tsk_volume_c(const tsk_volume_c&) = delete;
  tsk_volume_c& operator=(const tsk_volume_c&) = delete;

  // 0, or ntfs_error_device / ntfs_error_not_ntfs with the reason in *error.
  int open(const std::string& path, uint64_t offset, uint64_t length, std::string* error);
  uint64_t first_record() const;
  uint64_t end_record() const;  // one past the last record of the master file table
  // Every record of [first, end) with a valid header and a file name, in record order.
  void scan(uint64_t first, uint64_t end, const record_sink& sink);
  // The unnamed data of a record in pieces; false when it cannot be read (or the sink refused).
  bool read(uint64_t number, const data_sink& sink);

 private:
  TSK_IMG_INFO* image_ = nullptr;
  TSK_FS_INFO* fs_ = nullptr;
};
