#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace platform {
class device;
}
struct ntfs_run_s;

// Where an NTFS volume keeps what the record pass needs, from its boot sector or the sound backup
// of it: the cluster size, the byte ranges of the master file table in use and of its mirror
// (records there are the file system's own, listed by the library), and the cluster bitmap.
struct ntfs_volume_layout_s {
  uint64_t cluster_bytes = 0;                             // 0: no boot sector tells
  uint64_t start = 0;                                     // byte offset of cluster 0 in the device
  std::vector<std::pair<uint64_t, uint64_t>> mft_ranges;  // [begin, end) in bytes
  std::vector<uint8_t> bitmap;  // one bit per cluster, set while in use; empty when unreadable
  uint64_t device_bytes = 0;    // what the device under the volume really holds

  bool inside_mft(uint64_t offset) const;
  // Whether cluster `lcn` is in use now; false when the bitmap does not tell.
  bool in_use(uint64_t lcn) const;
  // The clusters from cluster 0 that the device holds whole: a volume cut short (an image that
  // stops part-way) holds nothing past them, whatever its boot sector says.
  uint64_t clusters_held() const;
};

ntfs_volume_layout_s read_ntfs_volume_layout(platform::device& volume);

// The cluster size and volume start that agree with two copies of the $MFT's own record (at byte
// offsets `first` and `second`, the master file table and its mirror) and the clusters the
// $MFT's and $MFTMirr's runs name; false when none does (a power of two of 512 bytes to 2 MiB).
bool infer_ntfs_geometry(uint64_t first, uint64_t second, uint64_t mft_lcn, uint64_t mirror_lcn,
                         ntfs_volume_layout_s* layout);
