#pragma once
#include <cstddef>
#include <cstdint>

class fat_fs_c;

// What reading a directory returns for one entry.
struct fat_entry_info_s {
  uint32_t size = 0;
  uint32_t start_cluster = 0;
  uint16_t write_date = 0, write_time = 0;
  uint16_t create_date = 0, create_time = 0;
  uint16_t access_date = 0;
  uint8_t attributes = 0;         // 0x40 added for a deleted entry
  char16_t short_name[13] = {};   // empty at the end of the directory
  char16_t* long_name = nullptr;  // caller's buffer: the long name, or empty
  size_t long_name_size = 0;      // in units
  // A deleted entry whose long name was rebuilt: its short name's lost first character is
  // restored too. False for live entries and for deleted ones known by their short name alone.
  bool name_restored = false;
  bool fits_volume = true;  // its name bytes, first cluster and size can be real (fat_dir_probe_c)
};

// A directory cursor. Unlike an ordinary reader it also returns deleted entries (with attribute
// bit 0x40) and can be pointed at any start cluster, so that deleted directories can be walked.
// A deleted entry's long name is rebuilt from the deleted parts just before it, by position:
// deletion overwrote each part's order number, so the parts are taken in reverse order from the
// short entry back, all with the checksum the short name (with its lost first byte) must give.
class fat_dir_c {
 public:
  // Mounts the volume if needed and places the cursor at the root ("/" or ""); other paths: 5.
  int open(fat_fs_c& fs, const char* path);
  // Points the cursor at a directory's first cluster; read(nullptr) then rewinds to it. A deleted
  // directory's chain is gone from the FAT: with `consecutive` the cursor goes on from each full
  // cluster to the next one on disk while that one is free and reads as directory entries.
  void set_start(uint32_t cluster, bool consecutive = false) {
    start_cluster_ = current_cluster_ = cluster;
    consecutive_ = consecutive;
  }
  // The cluster the cursor is in (0 = the fixed FAT12/16 root region).
  uint32_t cluster() const { return current_cluster_; }
  // With info: the next entry and advance (end: 0 with an empty short name). Without: rewind.
  int read(fat_entry_info_s* info);

 private:
  int rewind();
  int advance();
  int step();
  uint32_t next_cluster();
  int read_entry();
  bool pick_long_name_part(const uint8_t* entry);
  void keep_deleted_part(const uint8_t* entry);
  bool rebuild_deleted_name(const uint8_t* entry, uint8_t restored[32]) const;
  void fill_info(const uint8_t* entry, fat_entry_info_s& info) const;

  fat_fs_c* fs_ = nullptr;
  uint16_t mount_id_ = 0;
  uint16_t index_ = 0;
  uint32_t start_cluster_ = 0;         // 0 = the root
  uint32_t current_cluster_ = 0;       // 0 = the fixed FAT12/16 root region
  uint64_t sector_ = 0;                // 0 = end reached
  uint16_t long_name_start_ = 0xFFFF;  // index where the long name began, 0xFFFF = none
  bool deleted_ = false;
  bool consecutive_ = false;
  // The deleted long-name parts read since the last other entry, the last 20 of them, in disk
  // order; copied, since a run may begin in an earlier sector or cluster than its short entry.
  static constexpr int max_long_parts = 20;
  uint8_t deleted_parts_[max_long_parts][32] = {};
  int deleted_part_count_ = 0;
};
