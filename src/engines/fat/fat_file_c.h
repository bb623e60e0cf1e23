#pragma once
#include <cstdint>

class fat_fs_c;

// One file opened for reading by its start cluster and size, as a scan recorded it.
class fat_file_c {
 public:
  // Opens for reading from position 0 on the volume's current mount.
  void open(fat_fs_c& fs, uint32_t start_cluster, uint32_t size);
  // Reads up to `count` bytes; *done counts what was delivered before any failure. A deleted
  // file's clusters are taken to follow one another from the start cluster; a live file follows
  // its FAT chain. Reading past the last cluster of the volume ends with fat_broken.
  int read(void* destination, uint32_t count, uint32_t* done, bool deleted);
  // Copies up to `count` bytes of whole sectors from the position to `out_fd` inside the kernel,
  // where the source can; *done counts what was copied. Nothing is copied (fat_ok, *done 0) off
  // a sector boundary, before the last part sector, or where the source cannot: read() goes on.
  int copy_to(int out_fd, uint32_t count, uint32_t* done, bool deleted);

 private:
  int fail(int result);
  int usable() const;
  // The cluster holding the current position, at a cluster boundary: the start cluster, the next
  // one on the disk for a deleted file, the FAT's next one for a live file.
  int next_cluster(bool deleted, uint32_t* cluster) const;
  // The whole sectors, at most `most`, from the position on `cluster` that lie one after the
  // other on the disk; *last is the last cluster they reach.
  uint32_t run_sectors(uint32_t cluster, uint32_t most, bool deleted, uint32_t* last) const;

  enum flag_e : uint8_t { open_for_reading = 0x01, error_seen = 0x80 };
  fat_fs_c* fs_ = nullptr;
  uint16_t mount_id_ = 0;
  uint8_t flags_ = 0;
  uint32_t position_ = 0;
  uint32_t size_ = 0;
  uint32_t start_cluster_ = 0;
  uint32_t cluster_ = 0;
  uint64_t buffer_sector_ = 0;  // sector held in buffer_, 0 = none
  uint8_t buffer_[512] = {};
};
