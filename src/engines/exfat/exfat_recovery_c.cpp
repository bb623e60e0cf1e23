#include "engines/exfat/exfat_recovery_c.h"

#include <QFile>
#include <algorithm>

#include "engines/exfat/exfat_data_reader_c.h"
#include "engines/exfat/exfat_entry_set.h"
#include "engines/exfat/exfat_time.h"
#include "engines/result_table.h"
#include "engines/trace.h"
#include "platform/le_bytes.h"

namespace {

// The largest directory the format allows; a longer length or chain is not read further.
constexpr uint64_t max_directory_bytes = uint64_t{256} << 20;

}  // namespace

exfat_recovery_c::exfat_recovery_c() = default;

exfat_recovery_c::~exfat_recovery_c() { wait(); }

int32_t exfat_recovery_c::get_file_path(uint64_t id, QString& path) {
  return append_entry_path(entries, id, 0, volume().display_path, path);
}

void exfat_recovery_c::show_progress(double value) { set_progress(std::max(get_progress(), value)); }

bool exfat_recovery_c::open_volume() {
  volume_.unmount();
  exfat_source_i* source = source_override_;
  if (!source) {
    device_.close();
    std::string error;
    if (!device_.open(volume().device_name.toStdString(), &error)) {
      set_failure(QStringLiteral("the volume %1 cannot be opened: %2")
                      .arg(volume().device_name, QString::fromStdString(error)));
      return false;
    }
    source = &device_;
  }
  switch (volume_.mount(*source)) {
    case exfat_volume_c::mounted:
      if (volume_.used_backup_boot()) trace_printf("exFAT: main boot region damaged, the backup is used.\n");
      return true;
    case exfat_volume_c::read_failed:
      set_failure(QStringLiteral("the volume could not be read"));
      return false;
    default:
      set_failure(QStringLiteral("no sound exFAT boot region (main or backup) was found"));
      return false;
  }
}

void exfat_recovery_c::run() {
  reset();
  walked_clusters_.clear();
  walked_directories_ = 0;
  bitmap_.clear();
  if (open_volume()) {
    trace_printf("Start exFAT Scan.\n");
    const exfat_geometry_s& g = volume_.geometry();
    // Far more than the chains of a volume's directories and deleted files take, even where they
    // share clusters; entries that name one long chain over and over find it used up.
    chain_links_left_ = uint64_t{4} * g.cluster_count + (uint64_t{1} << 20);
    std::vector<pending_s> stack(1);
    stack[0].data = live_data(volume_, g.root_cluster, false, 0, max_directory_bytes / g.cluster_bytes());
    // Live directories first, so that a deleted directory whose clusters were given to a live
    // one does not claim its entries; then the deleted ones.
    std::vector<pending_s> deferred;
    walk(stack, &deferred);
    if (!entries.contains(0)) set_failure(QStringLiteral("the root directory could not be read"));
    std::reverse(deferred.begin(), deferred.end());
    walk(deferred, nullptr);
    // A scan for names only leaves out the search through free space (the deep scan reads it).
    if (!failure().failed() && may_continue() && !start_visitor_) find_lost_folders();
    if (!start_visitor_) rate_entries();
  }
  walked_clusters_.clear();
  exfat_entry_s& root = entries[0];
  root = exfat_entry_s();
  root.attributes = exfat_directory;
  link_children(entries, false);
  mark_has_files(entries);
}

bool exfat_recovery_c::read_directory(const exfat_data_s& data, uint64_t length,
                                      std::vector<uint8_t>& bytes) {
  const exfat_geometry_s& g = volume_.geometry();
  length = std::min({length, data.cluster_count() * g.cluster_bytes(), max_directory_bytes});
  for (const exfat_run_s& run : data.runs) walked_clusters_.insert(run);
  bytes.assign(size_t(length), 0);
  exfat_data_reader_c reader(volume_, data, length);
  for (size_t at = 0; at < bytes.size();) {
    const int64_t got = reader.next(bytes.data() + at, bytes.size() - at);
    if (got <= 0) {
      bytes.resize(at);
      return got == 0;
    }
    at += size_t(got);
  }
  return true;
}

// The first allocation bitmap entry of the root names the bitmap of the first FAT.
bool exfat_recovery_c::load_bitmap(const std::vector<uint8_t>& root) {
  for (size_t at = 0; at + exfat_slot <= root.size(); at += exfat_slot) {
    const uint8_t* slot = root.data() + at;
    if (slot[0] != exfat_bitmap_entry || (slot[1] & 1) != 0) continue;
    const uint64_t length = platform::le64(slot + 24);
    const exfat_data_s data = live_data(volume_, platform::le32(slot + 20), false, length,
                                        length / volume_.geometry().cluster_bytes() + 1);
    return bitmap_.load(volume_, data, length);
  }
  return false;
}

