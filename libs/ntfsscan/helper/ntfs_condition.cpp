/*
 * Rates how much of a deleted file's non-resident data is still free in the volume's current
 * cluster bitmap, and finds the volume byte where that data starts. ntfs_file_condition walks the
 * data runs in file order and clips each to the file's size. It first checks that the run lies
 * inside the volume, then asks a Sleuth Kit block walk for the run's first in-use block. A hit on
 * the file's very first cluster rates it overwritten, a hit anywhere else partly, and no hit in
 * any run good. Library errors are reset so they do not linger for later calls.
 */
#include "helper/ntfs_condition.h"

#include <tsk/libtsk.h>

#include <algorithm>

namespace {

// Visits only blocks the bitmap marks allocated, of both metadata and content kinds, and only
// their addresses (AONLY), so no block contents are read.
const auto allocated_blocks =
    static_cast<TSK_FS_BLOCK_WALK_FLAG_ENUM>(TSK_FS_BLOCK_WALK_FLAG_ALLOC | TSK_FS_BLOCK_WALK_FLAG_META |
                                             TSK_FS_BLOCK_WALK_FLAG_CONT | TSK_FS_BLOCK_WALK_FLAG_AONLY);

// Stores the first visited block and stops, so the walk ends at the lowest in-use address of the
// range.
TSK_WALK_RET_ENUM on_allocated(const TSK_FS_BLOCK* block, void* found) {
  *static_cast<TSK_DADDR_T*>(found) = block->addr;
  return TSK_WALK_STOP;
}

// The first block of [first, last] the bitmap marks in use; false when there is none. *failed
// when the bitmap could not be read.
bool first_in_use(TSK_FS_INFO* fs, TSK_DADDR_T first, TSK_DADDR_T last, TSK_DADDR_T* found, bool* failed) {
  *found = TSK_DADDR_T(-1);
  // A nonzero return means the bitmap could not be walked; that is told apart from "nothing in
  // use" through *failed.
  if (tsk_fs_block_walk(fs, first, last, allocated_blocks, on_allocated, found) != 0) {
    tsk_error_reset();
    *failed = true;
    return false;
  }
  // The sentinel survives only when the callback never ran, that is, when no block in the range is
  // in use.
  return *found != TSK_DADDR_T(-1);
}

}  // namespace

int ntfs_file_condition(TSK_FS_FILE* file) {
  const TSK_FS_ATTR* data = file ? tsk_fs_file_attr_get(file) : nullptr;
  if (!data) {
    tsk_error_reset();
    return ntfs_condition_unknown;
  }
  if (data->flags & TSK_FS_ATTR_RES) return ntfs_condition_good;
  TSK_FS_INFO* fs = file->fs_info;
  if (!fs || fs->block_size == 0 || data->size < 0) return ntfs_condition_unknown;
  // Blocks covering the data size, rounded up: size 10000 with 4096-byte blocks gives (10000 +
  // 4095) / 4096 = 3.
  const TSK_DADDR_T blocks = (static_cast<TSK_DADDR_T>(data->size) + fs->block_size - 1) / fs->block_size;
  // A volume cut short (an image that stops part-way) holds no blocks past its real end, whatever
  // its boot sector says: data there is gone.
  const TSK_DADDR_T last_block = std::min(fs->last_block, fs->last_block_act);
  bool first_block = true, failed = false;
  for (const TSK_FS_ATTR_RUN* run = data->nrd.run; run; run = run->next) {
    // Runs wholly past the size, empty runs and sparse runs hold no clusters of the file's data,
    // so they are not checked.
    if (run->offset >= blocks || run->len == 0 || (run->flags & TSK_FS_ATTR_RUN_FLAG_SPARSE)) continue;
    // Clips the run to the size: a run at file block 2 with length 5, when blocks is 3, checks
    // only 1 block.
    const TSK_DADDR_T length = std::min(run->len, blocks - run->offset);
    const bool starts_file = first_block;
    first_block = false;
    // The end test is written as length - 1 > last_block - addr rather than addr + length - 1 >
    // last_block, so a huge address or length cannot wrap around.
    const bool outside =
        run->addr < fs->first_block || run->addr > last_block || length - 1 > last_block - run->addr;
    if ((run->flags & TSK_FS_ATTR_RUN_FLAG_FILLER) || outside)
      return starts_file ? ntfs_condition_overwritten : ntfs_condition_partly;
    TSK_DADDR_T used = 0;
    // Only a hit on the run's first cluster, in the run that starts the file, counts as
    // overwritten; a later hit leaves some leading data intact.
    if (first_in_use(fs, run->addr, run->addr + length - 1, &used, &failed))
      return starts_file && used == run->addr ? ntfs_condition_overwritten : ntfs_condition_partly;
    // An unreadable bitmap gives no rating at all rather than a guess.
    if (failed) return ntfs_condition_unknown;
  }
  return ntfs_condition_good;
}

// Returns -1 unless the first non-sparse run begins at file offset 0, is a real run (not filler)
// and starts inside the volume.
int64_t ntfs_file_first_byte(TSK_FS_FILE* file) {
  const TSK_FS_ATTR* data = file ? tsk_fs_file_attr_get(file) : nullptr;
  if (!data) {
    tsk_error_reset();
    return -1;
  }
  const TSK_FS_INFO* fs = file->fs_info;
  if ((data->flags & TSK_FS_ATTR_RES) || !fs || fs->block_size == 0) return -1;
  for (const TSK_FS_ATTR_RUN* run = data->nrd.run; run; run = run->next) {
    if (run->len == 0 || (run->flags & TSK_FS_ATTR_RUN_FLAG_SPARSE)) continue;
    if (run->offset != 0 || (run->flags & TSK_FS_ATTR_RUN_FLAG_FILLER) || run->addr > fs->last_block)
      return -1;
    // Cluster address times block size, for example cluster 100 with 4096-byte blocks gives byte
    // 409600.
    return static_cast<int64_t>(run->addr * fs->block_size);
  }
  return -1;
}
