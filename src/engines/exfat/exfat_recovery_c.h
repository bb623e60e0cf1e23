#pragma once
#include <QHash>
#include <vector>

#include "engines/exfat/exfat_bitmap_c.h"
#include "engines/exfat/exfat_cluster_set_c.h"
#include "engines/exfat/exfat_device_source_c.h"
#include "engines/exfat/exfat_entry_s.h"
#include "engines/exfat/exfat_volume_c.h"
#include "engines/recovery_engine_c.h"

struct exfat_set_s;

// The exFAT deleted-file scan: walks every live and deleted directory of the volume, records each
// directory and each deleted file (with the clusters its data would be read from), then looks
// through free clusters for directories no entry reaches. The volume stays open after a scan so
// files can be written out; the next scan opens it afresh.
class exfat_recovery_c : public recovery_engine_c {
  Q_OBJECT

 public:
  exfat_recovery_c();
  ~exfat_recovery_c() override;

  void list_rows(QList<scan_row_s>& rows) const override;
  int32_t get_file_path(uint64_t id, QString& path) override;
  void set_lost_folders_name(const QString& name) override { lost_folders_name_ = name; }
  bool set_start_visitor(start_visitor visit) override { return start_visitor_ = std::move(visit), true; }

  // Reads the volume from `source` instead of opening it by name (tests and fuzzing); null goes
  // back to opening it by name.
  void set_source(exfat_source_i* source) { source_override_ = source; }
  // Whether the last scan mounted the volume from its backup boot region.
  bool used_backup_boot() const { return volume_.used_backup_boot(); }

  // Key -> entry; 0 is the root. Read after finished().
  QHash<uint64_t, exfat_entry_s> entries;
  // Entry offsets lie far below 2^62: the folder that gathers lost folders, and each lost folder
  // by its cluster, are keyed above it.
  static constexpr uint64_t lost_folders_key = uint64_t{1} << 62;
  static uint64_t lost_folder_key(uint32_t cluster) { return lost_folders_key + 1 + cluster; }

 protected:
  int32_t write_data(uint64_t id, int fd, write_outcome_s* outcome) override;
  void run() override;
  void clear_results() override { entries.clear(); }

 private:
  // A directory waiting to be walked.
  struct pending_s {
    uint64_t key = 0;
    exfat_data_s data;
    bool deleted = false;  // inside a deleted directory: everything in it counts as deleted
  };
  bool open_volume();
  bool read_directory(const exfat_data_s& data, uint64_t length, std::vector<uint8_t>& bytes);
  bool load_bitmap(const std::vector<uint8_t>& root);
  void walk(std::vector<pending_s>& stack, std::vector<pending_s>* deferred);
  void walk_one(const pending_s& dir, std::vector<pending_s>& stack, std::vector<pending_s>* deferred);
  void record(const exfat_set_s& set, uint64_t key, const pending_s& dir, std::vector<pending_s>& stack,
              std::vector<pending_s>* deferred);
  void find_lost_folders();
  bool holds_entry_sets(const uint8_t* cluster, std::vector<uint32_t>* subfolders) const;
  void rate_entries();
  void show_progress(double value);

  static constexpr double walk_share = 0.5;  // of the progress bar, the rest being the lost-folder pass

  exfat_device_source_c device_;
  start_visitor start_visitor_;
  exfat_source_i* source_override_ = nullptr;
  exfat_volume_c volume_;
  exfat_bitmap_c bitmap_;
  QString lost_folders_name_ = QStringLiteral("Lost folders");
  exfat_cluster_set_c walked_clusters_;  // every cluster a directory walk read
  uint64_t chain_links_left_ = 0;        // FAT links the entries' chains may still follow
  uint64_t walked_directories_ = 0;
};
