#pragma once
#include <QString>
#include <cstdint>
#include <vector>

class exfat_volume_c;

// Where the data of a file or directory lies: runs of consecutive clusters, in order.
struct exfat_run_s {
  uint32_t first = 0;
  uint32_t count = 0;
};

// How the clusters were found.
enum class exfat_layout_e : uint8_t {
  none,                // no data (an empty file)
  contiguous,          // the entry says the data is one run (no FAT chain)
  fat_chain,           // the FAT chain, intact and as long as the size asks
  assumed_contiguous,  // a deleted file whose chain is gone: read as one run from its first cluster
};
// "contiguous", "fat-chain", "assumed-contiguous"; empty for none.
QString layout_name(exfat_layout_e layout);

struct exfat_data_s {
  std::vector<exfat_run_s> runs;
  exfat_layout_e layout = exfat_layout_e::none;

  uint64_t cluster_count() const;
};

// The clusters of a live file or directory of `length` bytes: one run with `no_fat_chain`, else
// its FAT chain up to its end (or up to where the chain breaks or comes back to a cluster it
// passed, or `max_clusters`, or the links left in `*links_left`, which it takes off).
exfat_data_s live_data(exfat_volume_c& volume, uint32_t first, bool no_fat_chain, uint64_t length,
                       uint64_t max_clusters, uint64_t* links_left = nullptr);
// The clusters of a deleted file or directory. With `no_fat_chain` one run; else the FAT chain
// while it is intact (each link a heap cluster, no loop, the end mark right after as many clusters
// as the length needs); else one run from the first cluster. Runs stop at the end of the heap.
// With `links_left`, the chain is followed only when it needs no more links than are left, and
// the links read are taken from them: what a scan reads of the FAT for its entries stays in
// proportion to the volume, however many entries name one long chain.
exfat_data_s deleted_data(exfat_volume_c& volume, uint32_t first, bool no_fat_chain, uint64_t length,
                          uint64_t* links_left = nullptr);
