#pragma once
#include <cstdint>
#include <vector>

class fat_fs_c;

// Tells whether a cluster holds directory entries, for directories no FAT chain leads through:
// the later clusters of a deleted folder and folders whose own entry is gone. Every 32-byte slot
// up to the end mark must read as an entry a FAT writer makes (attribute byte, name bytes, start
// cluster and size within the volume, valid dates), and there must be at least one.
class fat_dir_probe_c {
 public:
  enum kind_e {
    not_directory,
    first_cluster,  // starts with the "." and ".." pair of a directory
    later_cluster,  // entries without the pair: a directory's second or later cluster
  };
  struct result_s {
    kind_e kind = not_directory;
    uint32_t parent = 0;  // first cluster: the ".." entry's cluster (0 = the root)
    uint16_t create_date = 0, create_time = 0, write_date = 0, write_time = 0;  // of the "." entry
  };

  explicit fat_dir_probe_c(fat_fs_c& fs) : fs_(fs) {}

  // Reads the whole cluster; a cluster that cannot be read is not a directory.
  result_s probe(uint32_t cluster);
  // A quick look at a cluster's first slot (the first 32 bytes of its first sector): false when
  // the cluster cannot be a directory's, whatever follows.
  bool may_be_directory(const uint8_t* first_slot) const;
  // Whether a short entry can describe a real file or folder of this volume: no name byte below
  // 0x20 (but a leading 0x05), its first cluster and its size within the volume. The test every
  // slot of a probed cluster passes, and single entries of deleted folders too.
  bool entry_fits_volume(const uint8_t* slot) const;

 private:
  enum slot_e { end_mark, bad_slot, long_name_part, dot_entry, dot_dot_entry, short_entry };
  slot_e classify(const uint8_t* slot) const;
  bool short_entry_fits(const uint8_t* slot) const;

  fat_fs_c& fs_;
  std::vector<uint8_t> buffer_;
};
