// The search for lost folders: directories in free clusters that no live or deleted entry
// reaches, listed below one "lost folders" entry of the table.
#include <QElapsedTimer>
#include <algorithm>
#include <unordered_set>

#include "engines/fat/fat_free_dir_search_c.h"
#include "engines/fat/fat_recovery_c.h"
#include "engines/fat/fat_time.h"
#include "engines/trace.h"

// Whether the search can change what is wanted. Ids are start clusters, and the walk goes the
// same way with or without the search, so the search changes an item only by adding entries or by
// replacing one of the same start cluster. Whatever it finds counts as lying in a deleted folder,
// which never replaces an entry found outside deleted folders (enter), and the folders it finds
// hang below the lost-folders entry, never below a folder the walk found. Conditions come from
// the FAT alone. So an item the walk found outside deleted folders (and, for a folder, with no
// entry below it that lies in a deleted folder) is the same with or without the search, and a
// recover of it by id writes what the scan listed. Any other id (one the walk did not find, one
// in a deleted folder) needs the search.
bool fat_recovery_c::lost_folders_needed() const {
  if (wanted_.isEmpty()) return true;
  QSet<uint32_t> folders;
  for (const uint64_t id : wanted_) {
    const auto it = id == 0 || id >= lost_folders_key ? entries.constEnd() : entries.constFind(uint32_t(id));
    if (it == entries.constEnd() || it->in_deleted_directory) return true;
    if (it->attributes & fat_directory) folders.insert(it.key());
  }
  if (folders.isEmpty()) return false;
  for (const fat_entry_s& e : entries) {
    if (!e.in_deleted_directory) continue;
    uint32_t key = e.parent;
    for (qsizetype steps = 0; key != 0 && steps <= entries.size(); ++steps) {
      if (folders.contains(key)) return true;
      const auto it = entries.constFind(key);
      if (it == entries.constEnd()) break;
      key = it->parent;
    }
  }
  return false;
}

bool fat_recovery_c::lies_below_lost_folders(uint32_t key) const {
  for (qsizetype steps = 0; steps <= entries.size(); ++steps) {
    if (key == lost_folders_key) return true;
    const auto it = entries.constFind(key);
    if (key == 0 || it == entries.constEnd() || !(it->attributes & fat_directory)) return false;
    key = it->parent;
  }
  return false;
}

void fat_recovery_c::find_lost_folders() {
  using search_c = fat_free_dir_search_c;
  QElapsedTimer timer;
  timer.start();
  search_c search(fs_);
  std::vector<search_c::find_s> finds;
  const double start = get_progress();
  const bool read = search.run(
      [&](double done) {
        set_progress(std::max(start, start + (0.99 - start) * done));
        return may_continue();
      },
      finds);
  if (!read) set_failure(QStringLiteral("the FAT could not be read while looking for lost folders"));

  // A folder whose ".." names another find waits for that one, whose walk may reach it by its
  // entry; if not, it goes below it all the same. Clusters without the "." pair come last.
  std::unordered_set<uint32_t> first_clusters;
  for (const search_c::find_s& find : finds)
    if (find.probe.kind == fat_dir_probe_c::first_cluster) first_clusters.insert(find.cluster);
  size_t listed = 0;
  for (int pass = 0; pass < 3; ++pass) {
    for (const search_c::find_s& find : finds) {
      const bool first = find.probe.kind == fat_dir_probe_c::first_cluster;
      const bool parent_found = first && first_clusters.count(find.probe.parent);
      if (pass != (first ? (parent_found ? 1 : 0) : 2)) continue;
      if (!may_continue()) return;
      if (walked_clusters_.count(find.cluster) || entries.contains(find.cluster)) continue;
      if (!entries.contains(lost_folders_key)) {
        fat_entry_s node;
        node.start_cluster = lost_folders_key;
        node.attributes = fat_directory;
        node.name = reinterpret_cast<const char16_t*>(lost_folders_name_.utf16());
        enter(node);
      }
      fat_entry_s folder;
      folder.start_cluster = find.cluster;
      folder.parent =
          parent_found && lies_below_lost_folders(find.probe.parent) ? find.probe.parent : lost_folders_key;
      folder.modified = fat_time_to_seconds(find.probe.write_date, find.probe.write_time);
      folder.created = fat_time_to_seconds(find.probe.create_date, find.probe.create_time);
      folder.attributes = fat_directory | fat_deleted;
      folder.in_deleted_directory = 1;
      // Its name went with its entry: it is listed by its cluster number.
      const QString name = QStringLiteral("#%1").arg(find.cluster, 8, 10, QChar(u'0'));
      folder.name = reinterpret_cast<const char16_t*>(name.utf16());
      add_lost_folder(folder);
      ++listed;
    }
  }
  trace_printf(
      "Lost folders: %llu free clusters (%llu bytes read of %llu free), %zu with directory entries, %zu "
      "listed, %lld ms.\n",
      static_cast<unsigned long long>(search.free_clusters),
      static_cast<unsigned long long>(search.bytes_read), static_cast<unsigned long long>(search.free_bytes),
      finds.size(), listed, static_cast<long long>(timer.elapsed()));
}
