#include "engines/exfat/exfat_data_runs.h"

#include <algorithm>

#include "engines/exfat/exfat_volume_c.h"

namespace {

void append(std::vector<exfat_run_s>& runs, uint32_t cluster) {
  if (!runs.empty() && uint64_t{runs.back().first} + runs.back().count == cluster)
    ++runs.back().count;
  else
    runs.push_back({cluster, 1});
}

uint64_t clusters_for(const exfat_geometry_s& g, uint64_t length) {
  return length / g.cluster_bytes() + (length % g.cluster_bytes() != 0);
}

// One run of up to `count` clusters from `first`, cut at the end of the heap.
std::vector<exfat_run_s> one_run(const exfat_geometry_s& g, uint32_t first, uint64_t count) {
  if (!g.valid_cluster(first) || count == 0) return {};
  const uint64_t room = uint64_t{g.cluster_count} + 2 - first;
  return {{first, static_cast<uint32_t>(std::min(count, room))}};
}

// Follows the chain from `first` for at most `limit` clusters. Returns true when it ends with the
// end mark within the limit; the clusters it passed are in `runs` either way.
bool follow_chain(exfat_volume_c& volume, uint32_t first, uint64_t limit, std::vector<exfat_run_s>& runs) {
  const exfat_geometry_s& g = volume.geometry();
  uint32_t cluster = first;
  for (uint64_t n = 0; n < limit; ++n) {
    if (!g.valid_cluster(cluster)) return false;
    append(runs, cluster);
    const uint32_t next = volume.fat_entry(cluster);
    if (next == exfat_volume_c::fat_end) return true;
    cluster = next;
  }
  return false;
}

}  // namespace

QString layout_name(exfat_layout_e layout) {
  switch (layout) {
    case exfat_layout_e::contiguous:
      return QStringLiteral("contiguous");
    case exfat_layout_e::fat_chain:
      return QStringLiteral("fat-chain");
    case exfat_layout_e::assumed_contiguous:
      return QStringLiteral("assumed-contiguous");
    default:
      return {};
  }
}

uint64_t exfat_data_s::cluster_count() const {
  uint64_t n = 0;
  for (const exfat_run_s& run : runs) n += run.count;
  return n;
}

uint32_t exfat_data_s::cluster_at(uint64_t index) const {
  for (const exfat_run_s& run : runs) {
    if (index < run.count) return static_cast<uint32_t>(run.first + index);
    index -= run.count;
  }
  return 0;
}

exfat_data_s live_data(exfat_volume_c& volume, uint32_t first, bool no_fat_chain, uint64_t length,
                       uint64_t max_clusters) {
  const exfat_geometry_s& g = volume.geometry();
  exfat_data_s data;
  if (!g.valid_cluster(first)) return data;
  if (no_fat_chain) {
    data.runs = one_run(g, first, std::min(clusters_for(g, length), max_clusters));
    data.layout = exfat_layout_e::contiguous;
  } else {
    follow_chain(volume, first, max_clusters, data.runs);
    data.layout = exfat_layout_e::fat_chain;
  }
  return data;
}

exfat_data_s deleted_data(exfat_volume_c& volume, uint32_t first, bool no_fat_chain, uint64_t length) {
  const exfat_geometry_s& g = volume.geometry();
  exfat_data_s data;
  const uint64_t wanted = clusters_for(g, length);
  if (wanted == 0 || !g.valid_cluster(first)) return data;
  if (!no_fat_chain && wanted <= g.cluster_count) {
    if (follow_chain(volume, first, wanted, data.runs) && data.cluster_count() == wanted) {
      data.layout = exfat_layout_e::fat_chain;
      return data;
    }
  }
  data.runs = one_run(g, first, wanted);
  data.layout = no_fat_chain ? exfat_layout_e::contiguous : exfat_layout_e::assumed_contiguous;
  return data;
}
