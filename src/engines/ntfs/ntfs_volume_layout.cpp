/*
 * Reads an NTFS volume's layout for the record pass. The boot sector, or its NTFS backup when the
 * primary fails its check, gives the cluster size, the record size and the cluster numbers of the
 * table and its mirror. The record at the table's start then maps the table's byte ranges through
 * its runs, and record 6, read from the table's first run, fills the cluster bitmap.
 * infer_ntfs_geometry works the other way round: it derives the cluster size and volume start from
 * where two copies of that record were found.
 */
#include "engines/ntfs/ntfs_volume_layout.h"

#include <algorithm>
#include <cstring>

#include "engines/ntfs/ntfs_file_record.h"
#include "platform/backup_boot.h"
#include "platform/device.h"
#include "platform/le_bytes.h"

namespace {

constexpr uint64_t bitmap_record = 6;
constexpr uint64_t largest_bitmap = uint64_t{256} << 20;  // 2 PiB of 4 KiB clusters

// The unnamed data of a file record as its runs put it, read whole (small metadata files only).
bool read_runs(platform::device& volume, const ntfs_volume_layout_s& layout, const ntfs_file_record_s& record,
               std::vector<uint8_t>* out) {
  // A damaged size field cannot make this allocate more than 256 MiB; resident data is copied as
  // it is.
  if (record.resident) return *out = record.resident_data, true;
  if (record.size > largest_bitmap) return false;
  // Zero-filled, so sparse runs and any gaps between runs read as zeros.
  out->assign(record.size, 0);
  for (const ntfs_run_s& run : record.runs) {
    const uint64_t at = run.vcn * layout.cluster_bytes;
    if (run.sparse || at >= out->size()) continue;
    // Clipped at the data size. With a size of 10000, 4096-byte clusters and a one-cluster run at
    // vcn 2: at is 8192 and length is min(4096, 1808) = 1808.
    const uint64_t length = std::min<uint64_t>(run.length * layout.cluster_bytes, out->size() - at);
    // One short read fails the whole read, and the caller then clears the bitmap.
    if (volume.read(layout.start + run.lcn * layout.cluster_bytes, out->data() + at, length) !=
        static_cast<int64_t>(length))
      return false;
  }
  return true;
}

bool read_record(platform::device& volume, uint64_t offset, uint64_t size, ntfs_file_record_s* record) {
  std::vector<uint8_t> bytes(size);
  // Records over 4096 bytes are refused, as are a short read and a record that
  // read_ntfs_file_record rejects.
  return size <= 4096 && volume.read(offset, bytes.data(), size) == static_cast<int64_t>(size) &&
         read_ntfs_file_record(bytes.data(), size, record);
}

}  // namespace

bool ntfs_volume_layout_s::inside_mft(uint64_t offset) const {
  // Ranges are half-open, so an offset equal to a range's end is outside it.
  for (const auto& [begin, end] : mft_ranges)
    if (offset >= begin && offset < end) return true;
  return false;
}

bool ntfs_volume_layout_s::in_use(uint64_t lcn) const {
  // Bit lcn % 8 of byte lcn / 8, lowest bit first: cluster 10 is bit 2 of byte 1. An empty bitmap
  // reports every cluster free.
  return lcn / 8 < bitmap.size() && (bitmap[lcn / 8] >> (lcn % 8)) & 1;
}

uint64_t ntfs_volume_layout_s::clusters_held() const {
  // With a 1,000,000-byte device, start 0 and 4096-byte clusters this gives 244; it gives 0 when
  // the cluster size is 0.
  return cluster_bytes == 0 || device_bytes <= start ? 0 : (device_bytes - start) / cluster_bytes;
}

