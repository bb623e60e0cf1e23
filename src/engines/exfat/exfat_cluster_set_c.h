#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "engines/exfat/exfat_data_runs.h"

// A set of clusters kept as runs, merged where they touch: a folder of a million clusters costs one
// entry, and asking which parts of a run are not in the set costs one lookup per part.
class exfat_cluster_set_c {
 public:
  bool contains(uint64_t cluster) const;
  void insert(const exfat_run_s& run);
  // The parts of `runs` not in the set, in order, up to `limit` clusters of them.
  std::vector<exfat_run_s> missing(const std::vector<exfat_run_s>& runs, uint64_t limit) const;
  void clear() { runs_.clear(); }

 private:
  std::map<uint64_t, uint64_t> runs_;  // first cluster -> one past the last
};
