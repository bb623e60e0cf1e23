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

// Cuts `runs` to their first `count` clusters.
void keep_first(std::vector<exfat_run_s>& runs, uint64_t count) {
  size_t kept = 0;
  while (kept < runs.size() && count > 0) {
    exfat_run_s& run = runs[kept++];
    if (run.count >= count) run.count = static_cast<uint32_t>(count);
    count -= run.count;
  }
  runs.resize(kept);
}

// `runs` hold a chain that came back, after its last cluster, to the one `loop` clusters before:
// cuts them behind the first cluster the loop repeats, so that each cluster is held once.
void cut_loop(std::vector<exfat_run_s>& runs, uint64_t loop) {
  std::vector<uint32_t> passed;
  for (const exfat_run_s& run : runs)
    for (uint32_t i = 0; i < run.count; ++i) passed.push_back(run.first + i);
  uint64_t repeated = 0;  // the first place whose cluster comes again `loop` places on
  while (repeated + loop < passed.size() && passed[repeated] != passed[repeated + loop]) ++repeated;
  keep_first(runs, repeated + loop);
}

// Follows the chain from `first` for at most `limit` clusters. Returns true when it ends with the
// end mark within the limit; the clusters it passed are in `runs` either way, each once, and
// `*followed` counts them (repeats included). A chain that comes back to a cluster it passed is
// broken there: each cluster is compared with one passed earlier, taken afresh after 1, 2, 4, ...
// steps (Brent's method), which meets a loop within a few times its length and needs no record of
// every cluster passed.
bool follow_chain(exfat_volume_c& volume, uint32_t first, uint64_t limit, std::vector<exfat_run_s>& runs,
                  uint64_t* followed) {
  const exfat_geometry_s& g = volume.geometry();
  uint32_t cluster = first;
  uint32_t mark = 0;  // the cluster compared with; 0 is none of the heap
  uint64_t mark_at = 0, step = 1;
  for (uint64_t n = 0; n < limit; ++n) {
    ++*followed;
    if (!g.valid_cluster(cluster)) return false;
    if (cluster == mark) {
      cut_loop(runs, n - mark_at);
      return false;
    }
    append(runs, cluster);
    if (n == 0 || n - mark_at == step) {
      if (n > 0) step *= 2;
      mark = cluster;
      mark_at = n;
    }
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

exfat_data_s live_data(exfat_volume_c& volume, uint32_t first, bool no_fat_chain, uint64_t length,
                       uint64_t max_clusters, uint64_t* links_left) {
  const exfat_geometry_s& g = volume.geometry();
  exfat_data_s data;
  if (!g.valid_cluster(first)) return data;
  if (no_fat_chain) {
    data.runs = one_run(g, first, std::min(clusters_for(g, length), max_clusters));
    data.layout = exfat_layout_e::contiguous;
  } else {
    uint64_t followed = 0;
    follow_chain(volume, first, links_left ? std::min(max_clusters, *links_left) : max_clusters, data.runs,
                 &followed);
    if (links_left) *links_left -= followed;
    data.layout = exfat_layout_e::fat_chain;
  }
  return data;
}

exfat_data_s deleted_data(exfat_volume_c& volume, uint32_t first, bool no_fat_chain, uint64_t length,
                          uint64_t* links_left) {
  const exfat_geometry_s& g = volume.geometry();
  exfat_data_s data;
  const uint64_t wanted = clusters_for(g, length);
  if (wanted == 0 || !g.valid_cluster(first)) return data;
  if (!no_fat_chain && wanted <= g.cluster_count && (!links_left || wanted <= *links_left)) {
    uint64_t followed = 0;
    const bool ended = follow_chain(volume, first, wanted, data.runs, &followed);
    if (links_left) *links_left -= followed;
    if (ended && data.cluster_count() == wanted) {
      data.layout = exfat_layout_e::fat_chain;
      return data;
    }
  }
  data.runs = one_run(g, first, wanted);
  data.layout = no_fat_chain ? exfat_layout_e::contiguous : exfat_layout_e::assumed_contiguous;
  return data;
}
