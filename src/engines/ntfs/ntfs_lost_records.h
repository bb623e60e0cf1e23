#pragma once
#include <QHash>
#include <QString>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engines/name_arena_c.h"
#include "engines/ntfs/ntfs_entry_s.h"
#include "engines/ntfs/ntfs_file_record.h"

// What a file rebuilt from a leftover record needs to be written out.
struct ntfs_lost_data_s {
  uint64_t size = 0, valid_size = 0;
  bool resident = false, packed = false;
  std::vector<uint8_t> resident_data;
  std::vector<ntfs_run_s> runs;  // by virtual cluster, from the base record and its extensions
};

// The records the record pass found outside the master file table in use (after a quick format,
// those of the file system before it), kept by record number until the tree is built: a record
// found twice is kept in its latest use (the higher sequence number); the runs of extension
// records join their base record's. Item ids are id_base + record number, so they never meet the
// numbers of the file system in use.
class ntfs_lost_records_c {
 public:
  static constexpr uint64_t id_base = uint64_t{1} << 48;
  static constexpr uint64_t lost_folder_base = uint64_t{2}
                                               << 48;  // + the number of a folder whose record is gone
  static constexpr uint64_t lost_folders_id = uint64_t{3} << 48;  // the folder that holds those
  // Records 0-15 are the metadata files and their reserve; 11 ($Extend) holds more metadata.
  static constexpr uint64_t first_user_record = 16, extend_record = 11;

  void clear();
  void add(const ntfs_file_record_s& record);
  size_t size() const { return records_.size(); }
  // Adds an entry for each named file and folder, all marked deleted, below `root` by their
  // parent references: a folder whose record is gone, or holds another file now (its sequence
  // number moved on), becomes a lost folder named by its number below one `lost_folders_name`
  // folder; their names go into `names`. Frees what only building needed.
  void build(QHash<uint64_t, ntfs_entry_s>& entries, name_arena_c& names, uint64_t root,
             const QString& lost_folders_name);
  const ntfs_lost_data_s* data(uint64_t id) const;

 private:
  struct kept_s {
    uint64_t parent = 0;
    uint16_t sequence = 0, parent_sequence = 0;
    bool directory = false, named = false;
    int64_t created = 0, modified = 0;
    std::u16string name;
    ntfs_lost_data_s data;
  };
  uint64_t parent_id(const kept_s& kept, uint64_t root, QHash<uint64_t, ntfs_entry_s>& entries,
                     name_arena_c& names, const QString& lost_folders_name) const;

  std::unordered_map<uint64_t, kept_s> records_;
  std::unordered_map<uint64_t, std::vector<ntfs_run_s>> extension_runs_;  // by base record number
};

// Fills an entry; its name (up to 259 units) goes into `names`.
void fill_ntfs_entry(ntfs_entry_s& entry, name_arena_c& names, uint64_t id, uint64_t parent, uint64_t size,
                     uint32_t flags, int64_t created, int64_t modified, const std::u16string& name);