void exfat_recovery_c::walk(std::vector<pending_s>& stack, std::vector<pending_s>* deferred) {
  while (!stack.empty() && may_continue()) {
    const pending_s dir = std::move(stack.back());
    stack.pop_back();
    count_read();
    walk_one(dir, stack, deferred);
    ++walked_directories_;
    const double known = double(walked_directories_ + stack.size() + (deferred ? deferred->size() : 0));
    show_progress(walk_share * double(walked_directories_) / known);
  }
}

void exfat_recovery_c::walk_one(const pending_s& dir, std::vector<pending_s>& stack,
                                std::vector<pending_s>* deferred) {
  const exfat_geometry_s& g = volume_.geometry();
  // A directory whose first cluster was read already (by a live directory, or through a loop of
  // deleted entries) has nothing of its own left. Of the others, clusters another directory's walk
  // read are not read again (their entries are recorded under it): each cluster of the heap is
  // read as a directory once a scan, however many entries name chains or runs through it.
  if (dir.data.runs.empty() || walked_clusters_.contains(dir.data.runs[0].first)) return;
  exfat_data_s data;
  data.runs = walked_clusters_.missing(dir.data.runs, max_directory_bytes / g.cluster_bytes());
  std::vector<uint8_t> bytes;
  const uint64_t length = data.cluster_count() * g.cluster_bytes();
  if (!read_directory(data, length, bytes)) trace_printf("exFAT: a directory could not be read whole.\n");
  if (dir.key == 0) {
    if (bytes.empty()) return;
    entries.insert(0, exfat_entry_s());
    if (!load_bitmap(bytes)) trace_printf("exFAT: no allocation bitmap; conditions stay unknown.\n");
  }
  const size_t slot_count = bytes.size() / exfat_slot;
  // The sets come in order: the run holding each is found by stepping on from the last one's.
  const std::vector<exfat_run_s>& runs = data.runs;
  size_t run = 0;
  uint64_t run_start = 0;  // the index among the directory's clusters of the first of `run`
  for (size_t i = 0; i < slot_count;) {
    exfat_set_s set;
    if (!read_exfat_entry_set(bytes.data() + i * exfat_slot, slot_count - i, &set)) {
      ++i;
      continue;
    }
    const uint64_t logical = i * exfat_slot;
    const uint64_t index = logical / g.cluster_bytes();
    while (run + 1 < runs.size() && index >= run_start + runs[run].count) run_start += runs[run++].count;
    const uint32_t cluster = static_cast<uint32_t>(runs[run].first + (index - run_start));
    record(set, g.cluster_offset(cluster) + logical % g.cluster_bytes(), dir, stack, deferred);
    i += set.entries;
  }
}

void exfat_recovery_c::record(const exfat_set_s& set, uint64_t key, const pending_s& dir,
                              std::vector<pending_s>& stack, std::vector<pending_s>* deferred) {
  const bool deleted = set.deleted || dir.deleted;
  const exfat_geometry_s& geometry = volume_.geometry();
  if (start_visitor_ && !set.directory() && set.has_data() && geometry.valid_cluster(set.first_cluster))
    start_visitor_({geometry.cluster_offset(set.first_cluster), dir.key, set.name, set.length,
                    exfat_time_to_seconds(set.modified, set.modified_10ms, set.modified_utc),
                    exfat_time_to_seconds(set.created, set.created_10ms, set.created_utc), deleted});
  if (!set.directory() && !deleted) return;  // live files are not recorded
  if (entries.contains(key)) return;
  exfat_entry_s entry;
  entry.parent = dir.key;
  entry.name = set.name;
  entry.size = set.length;
  entry.valid_size = std::min(set.valid_length, set.length);
  entry.modified = exfat_time_to_seconds(set.modified, set.modified_10ms, set.modified_utc);
  entry.created = exfat_time_to_seconds(set.created, set.created_10ms, set.created_utc);
  entry.attributes = set.attributes;
  entry.deleted = deleted;
  if (set.has_data()) {
    const uint64_t max_clusters = max_directory_bytes / volume_.geometry().cluster_bytes();
    entry.data =
        deleted ? deleted_data(volume_, set.first_cluster, set.no_fat_chain(), set.length, &chain_links_left_)
                : live_data(volume_, set.first_cluster, set.no_fat_chain(), set.length, max_clusters,
                            &chain_links_left_);
  }
  if (set.directory()) {
    pending_s child{key, entry.data, deleted};
    if (deleted && deferred)
      deferred->push_back(std::move(child));
    else
      stack.push_back(std::move(child));
  }
  entries.insert(key, std::move(entry));
  count_found();
}

