// The NTFS engine's record pass: files rebuilt from FILE records outside the master file table in
// use (after a quick format, the whole table of the file system before it), and their data.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "engines/ntfs/ntfs_record_pass.h"
#include "engines/ntfs/ntfs_recovery_c.h"
#include "engines/trace.h"
#include "engines/write_outcome.h"
#include "platform/device.h"

namespace {

// Copies of the $MFT's own record (record 0) and the clusters it and $MFTMirr start at: with two
// copies (the table and its mirror) they tell the cluster size when no boot sector does.
struct geometry_clues_s {
  std::vector<uint64_t> table_copies;
  uint64_t mft_lcn = UINT64_MAX, mirror_lcn = UINT64_MAX;

  void note(uint64_t offset, const ntfs_file_record_s& r) {
    if (r.base != 0 || r.resident || r.runs.empty() || r.runs[0].sparse) return;
    if (r.number == 0 && table_copies.size() < 2) {
      table_copies.push_back(offset);
      mft_lcn = r.runs[0].lcn;
    } else if (r.number == 1) {
      mirror_lcn = r.runs[0].lcn;
    }
  }
};

}  // namespace

bool ntfs_recovery_c::find_lost_records(bool table_listed) {
  lost_.clear();
  std::string error;
  const auto device =
      platform::device::open(volume().device_name.toStdString(), platform::open_mode::read_only, &error);
  if (!device) {
    set_failure(QStringLiteral("the volume %1 cannot be opened: %2")
                    .arg(volume().device_name, QString::fromStdString(error)));
    return false;
  }
  layout_ = read_ntfs_volume_layout(*device);
  if (!table_listed) layout_.mft_ranges.clear();  // nothing of the table was listed: every record counts
  trace_printf("NTFS: searching the volume for file records outside the table in use.\n");
  geometry_clues_s clues;
  const bool read = ntfs_record_pass_c::run(
      *device,
      [&](uint64_t offset, const ntfs_file_record_s& record) {
        count_read();
        clues.note(offset, record);
        if (!layout_.inside_mft(offset)) lost_.add(record);
      },
      [&](double done) {
        set_progress(done);
        return may_continue();
      });
  if (layout_.cluster_bytes == 0 && clues.table_copies.size() == 2)
    infer_ntfs_geometry(clues.table_copies[0], clues.table_copies[1], clues.mft_lcn, clues.mirror_lcn,
                        &layout_);
  if (!read)
    set_failure(QStringLiteral("the volume could not be read to its end; what was found before is listed"));
  if (lost_.size() == 0) return read;
  if (!entries.contains(root_record)) {
    fill_ntfs_entry(entries[root_record], names_, root_record, root_record, 0, ntfs_entry_s::flag_directory,
                    0, 0, {});
  }
  const qsizetype before = entries.size();
  lost_.build(entries, names_, root_record, lost_folders_name_);
  for (qsizetype i = before; i < entries.size(); ++i) count_found();
  rate_lost_records();
  return read;
}

// A lost file's data is good while none of its clusters is in use in the file system now, partly
// when a later one is, overwritten when its first one is. A cluster past the end of the device is
// gone whatever the bitmap says, so a volume cut short rates its files without one; otherwise they
// stay unrated without a bitmap. Runs are taken whole where they lie past the end, so a crafted
// length costs no walk.
void ntfs_recovery_c::rate_lost_records() {
  const uint64_t cluster = layout_.cluster_bytes;
  if (cluster == 0) return;
  const uint64_t held = layout_.clusters_held();
  const bool mapped = !layout_.bitmap.empty();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    const ntfs_lost_data_s* data = lost_.data(it.key());
    if (!data) continue;
    if (data->resident || data->size == 0) {
      it->condition = scan_condition_e::good;
      continue;
    }
    const uint64_t clusters = (data->size - 1) / cluster + 1;
    bool first = true, hit_first = false, hit_later = false, unknown = false;
    for (const ntfs_run_s& run : data->runs) {
      if (run.sparse || run.vcn >= clusters || hit_later) continue;
      const uint64_t length = std::min(run.length, clusters - run.vcn);
      // Clusters [lcn, lcn + inside) lie on the device; the rest of the run is gone.
      const uint64_t inside = run.lcn >= held ? 0 : std::min(length, held - run.lcn);
      if (!mapped && inside > 0) unknown = true, first = false;
      for (uint64_t c = 0; mapped && c < inside && !hit_later; ++c) {
        (first ? hit_first : hit_later) |= layout_.in_use(run.lcn + c);
        first = false;
      }
      if (inside < length) (first ? hit_first : hit_later) = true;
      first = false;
    }
    it->condition = hit_first   ? scan_condition_e::overwritten
                    : hit_later ? scan_condition_e::partly
                    : unknown   ? scan_condition_e::unknown
                                : scan_condition_e::good;
  }
}

int32_t ntfs_recovery_c::write_lost(const ntfs_lost_data_s& data, int fd, write_outcome_s* outcome) {
  auto put = [&](const void* bytes, size_t length) { return put_block(fd, bytes, length, outcome); };
  if (data.packed) return outcome->reason = QStringLiteral("its data is compressed or encrypted"), -1;
  if (data.resident) return put(data.resident_data.data(), data.resident_data.size()) ? 0 : -1;
  const uint64_t cluster = layout_.cluster_bytes;
  if (cluster == 0) return outcome->reason = QStringLiteral("the volume's cluster size is unknown"), -1;
  std::string error;
  const auto device =
      platform::device::open(volume().device_name.toStdString(), platform::open_mode::read_only, &error);
  if (!device) return outcome->reason = QString::fromStdString(error), -1;
  std::vector<char> buffer(size_t{1} << 20);
  uint64_t at = 0;  // bytes of the file written
  for (const ntfs_run_s& run : data.runs) {
    if (at >= data.size) break;
    if (run.vcn * cluster != at) break;  // a piece of the runs is gone
    const uint64_t end = std::min(data.size, at + run.length * cluster);
    while (at < end) {
      const size_t length = size_t(std::min<uint64_t>(buffer.size(), end - at));
      const uint64_t from = layout_.start + run.lcn * cluster + (at - run.vcn * cluster);
      // Sparse runs and bytes past what was ever written read as zeros.
      const size_t stored =
          run.sparse || at >= data.valid_size ? 0 : size_t(std::min<uint64_t>(length, data.valid_size - at));
      std::fill(buffer.begin(), buffer.begin() + std::ptrdiff_t(length), 0);
      if (stored > 0) {
        const int64_t got = device->read(from, buffer.data(), stored);
        if (got < 0) return outcome->reason = QStringLiteral("read error on the source volume"), -1;
        if (uint64_t(got) < stored) {  // the volume ends inside the file
          outcome->truncated = true;
          outcome->note = QStringLiteral("the volume ends before the file does");
          return put(buffer.data(), size_t(got)) ? 0 : -1;
        }
      }
      if (!put(buffer.data(), length)) return -1;
      at += length;
    }
  }
  if (at < data.size) return outcome->reason = QStringLiteral("part of its run list is gone"), -1;
  return 0;
}
