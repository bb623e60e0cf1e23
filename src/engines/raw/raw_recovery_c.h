#pragma once
#include <QByteArray>
#include <QHash>
#include <QSet>
#include <atomic>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "devices/volume_item.h"
#include "engines/raw/carved_name.h"
#include "engines/raw/raw_record_s.h"
#include "engines/raw/scan_file.h"
#include "engines/recovery_base_c.h"
#include "sigscan/sigscan.h"

// The deep-scan engine: the signature library carves files out of the raw volume and reports each
// through a callback; the engine keeps one record per file, groups them by type, writes single
// files back out and saves or reloads its results as a scan file, also while it scans, so that a
// broken-off scan can go on from where it was. Its run state (progress, pause, state) lives in the
// context it hands the library, which reads and writes it during a scan.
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
  // Bytes of the volume looked at, and files found, so far; any thread may ask.
  uint64_t get_read_count() override { return read_bytes_.load(std::memory_order_relaxed); }
  uint64_t get_found_count() override { return found_count_.load(std::memory_order_relaxed); }
  // Drops the records, a loaded scan file's state and a pending continuation.
  void reset() override;
  // Each carved file is listed in a folder named for its type: under the name and folders of a
  // leftover file-system record whose data started where it starts, else under a name from its
  // metadata, else under its number.
  void list_rows(QList<scan_row_s>& rows) const override;
  bool for_each_row(const row_visitor& visit) const override;
  bool set_found_visitor(row_visitor visit) override { return found_visitor_ = std::move(visit), true; }

  // Scan file: 0 written, -1 not (no records, path too long for the header, write failure).
  // Written atomically; it says how far the scan got.
  int32_t save_result(const QByteArray& path) override;
  // Replaces the records by a scan file's and returns its device path; empty (and nothing
  // changed) when the file is not a valid scan file, or `check` refused its header, with the
  // reason in load_error().
  QString load_result(const QByteArray& path, const scan_file::header_check& check = {});
  const QString& load_error() const { return load_error_; }
  // What the last scan or loaded file says: has_info false for a file from before it existed;
  // finished false for a scan broken off at `position`.
  const scan_file::scan_file_info_s& scan_info() const { return info_; }
  // Whether the volume now set is the one the loaded records were made on (same size and first
  // sectors, records inside it, and a volume or disk image at all): true, or false with *reason.
  bool check_volume(QString* reason) const;

  // While a scan runs, its scan file is rewritten at `path` every `interval_seconds` (once a file
  // has been found) and when the scan ends or is stopped. An empty path turns this off. The last
  // failure to write it, if any, is in autosave_error() after the scan.
  void set_autosave(const QByteArray& path, int interval_seconds = 60);
  const QString& autosave_error() const { return autosave_error_; }
  // The next run goes on from the loaded scan file's position, keeping its records, instead of
  // starting afresh; records at or past that position are dropped then, as the scan finds them
  // again. Call after load_result and set_volume; reset() takes it back.
  void set_continue(bool go_on);

  const std::vector<raw_record_s>& records() const { return records_; }
  // Record index -> the name it is listed under, for records not listed by number.
  const QHash<uint32_t, carved_name_s>& names() const { return names_; }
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
  static void reached(void* user, uint32_t position_low, uint32_t position_high);
  bool copy_piece(sc_handle device, uint64_t offset, uint64_t length, int fd, write_outcome_s* outcome);
  void add_record(const raw_record_s& record);
  scan_row_s row_of(const raw_record_s& record) const;
  // Before carving: the names a file-system scan of the volume sees, by where their data starts.
  void collect_record_names();
  // Names a record just found, from the records collected or from its metadata.
  void name_record(const raw_record_s& record);
  // `name` in `folders` of the record's type folder, made unique among the names given so far.
  QString claim_name(const raw_record_s& record, const carved_name_s& named);
  void index_names();
  void autosave(bool force);
  void index_records();
  void drop_records_from(uint64_t position);

  raw_scan_context_s context_{};
  volume_item_s volume_;
  QString device_path_;
  std::vector<raw_record_s> records_;
  QHash<uint32_t, carved_name_s> names_;
  QSet<QString> taken_names_;                                 // folded "type/folders/name" of names_
  std::unordered_map<uint64_t, carved_name_s> record_names_;  // by volume byte, during a scan
  sc_handle content_device_ = nullptr;                        // read for metadata during a scan
  raw_type_index type_index_;
  scan_file::scan_file_info_s info_;
  QString load_error_;
  bool continue_ = false;
  row_visitor found_visitor_;
  std::atomic<uint64_t> read_bytes_{0}, found_count_{0};

  QByteArray autosave_path_;
  std::chrono::seconds autosave_interval_{60};
  std::chrono::steady_clock::time_point last_save_;
  QString autosave_error_;
};
