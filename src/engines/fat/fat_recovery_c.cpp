#include "engines/fat/fat_recovery_c.h"

#include <QFile>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engines/fat/fat_condition.h"
#include "engines/fat/fat_dir_c.h"
#include "engines/fat/fat_dir_probe_c.h"
#include "engines/fat/fat_file_c.h"
#include "engines/fat/fat_free_dir_search_c.h"
#include "engines/fat/fat_result.h"
#include "engines/fat/fat_time.h"
#include "engines/result_table.h"
#include "engines/trace.h"

namespace {

constexpr double reads_for_whole_scan = 2000.0;
constexpr size_t max_name = 259;
constexpr size_t copy_block = 256 * 1024;  // bytes of a file read and written at a time

QString mount_failure(int result) {
  switch (result) {
    case fat_disk_error:
      return QStringLiteral("the volume could not be read");
    case fat_not_ready:
      return QStringLiteral("the drive is not ready");
    case fat_not_fat:
      return QStringLiteral("no FAT file system with 512-byte sectors was found");
    default:
      return QStringLiteral("the root directory could not be opened (code %1)").arg(result);
  }
}

}  // namespace

// A directory being walked: its cursor, its key (start cluster, 0 for the root) and whether it
// lies inside a deleted directory.
struct fat_recovery_c::frame_s {
  fat_dir_c dir;
  uint32_t key = 0;
  bool inherited = false;
};

fat_recovery_c::fat_recovery_c() = default;

void fat_recovery_c::clear_results() {
  entries.clear();
  unreached_.clear();
  names_.clear();
}

void fat_recovery_c::set_sector_source(fat_sector_source_i* source, const fat_location_s& location) {
  source_override_ = source;
  location_override_ = location;
}

int32_t fat_recovery_c::get_file_path(uint64_t id, QString& path) {
  return append_entry_path(entries, id, 0, volume().display_path, path);
}

bool fat_recovery_c::open_volume() {
  device_.close();
  if (source_override_) {
    fs_.attach(*source_override_, location_override_);
    return true;
  }
  QString name = volume().device_name;
  if (name.size() > 1 && (name.endsWith(u'\\') || name.endsWith(u'/'))) name.chop(1);
  std::string error;
  if (!device_.open(name.toStdString(), &error)) {
    set_failure(
        QStringLiteral("the volume %1 cannot be opened: %2").arg(name, QString::fromStdString(error)));
    return false;
  }
  // Sector 0 of the device is the volume's first sector, wherever on its disk it lies.
  fs_.attach(device_, {});
  return true;
}

void fat_recovery_c::run() {
  reset();
  walked_clusters_.clear();
  if (open_volume()) {
    trace_printf("Start Fat Scan.\n");
    // A scan for names only leaves out the search through free space (the deep scan reads it);
    // otherwise that search has the second half of the progress.
    walk_share_ = start_visitor_ ? 0.99 : 0.5;
    walk();
    if (fs_.from_backup) trace_printf("FAT: main boot sector damaged, the backup is used.\n");
    walk_share_ = 0;
    if (!failure().failed() && may_continue() && !start_visitor_) {
      if (lost_folders_needed())
        find_lost_folders();
      else
        trace_printf("Lost folders: not searched, the wanted items do not need it.\n");
    }
    if (!start_visitor_) rate_fat_entries(fs_, entries);
  }
  walked_clusters_.clear();
  fat_entry_s& root = entries[0];
  root = fat_entry_s();
  root.attributes = fat_directory;
  link_children(entries, false);
  mark_has_files(entries);
  order_rows();
}

// Depth first, like nested calls, but on a work list: deleted directory entries pointing into
// reused clusters can nest deeper than any thread stack.
void fat_recovery_c::walk() {
  std::vector<frame_s> stack(1);
  if (const int result = stack[0].dir.open(fs_, "/"); result != fat_ok) {
    trace_printf("f_opendir failed 1.\n");
    set_failure(mount_failure(result));
    return;
  }
  walked_clusters_.insert(stack[0].dir.cluster());
  walk_stack(stack);
}