ntfs_volume_layout_s read_ntfs_volume_layout(platform::device& volume) {
  ntfs_volume_layout_s layout;
  layout.device_bytes = volume.size();
  uint8_t boot[512];
  // On a short read only device_bytes is set, and cluster_bytes stays 0.
  if (volume.read(0, boot, sizeof boot) != sizeof boot) return layout;
  if (!platform::ntfs_boot_sound(boot)) {
    const platform::backup_boot_s backup = platform::read_boot_state(volume).backup;
    if (backup.kind != platform::boot_kind_e::ntfs) return layout;
    std::memcpy(boot, backup.bytes.data(), sizeof boot);
  }
  layout.cluster_bytes = platform::ntfs_cluster_bytes(boot);
  const uint64_t record_bytes = platform::ntfs_record_bytes(boot);
  // Cluster numbers become byte offsets from the device's start; start is never set here, so it
  // stays 0.
  const uint64_t mft = platform::le64(boot + 0x30) * layout.cluster_bytes;
  const uint64_t mirror = platform::le64(boot + 0x38) * layout.cluster_bytes;
  // The mirror covers four records or one cluster, whichever is larger: 1024-byte records with
  // 4096-byte clusters give 4096 bytes.
  layout.mft_ranges.emplace_back(mirror, mirror + std::max<uint64_t>(4 * record_bytes, layout.cluster_bytes));
  // record first holds the table's own record, then is overwritten by record 6, so the table
  // ranges must be taken before the bitmap step.
  ntfs_file_record_s record;
  // A resident record has no runs to map, so it is treated like one that cannot be read.
  if (!read_record(volume, mft, record_bytes, &record) || record.resident) {
    layout.mft_ranges.emplace_back(mft, mft + 16 * record_bytes);  // what a new table holds at least
    return layout;
  }
  for (const ntfs_run_s& run : record.runs) {
    // Runs that start past the table's size are skipped, and the rest are clipped to it. A
    // 262144-byte table with a 100-cluster run at vcn 0 gives one range of 262144 bytes.
    if (run.sparse || run.vcn * layout.cluster_bytes >= record.size) continue;
    const uint64_t length =
        std::min(run.length * layout.cluster_bytes, record.size - run.vcn * layout.cluster_bytes);
    layout.mft_ranges.emplace_back(run.lcn * layout.cluster_bytes, run.lcn * layout.cluster_bytes + length);
  }
  // The cluster bitmap in use: record 6, where the first run of the table puts it.
  if (!record.runs.empty() && !record.runs[0].sparse &&
      read_record(volume, record.runs[0].lcn * layout.cluster_bytes + bitmap_record * record_bytes,
                  record_bytes, &record) &&
      record.number == bitmap_record && !read_runs(volume, layout, record, &layout.bitmap))
    layout.bitmap.clear();
  // The bitmap stays empty unless record 6 reads as record 6 and all of its data can be read.
  return layout;
}

bool infer_ntfs_geometry(uint64_t first, uint64_t second, uint64_t mft_lcn, uint64_t mirror_lcn,
                         ntfs_volume_layout_s* layout) {
  // Try each copy as the table itself and the other as its mirror.
  for (int swap = 0; swap < 2; ++swap) {
    const uint64_t table = swap ? second : first, copy = swap ? first : second;
    // The order of the two byte offsets must match the order of the cluster numbers. Equal cluster
    // numbers give no size and would divide by zero.
    if ((table < copy) != (mft_lcn < mirror_lcn) || mft_lcn == mirror_lcn) continue;
    const uint64_t bytes = table < copy ? copy - table : table - copy;
    const uint64_t clusters = mft_lcn < mirror_lcn ? mirror_lcn - mft_lcn : mft_lcn - mirror_lcn;
    if (bytes % clusters != 0) continue;
    // With mft_lcn 4 at byte 81920 and mirror_lcn 2 at byte 73728: 8192 bytes over 2 clusters
    // gives 4096-byte clusters and a start of 81920 - 16384 = 65536.
    const uint64_t cluster = bytes / clusters;
    // mft_lcn above table / cluster would put cluster 0 before the device's first byte.
    if (cluster < 512 || cluster > (2u << 20) || (cluster & (cluster - 1)) != 0 || mft_lcn > table / cluster)
      continue;
    layout->cluster_bytes = cluster;
    layout->start = table - mft_lcn * cluster;
    return true;
  }
  return false;
}
