/*
 * Reads a file that a scan recorded by its start cluster and size, through the geometry of a
 * mounted volume. open resets all state and ties the file to the current mount id, and every read
 * or copy first passes usable(), so a remount or an earlier failure stops it. read walks the
 * clusters with next_cluster and, for sector-aligned requests, joins clusters that lie next to
 * each other on disk into one read with run_sectors; partial sectors go through a one-sector
 * buffer. copy_to moves only the aligned whole-sector part and leaves position_ and cluster_ so
 * that read can continue from there.
 */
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
  // The flag stays set: every later call gets fat_broken from usable() until open is called again.
  flags_ |= error_seen;
  return result;
}

int fat_file_c::usable() const {
  // Staleness is checked first, so a remounted volume reports fat_stale even for a file that has
  // already failed.
  if (fs_ == nullptr || fs_->type == fat_fs_c::not_mounted || mount_id_ != fs_->mount_id) return fat_stale;
  if (flags_ & error_seen) return fat_broken;
  if (!(flags_ & open_for_reading)) return fat_not_open;
  return fat_ok;
}

int fat_file_c::next_cluster(bool deleted, uint32_t* cluster) const {
  uint32_t next;
  if (position_ == 0)
    next = start_cluster_;
  else if (deleted)
    next = cluster_ + 1;
  else
    next = fs_->fat_entry(cluster_);
  // Values 0 (free) and 1 (out of range) end the file as broken. Values past the volume's clusters
  // pass here and are caught when cluster_sector returns 0.
  if (next == 0xFFFFFFFF) return fat_disk_error;
  if (next < 2) return fat_broken;
  *cluster = next;
  return fat_ok;
}

uint32_t fat_file_c::run_sectors(uint32_t cluster, uint32_t most, bool deleted, uint32_t* last) const {
  const uint32_t per_cluster = fs_->sectors_per_cluster;
  // The mask works because read_parameters accepts only power-of-two cluster sizes. Example: 8
  // sectors per cluster at position 1536 is sector 3 of its cluster, so at most 5 sectors remain
  // in this cluster.
  uint32_t sectors = std::min(most, per_cluster - (position_ / 512 & (per_cluster - 1)));
  *last = cluster;
  // Example: most 20, 8 per cluster, starting at sector 3: 5 sectors, then 13, then 20 if the next
  // two clusters are adjacent, so *last is cluster + 2. A FAT jump ends the run, and next_cluster
  // picks up the next cluster at its boundary.
  while (sectors < most && *last + 1 < fs_->cluster_limit) {
    const uint32_t next = deleted ? *last + 1 : fs_->fat_entry(*last);
    if (next != *last + 1) break;
    *last = next;
    sectors += std::min(most - sectors, per_cluster);
  }
  return sectors;
}

int fat_file_c::read(void* destination, uint32_t count, uint32_t* done, bool deleted) {
  *done = 0;
  if (const int result = usable(); result != fat_ok) return result;
  auto* out = static_cast<uint8_t*>(destination);
  count = std::min(count, size_ - position_);
  const uint32_t per_cluster = fs_->sectors_per_cluster;
  while (count > 0) {
    const uint32_t in_cluster = position_ / 512 & (per_cluster - 1);  // sector within the cluster
    // The cluster advances only at a cluster boundary. Position 0 counts as one, so the first pass
    // takes the start cluster. After a run, cluster_ is the last cluster reached, which is the
    // right base for the next boundary.
    if (position_ % (512 * per_cluster) == 0)
      if (const int result = next_cluster(deleted, &cluster_); result != fat_ok) return fail(result);
    const uint64_t first = fs_->cluster_sector(cluster_);
    if (first == 0) return fail(fat_broken);
    const uint64_t sector = first + in_cluster;
    uint32_t chunk;
    if (position_ % 512 == 0 && count >= 512) {
      // Whole sectors go straight to the destination: the rest of this cluster and the clusters
      // after it that lie next to it on the disk, in one read.
      uint32_t last;
      uint32_t sectors = run_sectors(cluster_, count / 512, deleted, &last);
      if (fs_->read_sectors(out, sector, sectors) != fat_ok) {
        // Whatever lies before a bad spot is still delivered: the first cluster's part alone.
        const uint32_t in_this_cluster = std::min(count / 512, per_cluster - in_cluster);
        if (sectors == in_this_cluster || fs_->read_sectors(out, sector, in_this_cluster) != fat_ok)
          return fail(fat_disk_error);
        sectors = in_this_cluster;
        last = cluster_;
      }
      cluster_ = last;
      chunk = sectors * 512;
    } else {
      // Small reads within one sector read it only once. A value of 0 can mean "none" because
      // reserved sectors are never 0, so data never starts at sector 0.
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

int fat_file_c::copy_to(int out_fd, uint32_t count, uint32_t* done, bool deleted) {
  *done = 0;
  if (const int result = usable(); result != fat_ok) return result;
  count = std::min(count, size_ - position_);
  // Returning fat_ok with *done 0 tells the caller to fall back to read(), which handles the
  // unaligned head and the final part sector.
  if (position_ % 512 != 0 || count < 512) return fat_ok;
  const uint32_t per_cluster = fs_->sectors_per_cluster;
  const uint32_t in_cluster = position_ / 512 & (per_cluster - 1);
  // The position's cluster is taken only once bytes have moved, so read() finds it as it was.
  uint32_t cluster = cluster_;
  if (position_ % (512 * per_cluster) == 0)
    if (const int result = next_cluster(deleted, &cluster); result != fat_ok) return fail(result);
  const uint64_t first = fs_->cluster_sector(cluster);
  if (first == 0) return fail(fat_broken);
  uint32_t last;
  const uint32_t sectors = run_sectors(cluster, count / 512, deleted, &last);
  const uint64_t copied = fs_->copy_sectors(out_fd, first + in_cluster, sectors);
  if (copied == 0) return fat_ok;
  // The run's clusters follow one another: the one holding the last byte copied.
  cluster_ = cluster + static_cast<uint32_t>((uint64_t{in_cluster} * 512 + copied - 1) / (512 * per_cluster));
  position_ += static_cast<uint32_t>(copied);
  *done = static_cast<uint32_t>(copied);
  return fat_ok;
}
