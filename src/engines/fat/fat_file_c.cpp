#include "engines/fat/fat_file_c.h"

#include <algorithm>
#include <cstring>

#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_result.h"

void fat_file_c::open(fat_fs_c& fs, uint32_t start_cluster, uint32_t size) {
  *this = fat_file_c();
  fs_ = &fs;
  mount_id_ = fs.mount_id;
  flags_ = open_for_reading;
  size_ = size;
  start_cluster_ = start_cluster;
}

int fat_file_c::fail(int result) {
  flags_ |= error_seen;
  return result;
}

// Steps onto the cluster that holds the current position (at a cluster boundary).
int fat_file_c::next_cluster(bool deleted) {
  uint32_t cluster;
  if (position_ == 0)
    cluster = start_cluster_;
  else if (deleted)
    cluster = cluster_ + 1;
  else
    cluster = fs_->fat_entry(cluster_);
  if (cluster == 0xFFFFFFFF) return fat_disk_error;
  if (cluster < 2) return fat_broken;
  cluster_ = cluster;
  return fat_ok;
}

int fat_file_c::read(void* destination, uint32_t count, uint32_t* done, bool deleted) {
  *done = 0;
  if (fs_ == nullptr || fs_->type == fat_fs_c::not_mounted || mount_id_ != fs_->mount_id) return fat_stale;
  if (flags_ & error_seen) return fat_broken;
  if (!(flags_ & open_for_reading)) return fat_not_open;
  auto* out = static_cast<uint8_t*>(destination);
  count = std::min(count, size_ - position_);
  const uint32_t per_cluster = fs_->sectors_per_cluster;
  while (count > 0) {
    const uint32_t in_cluster = position_ / 512 & (per_cluster - 1);  // sector within the cluster
    if (position_ % (512 * per_cluster) == 0)
      if (const int result = next_cluster(deleted); result != fat_ok) return fail(result);
    const uint32_t first = fs_->cluster_sector(cluster_);
    if (first == 0) return fail(fat_broken);
    const uint32_t sector = first + in_cluster;
    uint32_t chunk;
    if (position_ % 512 == 0 && count >= 512) {
      // Whole sectors go straight to the destination: the rest of this cluster and the clusters
      // after it that lie next to it on the disk, in one read.
      const uint32_t in_this_cluster = std::min(count / 512, per_cluster - in_cluster);
      uint32_t sectors = in_this_cluster, last = cluster_;
      while (sectors < count / 512 && last + 1 < fs_->cluster_limit) {
        const uint32_t next = deleted ? last + 1 : fs_->fat_entry(last);
        if (next != last + 1) break;
        last = next;
        sectors += std::min(count / 512 - sectors, per_cluster);
      }
      if (fs_->read_sectors(out, sector, sectors) != fat_ok) {
        // Whatever lies before a bad spot is still delivered: the first cluster's part alone.
        if (sectors == in_this_cluster || fs_->read_sectors(out, sector, in_this_cluster) != fat_ok)
          return fail(fat_disk_error);
        sectors = in_this_cluster;
        last = cluster_;
      }
      cluster_ = last;
      chunk = sectors * 512;
    } else {
      if (buffer_sector_ != sector) {
        if (fs_->read_sectors(buffer_, sector, 1) != fat_ok) {
          buffer_sector_ = 0;
          return fail(fat_disk_error);
        }
        buffer_sector_ = sector;
      }
      chunk = std::min(512 - position_ % 512, count);
      std::memcpy(out, buffer_ + position_ % 512, chunk);
    }
    out += chunk;
    position_ += chunk;
    count -= chunk;
    *done += chunk;
  }
  return fat_ok;
}
