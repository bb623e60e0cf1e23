#include "engines/fat/fat_free_dir_search_c.h"

#include <algorithm>

#include "engines/fat/fat_bytes.h"
#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_result.h"

namespace {

constexpr uint32_t whole_cluster_sectors = 64;  // clusters up to 32 KiB are read whole
constexpr uint32_t read_failed = 0xFFFFFFFF;
constexpr uint32_t stop_asked = 0xFFFFFFFE;  // not a FAT value: entries hold 28 bits at most

}  // namespace

fat_free_dir_search_c::fat_free_dir_search_c(fat_fs_c& fs, uint32_t block_sectors)
    : fs_(fs), probe_(fs), block_sectors_(std::max(block_sectors, uint32_t{1})) {
  const uint64_t width = fs.type == fat_fs_c::fat32 ? 4 : 2;
  fat_sectors_ = static_cast<uint32_t>((uint64_t{fs.cluster_limit} * width + 511) / 512);
}

bool fat_free_dir_search_c::progress() {
  if (!stopped_ && keep_going_ && *keep_going_)
    stopped_ = !(*keep_going_)(std::min(1.0, double(work_done_) / double(work_total_)));
  return !stopped_;
}

// FAT16 and FAT32 entries from blocks of the first FAT; FAT12 (a few sectors) through the window.
uint32_t fat_free_dir_search_c::fat_entry(uint32_t cluster) {
  if (fs_.type == fat_fs_c::fat12) return fs_.fat_entry(cluster);
  const uint32_t width = fs_.type == fat_fs_c::fat32 ? 4 : 2;
  const uint64_t byte = uint64_t{cluster} * width;
  const auto sector = static_cast<uint32_t>(byte / 512);
  if (sector < fat_block_sector_ || sector - fat_block_sector_ >= fat_block_sectors_) {
    if (!progress()) return stop_asked;
    fat_block_sectors_ = 0;
    const uint32_t count = std::min(block_sectors_, fat_sectors_ - sector);
    fat_block_.resize(size_t{count} * 512);
    if (fs_.read_sectors(fat_block_.data(), fs_.fat_start + sector, count) != fat_ok) return read_failed;
    fat_block_sector_ = sector;
    fat_block_sectors_ = count;
    work_done_ += uint64_t{count} * 512;
  }
  const uint8_t* p = fat_block_.data() + (byte - uint64_t{fat_block_sector_} * 512);
  return width == 4 ? le32(p) & 0x0FFFFFFF : le16(p);
}

// Counts the free clusters, for the amount of work ahead; false when the FAT could not be read
// or a stop was asked for.
bool fat_free_dir_search_c::count_free() {
  for (uint32_t cluster = 2; cluster < fs_.cluster_limit; ++cluster) {
    const uint32_t next = fat_entry(cluster);
    if (next == read_failed || next == stop_asked) return false;
    free_clusters += next == 0;
  }
  return true;
}

// Free clusters first .. end - 1, which lie one after another on disk: clusters up to 32 KiB are
// read whole, many in one read; larger ones by their first sector alone. False when a stop was
// asked for.
bool fat_free_dir_search_c::look_at(uint32_t first, uint32_t end, std::vector<find_s>& finds) {
  const uint32_t per_cluster = fs_.sectors_per_cluster;
  const bool whole = per_cluster <= whole_cluster_sectors;
  const uint32_t per_read = whole ? std::max(block_sectors_ / per_cluster, uint32_t{1}) : 1;
  data_block_.resize(size_t{whole ? per_read * per_cluster : 1} * 512);
  for (uint32_t cluster = first; cluster < end;) {
    if (!progress()) return false;
    const uint32_t count = std::min(per_read, end - cluster);
    const uint32_t sectors = whole ? count * per_cluster : 1;
    bytes_read += uint64_t{sectors} * 512;
    work_done_ += uint64_t{sectors} * 512;
    if (fs_.read_sectors(data_block_.data(), fs_.cluster_sector(cluster), sectors) != fat_ok) {
      unreadable_clusters += count;
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* slot = data_block_.data() + size_t{i} * per_cluster * 512;
        if (!probe_.may_be_directory(slot)) continue;
        const fat_dir_probe_c::result_s probe = probe_.probe(cluster + i);
        if (probe.kind != fat_dir_probe_c::not_directory) finds.push_back({cluster + i, probe});
      }
    }
    cluster += count;
  }
  return true;
}

bool fat_free_dir_search_c::run(const std::function<bool(double)>& keep_going, std::vector<find_s>& finds) {
  keep_going_ = &keep_going;
  const uint32_t limit = fs_.cluster_limit;
  const uint32_t per_cluster = fs_.sectors_per_cluster;
  const uint64_t fat_bytes = fs_.type == fat_fs_c::fat12 ? 0 : uint64_t{fat_sectors_} * 512;
  const uint64_t read_per_cluster = (per_cluster <= whole_cluster_sectors ? per_cluster : 1) * uint64_t{512};
  // The work: the FAT twice and what is read of each free cluster. Until they are counted every
  // cluster is taken for free, so the fraction only grows when the count is known.
  work_total_ = std::max<uint64_t>(1, 2 * fat_bytes + uint64_t{limit - 2} * read_per_cluster);
  if (!count_free()) return stopped_;
  free_bytes = free_clusters * per_cluster * 512;
  work_total_ = std::max<uint64_t>(1, 2 * fat_bytes + free_clusters * read_per_cluster);
  fat_block_sectors_ = 0;
  const uint64_t run_sectors = std::max(block_sectors_, uint32_t{per_cluster});
  uint32_t run_start = 0;  // first cluster of the run of free clusters in hand, 0 = none
  for (uint32_t cluster = 2; cluster < limit; ++cluster) {
    const uint32_t next = fat_entry(cluster);
    if (next == stop_asked) return true;
    if (next == read_failed) return false;
    if (next == 0) {
      if (run_start == 0) run_start = cluster;
      // A long run is looked at in pieces of one read each.
      if (uint64_t{cluster + 1 - run_start} * per_cluster < run_sectors) continue;
    }
    if (run_start != 0 && !look_at(run_start, next == 0 ? cluster + 1 : cluster, finds)) return true;
    run_start = 0;
  }
  if (run_start != 0) look_at(run_start, limit, finds);
  return true;
}
