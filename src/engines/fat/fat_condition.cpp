#include "engines/fat/fat_condition.h"

#include "engines/fat/fat_entry_s.h"
#include "engines/fat/fat_fs_c.h"

namespace {

constexpr uint32_t disk_error = 0xFFFFFFFF;

}  // namespace

scan_condition_e fat_condition(fat_fs_c& fs, uint32_t start_cluster, uint32_t size) {
  if (fs.type == fat_fs_c::not_mounted || fs.sectors_per_cluster == 0) return scan_condition_e::unknown;
  const uint64_t cluster_bytes = 512ull * fs.sectors_per_cluster;
  const uint64_t clusters = (uint64_t(size) + cluster_bytes - 1) / cluster_bytes;
  return condition_of_clusters(clusters, [&](uint64_t i) {
    const uint64_t cluster = uint64_t(start_cluster) + i;
    // A cluster past the volume's end has nothing to give, as one in use again.
    const uint32_t next = cluster < fs.cluster_limit ? fs.fat_entry(uint32_t(cluster)) : 1;
    return next == disk_error ? -1 : next != 0 ? 1 : 0;
  });
}

void rate_fat_entries(fat_fs_c& fs, QHash<uint32_t, fat_entry_s>& entries) {
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    fat_entry_s& e = it.value();
    if (it.key() == 0 || (e.attributes & fat_directory) || !(e.attributes & fat_deleted)) continue;
    e.condition = fat_condition(fs, e.start_cluster, e.size);
  }
}