void fat_recovery_c::walk_stack(std::vector<frame_s>& stack) {
  char16_t long_name[512];
  fat_entry_info_s info;
  info.long_name = long_name;
  info.long_name_size = std::size(long_name);
  while (!stack.empty() && may_continue()) {
    const uint64_t before = get_read_count();
    if (walk_share_ > 0) set_progress(walk_share_ * std::min(1.0, double(before) / reads_for_whole_scan));
    trace_printf("file count:%llu\n", static_cast<unsigned long long>(before + 1));
    count_read();

    frame_s& top = stack.back();
    const int result = top.dir.read(&info);
    walked_clusters_.insert(top.dir.cluster());
    const uint32_t parent = top.key;
    const bool inherited = top.inherited;
    // A failed step to the next entry still delivers the entry read before it; it is used, and
    // the directory ends there.
    if (result != fat_ok) trace_printf("f_readdir failed 1.\n");
    if (result != fat_ok || info.short_name[0] == 0) stack.pop_back();
    if (info.short_name[0] == 0) continue;

    fat_entry_s entry;
    if (!record(info, parent, inherited, entry) || !enter(entry) || !(entry.attributes & fat_directory))
      continue;
    // A deleted folder's cluster is free to be taken: read it as a folder only while it holds one.
    if ((entry.attributes & fat_deleted) &&
        fat_dir_probe_c(fs_).probe(entry.start_cluster).kind != fat_dir_probe_c::first_cluster) {
      entries[entry.start_cluster].condition = scan_condition_e::overwritten;
      continue;
    }
    frame_s child;
    if (open_directory(entry.start_cluster, entry.attributes & fat_deleted, child)) stack.push_back(child);
  }
}

bool fat_recovery_c::open_directory(uint32_t cluster, bool inherited, frame_s& frame) {
  if (frame.dir.open(fs_, "/") != fat_ok) {
    trace_printf("f_opendir failed 2.\n");
    return false;
  }
  // A deleted directory's later clusters are found on disk, its chain being gone from the FAT.
  frame.dir.set_start(cluster, inherited);
  frame.key = cluster;
  frame.inherited = inherited;
  if (frame.dir.read(nullptr) != fat_ok) return false;
  walked_clusters_.insert(cluster);
  return true;
}

// Enters a folder that no entry reaches and walks it as a deleted directory.
void fat_recovery_c::add_lost_folder(const fat_entry_s& folder) {
  if (!enter(folder)) return;
  std::vector<frame_s> stack(1);
  if (open_directory(folder.start_cluster, true, stack[0])) walk_stack(stack);
}

// Builds the table entry for a directory or deleted file; false for what is not recorded.
bool fat_recovery_c::record(const fat_entry_info_s& info, uint32_t parent, bool inherited,
                            fat_entry_s& entry) {
  if (info.start_cluster == 0 || info.start_cluster == lost_folders_key || info.short_name[0] == u'.')
    return false;
  // Everything inside a deleted directory counts as deleted, its unmarked files included.
  const uint8_t attributes = info.attributes | (inherited ? fat_deleted : 0);
  const bool kept = attributes & (fat_directory | fat_deleted);  // live files are not recorded
  if (!kept && !start_visitor_) return false;
  // A deleted entry that cannot be real (slots of a cluster that holds other data now).
  if ((attributes & fat_deleted) && !info.fits_volume) return false;
  entry.start_cluster = info.start_cluster;
  entry.parent = parent;
  entry.size = info.size;
  entry.modified = fat_time_to_seconds(info.write_date, info.write_time);
  entry.created = fat_time_to_seconds(info.create_date, info.create_time);
  entry.accessed = fat_time_to_seconds(info.access_date, 0);
  entry.attributes = attributes;
  entry.in_deleted_directory = inherited;
  const bool long_name = info.long_name[0] != 0;
  const char16_t* name = long_name ? info.long_name : info.short_name;
  size_t length = std::min(std::char_traits<char16_t>::length(name), max_name);
  std::copy_n(name, length, name_buffer_);
  name_buffer_[length] = 0;
  // A deleted short name's first character is lost (or, inside a deleted folder, marks the entry
  // as deleted all the same): it gives way to '#'. Short names hold no surrogate pairs.
  if ((attributes & fat_deleted) && !long_name) name_buffer_[0] = u'#';
  // Both names are copied into the arena when the entry is kept (enter).
  entry.name = name_buffer_;
  entry.short_name = long_name ? info.short_name : u"";
  if (!(attributes & (fat_directory | fat_volume_label))) report_start(entry);
  return kept;
}

void fat_recovery_c::report_start(const fat_entry_s& entry) const {
  const uint64_t sector = start_visitor_ ? fs_.cluster_sector(entry.start_cluster) : 0;
  if (sector == 0 || sector < fs_.first_sector) return;
  start_visitor_({(sector - fs_.first_sector) * 512, entry.parent, QString::fromUtf16(entry.name), entry.size,
                  entry.modified, entry.created, (entry.attributes & fat_deleted) != 0});
}

