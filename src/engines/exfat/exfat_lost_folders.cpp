// The search for lost folders: directory clusters among the free clusters that no live or
// deleted entry reaches, listed below one "lost folders" entry of the table.
#include <QElapsedTimer>
#include <algorithm>
#include <unordered_set>

#include "engines/exfat/exfat_entry_set.h"
#include "engines/exfat/exfat_recovery_c.h"
#include "engines/trace.h"

namespace {

constexpr size_t block_bytes = 64 * 1024;

// Whether a cluster's first slot can begin a directory cluster: a File entry or one of the
// entries that follow it in a set, in use or deleted.
bool may_be_directory(const uint8_t* slot) {
  const uint8_t type = slot[0] | exfat_in_use;
  return slot[0] != 0 && (type == exfat_file_entry || type == exfat_stream_entry || type == exfat_name_entry);
}

}  // namespace

// At least one sound entry set; the first clusters of the folders its sets name go to `subfolders`.
bool exfat_recovery_c::holds_entry_sets(const uint8_t* cluster, std::vector<uint32_t>* subfolders) const {
  const size_t slot_count = volume_.geometry().cluster_bytes() / exfat_slot;
  bool found = false;
  for (size_t i = 0; i < slot_count;) {
    exfat_set_s set;
    if (!read_exfat_entry_set(cluster + i * exfat_slot, slot_count - i, &set)) {
      ++i;
      continue;
    }
    found = true;
    if (set.directory() && set.first_cluster != 0) subfolders->push_back(set.first_cluster);
    i += set.entries;
  }
  return found;
}

void exfat_recovery_c::find_lost_folders() {
  const exfat_geometry_s& g = volume_.geometry();
  QElapsedTimer timer;
  timer.start();
  // Small clusters are read several at a time; of a large one the first sector decides whether
  // the rest is read.
  const uint64_t per_block = std::max<uint64_t>(1, block_bytes / g.cluster_bytes());
  std::vector<uint8_t> block(size_t(per_block * g.cluster_bytes()));
  std::vector<uint32_t> finds, subfolders;
  uint64_t free_clusters = 0;
  const uint64_t end = uint64_t{g.cluster_count} + 2;
  for (uint64_t cluster = 2; cluster < end;) {
    if (cluster % 4096 < per_block) {
      show_progress(walk_share + (0.99 - walk_share) * double(cluster) / double(end));
      if (!may_continue()) return;
    }
    // The run of free clusters not yet read from here, up to a block.
    uint64_t count = 0;
    while (count < per_block && cluster + count < end && bitmap_.in_use(cluster + count) == 0 &&
           !walked_clusters_.contains(cluster + count))
      ++count;
    if (count == 0) {
      ++cluster;
      continue;
    }
    free_clusters += count;
    const uint64_t at = g.cluster_offset(uint32_t(cluster));
    const size_t first_read = per_block > 1 ? size_t(count * g.cluster_bytes()) : g.sector_bytes();
    if (volume_.read(at, block.data(), first_read) == int64_t(first_read)) {
      for (uint64_t i = 0; i < count; ++i) {
        uint8_t* data = block.data() + i * g.cluster_bytes();
        if (!may_be_directory(data)) continue;
        if (per_block == 1 && volume_.read(at, data, block.size()) != int64_t(block.size())) continue;
        if (holds_entry_sets(data, &subfolders)) finds.push_back(uint32_t(cluster + i));
      }
    }
    cluster += count;
  }

  // A find that another find names as its folder is walked from there; the others are listed
  // below the lost-folders entry, and what loops only among finds comes last.
  const std::unordered_set<uint32_t> named(subfolders.begin(), subfolders.end());
  size_t listed = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (const uint32_t cluster : finds) {
      if (walked_clusters_.contains(cluster) || (pass == 0 && named.count(cluster))) continue;
      if (!may_continue()) return;
      if (!entries.contains(lost_folders_key)) {
        exfat_entry_s node;
        node.attributes = exfat_directory;
        node.name = lost_folders_name_;
        entries.insert(lost_folders_key, node);
      }
      // Its name went with its entry: it is listed by its cluster number.
      exfat_entry_s folder;
      folder.parent = lost_folders_key;
      folder.attributes = exfat_directory;
      folder.deleted = true;
      folder.name = QStringLiteral("#%1").arg(cluster, 8, 10, QChar(u'0'));
      folder.data.runs = {{cluster, 1}};
      folder.data.layout = exfat_layout_e::assumed_contiguous;
      entries.insert(lost_folder_key(cluster), folder);
      count_found();
      std::vector<pending_s> stack{{lost_folder_key(cluster), folder.data, true}};
      walk(stack, nullptr);
      ++listed;
    }
  }
  trace_printf("Lost folders: %llu free clusters, %zu with entry sets, %zu listed, %lld ms.\n",
               static_cast<unsigned long long>(free_clusters), finds.size(), listed,
               static_cast<long long>(timer.elapsed()));
}