// Rated as condition_of_clusters rates the clusters in order, a run at a time: a file that names
// the whole heap costs a pass over the bitmap's words, not a question per cluster.
void exfat_recovery_c::rate_entries() {
  const uint64_t cluster_bytes = volume_.geometry().cluster_bytes();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    exfat_entry_s& e = it.value();
    if (e.directory() || !e.deleted) continue;
    const uint64_t needed = e.size / cluster_bytes + (e.size % cluster_bytes != 0);
    uint64_t rated = 0;  // clusters found free, in order
    int state = 1;       // of the first one that is not: clusters past the runs are not there to read
    for (const exfat_run_s& run : e.data.runs) {
      if (rated == needed) break;
      const uint64_t take = std::min<uint64_t>(run.count, needed - rated);
      const uint64_t free = bitmap_.first_not_free(run.first, take, &state);
      rated += free;
      if (free < take) break;
    }
    if (rated == needed)
      e.condition = scan_condition_e::good;
    else if (state < 0)
      e.condition = scan_condition_e::unknown;
    else
      e.condition = rated == 0 ? scan_condition_e::overwritten : scan_condition_e::partly;
  }
}

int32_t exfat_recovery_c::write_data(uint64_t id, int fd, write_outcome_s* outcome) {
  // The volume serves one thread at a time; the scan owns it while it runs.
  if (isRunning()) return outcome->reason = QStringLiteral("the scan is still running"), -1;
  const auto it = entries.constFind(id);
  if (it == entries.constEnd() || it.key() == 0) return outcome->reason = QStringLiteral("no such item"), -1;
  if (it->directory()) return outcome->reason = QStringLiteral("a folder has no data of its own"), -1;
  if (!volume_.is_mounted())
    return outcome->reason = QStringLiteral("the volume is not open (scan it first)"), -1;
  // The runs stop at the end of the cluster heap: a length or an extent past it names bytes the
  // volume does not hold. Only the part inside the heap is written, and the file marked.
  const uint64_t in_heap = std::min(it->size, it->data.cluster_count() * volume_.geometry().cluster_bytes());
  if (in_heap == 0 && it->size > 0)
    return outcome->reason =
               QStringLiteral("none of its %1 bytes can lie in the volume's cluster heap").arg(it->size),
           -1;
  exfat_data_reader_c reader(volume_, it->data, std::min(it->valid_size, in_heap));
  // The kernel copies from the volume to the file where it can (a disk or raw image); what it
  // cannot copy (a container image, a failing read) is read and written here.
  std::vector<uint8_t> buffer;
  bool copying = true;  // until a copy gives nothing: the source cannot, or the rest is read
  for (;;) {
    if (copying) {
      if (const int64_t copied = reader.copy_next(fd, kernel_copy_bytes); copied > 0) {
        if (!count_copied(size_t(copied), outcome)) return -1;
        continue;
      }
      copying = false;
    }
    if (buffer.empty()) buffer.resize(1 << 20);
    const int64_t got = reader.next(buffer.data(), buffer.size());
    if (got < 0) return outcome->reason = QStringLiteral("read error on the source volume"), -1;
    if (got == 0) break;
    if (!put_block(fd, buffer.data(), size_t(got), outcome)) return -1;
  }
  // The runs hold what is read: only the source can end before it.
  if (reader.ended_early()) {
    outcome->truncated = true;
    outcome->note =
        QStringLiteral("the volume ends after %1 of its %2 bytes").arg(outcome->bytes).arg(it->size);
    return 0;
  }
  // Past the valid length the file holds nothing its owner wrote: it reads as zeros.
  buffer.assign(1 << 20, 0);
  while (outcome->bytes < in_heap) {
    const size_t n = size_t(std::min<uint64_t>(buffer.size(), in_heap - outcome->bytes));
    if (!put_block(fd, buffer.data(), n, outcome)) return -1;
  }
  if (in_heap < it->size)
    outcome->damage = QStringLiteral(
                          "its length of %1 bytes runs past the end of the volume's cluster heap: "
                          "only the first %2 bytes are written")
                          .arg(it->size)
                          .arg(in_heap);
  return 0;
}

void exfat_recovery_c::list_rows(QList<scan_row_s>& rows) const {
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    if (it.key() == 0) continue;
    const exfat_entry_s& e = it.value();
    scan_row_s row = tree_row(entries, it.key(), 0, e.directory());
    row.size = e.directory() ? 0 : e.size;
    row.modified = e.modified;
    row.created = e.created;
    row.flags = e.attributes;
    row.deleted = e.deleted;
    row.condition = e.condition;
    if (!e.directory() && e.deleted) row.layout = layout_name(e.data.layout);
    rows << row;
  }
}
