#pragma once
#include <QHash>
#include <string>
#include <unordered_set>
#include <vector>

#include "engines/fat/fat_device_source_c.h"
#include "engines/fat/fat_entry_s.h"
#include "engines/fat/fat_fs_c.h"
#include "engines/name_arena_c.h"
#include "engines/recovery_engine_c.h"

struct fat_entry_info_s;

// The FAT deleted-file scan: walks every live and deleted directory of a FAT12/16/32 volume and
// records each directory and each deleted file by start cluster. Deleted files are written out
// from consecutive clusters.
class fat_recovery_c : public recovery_engine_c {
  Q_OBJECT

 public:
  fat_recovery_c();

  // Rows come in tree order: entries no walk from the root reaches (their path unknown) first,
  // by id; then each folder before what it holds, siblings by name, then id.
  void list_rows(QList<scan_row_s>& rows) const override;
  bool for_each_row(const row_visitor& visit) const override;
  int32_t get_file_path(uint64_t id, QString& path) override;

  // Reads sectors from `source` at `location` instead of opening the volume's device (images in
  // memory for tests and fuzzing); null goes back to the device.
  void set_sector_source(fat_sector_source_i* source, const fat_location_s& location = {});

  // Start cluster -> entry; key 0 is the root. Read after finished(). Their names belong to the
  // engine and last until the next scan.
  QHash<uint32_t, fat_entry_s> entries;

  // Key of the "lost folders" entry, a directory below the root that holds the folders no entry
  // reaches (only when there are any). Cluster numbers stay below the cluster limit, which is
  // below 2^32, so no cluster has this number; directory entries that claim it are not recorded.
  static constexpr uint32_t lost_folders_key = 0xFFFFFFFF;
  // The name of that entry ("Lost folders"; the window sets its language's text before a scan).
  void set_lost_folders_name(const QString& name) override { lost_folders_name_ = name; }
  bool set_start_visitor(start_visitor visit) override { return start_visitor_ = std::move(visit), true; }
  void set_wanted_items(const QSet<uint64_t>& ids) override { wanted_ = ids; }

 protected:
  int32_t write_data(uint64_t id, int fd, write_outcome_s* outcome) override;
  void run() override;
  void clear_results() override;

 private:
  struct frame_s;
  bool open_volume();
  void walk();
  void walk_stack(std::vector<frame_s>& stack);
  bool lost_folders_needed() const;
  void find_lost_folders();
  void add_lost_folder(const fat_entry_s& folder);
  bool lies_below_lost_folders(uint32_t key) const;
  bool open_directory(uint32_t cluster, bool inherited, frame_s& frame);
  bool record(const fat_entry_info_s& info, uint32_t parent, bool inherited, fat_entry_s& entry);
  bool enter(const fat_entry_s& entry);
  void keep_names(fat_entry_s& stored);
  void order_rows();

  void report_start(const fat_entry_s& entry) const;

  // The volume the scan read, open until the next scan: a write reads what was scanned, from the
  // same disk or image, never whatever carries the volume's name by then.
  fat_device_source_c device_;
  start_visitor start_visitor_;
  fat_sector_source_i* source_override_ = nullptr;
  fat_location_s location_override_;
  fat_fs_c fs_;
  QString lost_folders_name_ = QStringLiteral("Lost folders");
  std::unordered_set<uint32_t> walked_clusters_;  // every cluster a directory walk read
  name_arena_c names_;                            // the names of `entries`
  char16_t name_buffer_[260] = {};                // the name of the entry being recorded
  std::vector<uint32_t> unreached_;               // keys no walk from the root reaches, in order
  QSet<uint64_t> wanted_;                         // the items scans are run for; empty: all
  double walk_share_ = 0.99;  // of the progress the walk fills; 0 while lost folders are walked
};