// Puts an entry in the table under its start cluster; true when the key was new. When two
// entries name the same cluster: what was found outside deleted directories stays, a live
// directory wins, and otherwise the later-created one is kept.
bool fat_recovery_c::enter(const fat_entry_s& entry) {
  const auto it = entries.find(entry.start_cluster);
  if (it == entries.end()) {
    keep_names(*entries.insert(entry.start_cluster, entry));
    count_found();
    return true;
  }
  const fat_entry_s& old = *it;
  const bool directory = entry.attributes & fat_directory, deleted = entry.attributes & fat_deleted;
  const bool old_live_directory = (old.attributes & fat_directory) && !(old.attributes & fat_deleted);
  bool replace;
  if (!old.in_deleted_directory && entry.in_deleted_directory)
    replace = false;
  else if (directory && !deleted)
    replace = true;
  else if (directory && old_live_directory)
    replace = false;
  else
    replace = old.created < entry.created;
  if (replace) {
    *it = entry;
    keep_names(*it);
  }
  return false;
}

// Moves the names of an entry just stored into the arena (they pointed at buffers of the walk).
void fat_recovery_c::keep_names(fat_entry_s& stored) {
  stored.name = names_.add(stored.name, std::min(std::char_traits<char16_t>::length(stored.name), max_name));
  stored.short_name = names_.add(stored.short_name);
}

int32_t fat_recovery_c::write_data(uint64_t id, int fd, write_outcome_s* outcome) {
  // The FAT layer serves one thread at a time; the scan owns it while it runs.
  if (isRunning()) return outcome->reason = QStringLiteral("the scan is still running"), -1;
  const auto it = entries.constFind(static_cast<uint32_t>(id));
  if (it == entries.constEnd() || it.key() == 0) return outcome->reason = QStringLiteral("no such item"), -1;
  if (it->attributes & fat_directory)
    return outcome->reason = QStringLiteral("a folder has no data of its own"), -1;
  if (!source_override_ && !device_.is_open())
    return outcome->reason = QStringLiteral("the volume is not open (scan it first)"), -1;
  // The disk went away or the volume's window no longer lies wholly on it (a medium changed, an
  // image cut short): what the scan found there cannot be read back as this file.
  if (!source_override_ && !device_.unchanged())
    return outcome->reason = QStringLiteral("the volume changed since the scan; scan the volume again"), -1;
  fat_file_c file;
  file.open(fs_, it->start_cluster, it->size);
  const bool deleted = it->attributes & fat_deleted;
  // Runs of clusters are copied by the kernel from the volume to the file where it can (a disk or
  // raw image to a file that takes it): a deleted file's clusters, and a live file's runs, lie one
  // after the other. What it cannot copy (a container image, a part sector, a bad spot) is read
  // and written here: 256 KiB a read, each block written while it is still in the processor's
  // cache, which copies twice as fast as blocks of 1 MiB and more. The buffer is no larger than
  // the file needs (small files are the many).
  const size_t buffer_size = std::min<size_t>(copy_block, (size_t{it->size} + 65535) / 65536 * 65536);
  std::unique_ptr<char[]> buffer;
  int result = fat_ok;
  uint32_t done = 0;
  bool copying = true;  // until a copy gives nothing: the source cannot, or the rest is read
  do {
    if (copying) {
      result = file.copy_to(fd, uint32_t(kernel_copy_bytes), &done, deleted);
      if (done > 0) {
        if (!count_copied(done, outcome)) return -1;
        continue;
      }
      if (result != fat_ok) break;
      copying = false;
    }
    if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(buffer_size);
    result = file.read(buffer.get(), uint32_t(buffer_size), &done, deleted);
    if (done == 0) break;
    if (!put_block(fd, buffer.get(), done, outcome)) return -1;
  } while (result == fat_ok);
  if (result == fat_broken && outcome->bytes < it->size) {
    // Its clusters run past the end of the volume: what lies before the end is written, marked.
    outcome->truncated = true;
    outcome->note =
        QStringLiteral("the volume ends after %1 of its %2 bytes").arg(outcome->bytes).arg(it->size);
    return 0;
  }
  if (result != fat_ok) return outcome->reason = QStringLiteral("read error on the source volume"), -1;
  return 0;
}
