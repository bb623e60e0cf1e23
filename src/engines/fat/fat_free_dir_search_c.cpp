#include "engines/fat/fat_free_dir_search_c.h"

#include <algorithm>

#include "engines/fat/fat_bytes.h"
#include "engines/fat/fat_fs_c.h"
#include "engines/fat/fat_result.h"

namespace {

constexpr uint32_t block_sectors = 2048;        // 1 MiB per read: free space goes by at device speed
constexpr uint32_t whole_cluster_sectors = 64;  // clusters up to 32 KiB are read whole
constexpr uint32_t read_failed = 0xFFFFFFFF;

}  // namespace

fat_free_dir_search_c::fat_free_dir_search_c(fat_fs_c& fs) : fs_(fs), probe_(fs) {
  const uint64_t width = fs.type == fat_fs_c::fat32 ? 4 : 2;
  fat_sectors_ = static_cast<uint32_t>((uint64_t{fs.cluster_limit} * width + 511) / 512);
}

// FAT16 and FAT32 entries from blocks of the first FAT; FAT12 (a few sectors) through the window.
uint32_t fat_free_dir_search_c::fat_entry(uint32_t cluster) {
  if (fs_.type == fat_fs_c::fat12) return fs_.fat_entry(cluster);
  const uint32_t width = fs_.type == fat_fs_c::fat32 ? 4 : 2;
  const uint64_t byte = uint64_t{cluster} * width;
  const auto sector = static_cast<uint32_t>(byte / 512);
  if (sector < fat_block_sector_ || sector - fat_block_sector_ >= fat_block_sectors_) {
    fat_block_sectors_ = 0;
    const uint32_t count = std::min(block_sectors, fat_sectors_ - sector);
    fat_block_.resize(size_t{count} * 512);
    if (fs_.read_sectors(fat_block_.data(), fs_.fat_start + sector, count) != fat_ok) return read_failed;
    fat_block_sector_ = sector;
    fat_block_sectors_ = count;
  }
  const uint8_t* p = fat_block_.data() + (byte - uint64_t{fat_block_sector_} * 512);
  return width == 4 ? le32(p) & 0x0FFFFFFF : le16(p);
}

// Free clusters first .. end - 1, which lie one after another on disk: clusters up to 32 KiB are
// read whole, many in one read; larger ones by their first sector alone.
void fat_free_dir_search_c::look_at(uint32_t first, uint32_t end, std::vector<find_s>& finds) {
  const uint32_t per_cluster = fs_.sectors_per_cluster;
  const uint32_t per_read = per_cluster <= whole_cluster_sectors ? block_sectors / per_cluster : 1;
  data_block_.resize(size_t{block_sectors} * 512);
  for (uint32_t cluster = first; cluster < end;) {
    const uint32_t count = std::min(per_read, end - cluster);
    const uint32_t sectors = per_read == 1 ? 1 : count * per_cluster;
    bytes_read += uint64_t{sectors} * 512;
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
}

bool fat_free_dir_search_c::run(const std::function<bool(double)>& keep_going, std::vector<find_s>& finds) {
  const uint32_t limit = fs_.cluster_limit;
  const uint32_t per_block = block_sectors * 512 / (fs_.type == fat_fs_c::fat32 ? 4 : 2);
  uint32_t run_start = 0;  // first cluster of the run of free clusters in hand, 0 = none
  for (uint32_t cluster = 2; cluster < limit; ++cluster) {
    if (cluster % per_block == 0 && !keep_going(double(cluster) / limit)) return true;
    const uint32_t next = fat_entry(cluster);
    if (next == read_failed) return false;
    if (next == 0) {
      ++free_clusters;
      if (run_start == 0) run_start = cluster;
      if (cluster + 1 - run_start < block_sectors) continue;  // a run is looked at in pieces
    }
    if (run_start != 0) look_at(run_start, next == 0 ? cluster + 1 : cluster, finds);
    run_start = 0;
  }
  if (run_start != 0) look_at(run_start, limit, finds);
  return true;
}
