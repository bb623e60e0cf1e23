#pragma once
#include <QByteArray>
#include <vector>

#include "devices/volume_item.h"
#include "engines/raw/raw_record_s.h"
#include "engines/recovery_base_c.h"
#include "sigscan/sigscan.h"

// The deep-scan engine: the signature library carves files out of the raw volume and reports each
// through a callback; the engine keeps one record per file, groups them by type, writes single
// files back out and saves or reloads its results as a scan file. Its run state (progress, pause,
// state) lives in the context it hands the library, which reads and writes it during a scan.
class raw_recovery_c : public recovery_base_c {
  Q_OBJECT

 public:
  explicit raw_recovery_c(QObject* parent = nullptr);

  // Loads the library's file types from Tovadrin.conf (working directory, beside the program,
  // then the data folder); falls back to the built-in ones with a note on stderr.
  static void load_config();

  void set_volume(const volume_item_s& volume) override;
  double get_progress() override;
  void set_progress(double progress) override;
  void set_state(int32_t state) override;
  int32_t get_state() override;
  int32_t get_pause() override;
  void set_pause(int32_t pause) override;
  uint64_t get_read_count() override { return 0; }
  void reset() override;
  // Carved files have no names or folders of their own: each is listed under its number in a
  // folder named for its type.
  void list_rows(QList<scan_row_s>& rows) const override;

  // Scan file: 0 written, -1 not (no records, path too long for the header, write failure).
  int32_t save_result(const QByteArray& path) override;
  // Replaces the records by a scan file's and returns its device path; empty (and nothing
  // changed) when the file is not a valid scan file.
  QString load_result(const QByteArray& path);

  const std::vector<raw_record_s>& records() const { return records_; }
  const raw_type_index& type_index() const { return type_index_; }
  const QString& device_path() const { return device_path_; }
  const volume_item_s& volume() const { return volume_; }
  // "%08llu.%s": the name a record is listed and written out under.
  static QString listing_name(const raw_record_s& record);

 protected:
  int32_t write_data(uint64_t id, int fd, write_outcome_s* outcome) override;
  void run() override;
  // The callback handed to the library (tests drive it directly).
  static raw_found_callback_t found_callback() { return &raw_recovery_c::found; }

 private:
  static void found(void* user, const char* extension, uint32_t offset_low, uint32_t offset_high,
                    uint32_t size_low, uint32_t size_high);
  void add_record(const raw_record_s& record);

  raw_scan_context_s context_{};
  volume_item_s volume_;
  QString device_path_;
  std::vector<raw_record_s> records_;
  raw_type_index type_index_;
};
