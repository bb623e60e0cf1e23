#pragma once
#include <QHash>
#include <QString>
#include <cstdint>

#include "engines/name_arena_c.h"
#include "engines/ntfs/ntfs_entry_s.h"
#include "engines/ntfs/ntfs_lost_records.h"
#include "engines/ntfs/ntfs_volume_layout.h"
#include "engines/recovery_engine_c.h"
#include "ntfsscan/ntfs_scan.h"

// The NTFS engine: pulls every record of the volume's master file table from the NTFS library and
// keeps deleted records and directories (live files are left out). The library's context stays
// open after a scan so files can be written out; the next scan releases it. When the library
// cannot open the volume, or when asked, a record pass over the whole volume rebuilds files from
// the records it finds outside the table in use (ntfs_lost_search.cpp); those are listed as
// deleted, below the root by their parent references, and written from their own runs.
class ntfs_recovery_c : public recovery_engine_c {
  Q_OBJECT

 public:
  using recovery_engine_c::recovery_engine_c;
  ~ntfs_recovery_c() override;

  // Rows come in tree order: entries no walk from the root reaches (their path unknown) first,
  // by id; then each folder before what it holds, siblings by name, then id.
  void list_rows(QList<scan_row_s>& rows) const override;
  bool for_each_row(const row_visitor& visit) const override;
  int32_t get_file_path(uint64_t id, QString& path) override;
  bool set_start_visitor(start_visitor visit) override { return start_visitor_ = std::move(visit), true; }
  void set_lost_folders_name(const QString& name) override { lost_folders_name_ = name; }
  void set_lost_record_search(bool on) override { lost_record_search_ = on; }

  // The library's name of the volume: its disk number as letters, then its partition number
  // ("/dev/hdb2"; the 27th disk is "aa").
  static QByteArray device_name(const volume_item_s& volume);

  // Records 0 to 11 are the volume's own metadata files, the root directory (5) among them.
  static constexpr uint64_t root_record = 5;
  static constexpr uint64_t last_reserved_record = 11;

  // By record number; 5 is the root. Their names belong to the engine and last until the next scan.
  QHash<uint64_t, ntfs_entry_s> entries;

 protected:
  int32_t write_data(uint64_t id, int fd, write_outcome_s* outcome) override;
  void run() override;
  void clear_results() override {
    entries.clear();
    names_.clear();
    unreached_.clear();
    lost_.clear();
  }

 private:
  void build_tree();
  // A volume shorter than its boot sector says ends the scan as failed, with its rows listed.
  void report_cut_short();

  // The record pass: false when the volume could not be read, with the failure set.
  bool find_lost_records(bool table_listed);
  void rate_lost_records();
  int32_t write_lost(const ntfs_lost_data_s& data, int fd, write_outcome_s* outcome);

  ntfs_scan_context_s context_{};
  start_visitor start_visitor_;
  bool lost_record_search_ = false;
  QString lost_folders_name_ = QStringLiteral("Lost folders");
  ntfs_lost_records_c lost_;
  ntfs_volume_layout_s layout_;
  name_arena_c names_;               // the names of `entries`
  std::vector<uint64_t> unreached_;  // keys no walk from the root reaches, in order
};
