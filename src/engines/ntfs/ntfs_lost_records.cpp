/*
 * Collects FILE records found outside the live table and turns them into deleted tree entries.
 * add() keeps base records by number and gathers the runs of extension records by base number.
 * build(), called after every add, merges those runs into their base records, then makes an entry
 * for each named record, with its parent resolved to a kept folder or to a made-up lost folder.
 * data() later serves a kept file's data, by entry id minus id_base.
 */
#include "engines/ntfs/ntfs_lost_records.h"

#include <algorithm>
#include <cstring>

void fill_ntfs_entry(ntfs_entry_s& entry, name_arena_c& names, uint64_t id, uint64_t parent, uint64_t size,
                     uint32_t flags, int64_t created, int64_t modified, const std::u16string& name) {
  entry.record_number = id;
  entry.parent_number = parent;
  entry.data_size = size;
  entry.created = created;
  entry.modified = modified;
  entry.record_flags = flags;
  constexpr size_t units = 259;  // as many as the library's records hold
  entry.name_text = names.add(name.data(), std::min(name.size(), units));
}

void ntfs_lost_records_c::clear() {
  records_.clear();
  extension_runs_.clear();
}

void ntfs_lost_records_c::add(const ntfs_file_record_s& r) {
  // From an extension record only its non-resident data runs are kept.
  if (r.base != 0) {
    if (r.has_data && !r.resident) {
      auto& runs = extension_runs_[r.base];
      runs.insert(runs.end(), r.runs.begin(), r.runs.end());
    }
    return;
  }
  // Metadata records and files named under $Extend are left out.
  if (r.number < first_user_record || (r.has_name && r.parent == extend_record)) return;
  auto it = records_.find(r.number);
  // A copy with an equal or lower sequence number is ignored, so the first one seen wins a tie.
  if (it != records_.end() && it->second.sequence >= r.sequence) return;
  kept_s& k = records_[r.number];
  // Reset first so no field of an older use survives.
  k = {};
  k.parent = r.parent;
  k.sequence = r.sequence;
  k.parent_sequence = r.parent_sequence;
  k.directory = r.directory;
  k.named = r.has_name;
  k.created = r.created;
  k.modified = r.modified;
  k.name = r.name;
  k.data.size = r.size;
  k.data.valid_size = r.valid_size;
  k.data.resident = r.resident;
  k.data.packed = r.packed;
  k.data.resident_data = r.resident_data;
  k.data.runs = r.runs;
}

uint64_t ntfs_lost_records_c::parent_id(const kept_s& k, uint64_t root,
                                        QHash<uint64_t, ntfs_entry_s>& entries, name_arena_c& names,
                                        const QString& lost_folders_name) const {
  if (k.parent == root) return root;
  const auto parent = records_.find(k.parent);
  // Freeing a record moves its sequence number on by one.
  if (parent != records_.end() && parent->second.directory && parent->second.named &&
      uint16_t(parent->second.sequence - k.parent_sequence) <= 1)
    return id_base + k.parent;
  // The folder's record is gone: a lost folder, named by its number, holds what it held.
  const uint64_t id = lost_folder_base + k.parent;
  // The lost-folders folder and each lost folder are made once, on first need, as deleted
  // directories.
  if (!entries.contains(lost_folders_id))
    fill_ntfs_entry(entries[lost_folders_id], names, lost_folders_id, root, 0,
                    ntfs_entry_s::flag_directory | ntfs_entry_s::flag_deleted, 0, 0,
                    lost_folders_name.toStdU16String());
  if (!entries.contains(id))
    fill_ntfs_entry(entries[id], names, id, lost_folders_id, 0,
                    ntfs_entry_s::flag_directory | ntfs_entry_s::flag_deleted, 0, 0,
                    QString::number(k.parent).toStdU16String());
  return id;
}

void ntfs_lost_records_c::build(QHash<uint64_t, ntfs_entry_s>& entries, name_arena_c& names, uint64_t root,
                                const QString& lost_folders_name) {
  // After sorting by VCN only one run per starting VCN stays, so a run seen both in the base and
  // in an extension is not counted twice.
  for (auto& [number, k] : records_) {
    // Runs kept in extension records complete the base record's, in the order of the file.
    if (const auto more = extension_runs_.find(number); more != extension_runs_.end()) {
      auto& runs = k.data.runs;
      runs.insert(runs.end(), more->second.begin(), more->second.end());
      std::sort(runs.begin(), runs.end(),
                [](const ntfs_run_s& a, const ntfs_run_s& b) { return a.vcn < b.vcn; });
      runs.erase(std::unique(runs.begin(), runs.end(),
                             [](const ntfs_run_s& a, const ntfs_run_s& b) { return a.vcn == b.vcn; }),
                 runs.end());
    }
  }
  extension_runs_.clear();
  for (auto& [number, k] : records_) {
    // An unnamed record gets no entry, though its data stays kept.
    if (!k.named) continue;
    const uint64_t id = id_base + number;
    const uint32_t flags =
        (k.directory ? ntfs_entry_s::flag_directory : ntfs_entry_s::flag_file) | ntfs_entry_s::flag_deleted;
    const uint64_t parent = parent_id(k, root, entries, names, lost_folders_name);
    fill_ntfs_entry(entries[id], names, id, parent, k.directory ? 0 : k.data.size, flags, k.created,
                    k.modified, k.name);
    k.name = std::u16string();  // the entry holds it now
  }
}

const ntfs_lost_data_s* ntfs_lost_records_c::data(uint64_t id) const {
  // Ids below id_base belong to the live file system.
  if (id < id_base) return nullptr;
  const auto it = records_.find(id - id_base);
  return it == records_.end() || it->second.directory ? nullptr : &it->second.data;
}
