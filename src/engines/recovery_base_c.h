#pragma once
#include <QMutex>
#include <QSet>
#include <QString>
#include <QThread>
#include <cstdint>
#include <functional>
#include <vector>

#include "engines/scan_row.h"
#include "engines/start_entry.h"
#include "engines/write_outcome.h"
#include "engines/write_watch.h"
#include "platform/unreadable_map.h"
#include "text/failure.h"

struct volume_item_s;

// The scan engine the scan page drives: one QThread per engine kind, run() is the scan body.
// The page calls reset, set_volume and start, polls progress and counters while it runs, and
// reads the engine's result table after finished(). Item ids are the keys of those tables.
class recovery_base_c : public QThread {
  Q_OBJECT

 public:
  using QThread::QThread;

  virtual void set_volume(const volume_item_s& volume) = 0;
  virtual double get_progress() = 0;
  virtual void set_progress(double progress) = 0;
  virtual void set_state(int32_t state) = 0;  // 0 run, 2 cancel (results dropped), 3 stop (kept)
  virtual int32_t get_state() { return 1; }
  virtual int32_t get_pause() = 0;
  virtual void set_pause(int32_t pause) = 0;
  virtual uint64_t get_read_count() = 0;
  virtual void reset() = 0;
  // Writes the item's data to `destination` (created or truncated): 0 written, -1 failed, and a
  // file that could not be written whole is removed. Built on write_item.
  virtual int32_t recover_file(uint64_t id, QString destination);
  // Writes the item's data into `fd`, an empty file the caller made and closes: 0 when the item
  // was written (outcome->truncated when the volume ended first), -1 with outcome->reason (and
  // outcome->cancelled when `watch` said so part-way). Calls from several threads (the writer,
  // the preview) take turns; none runs while the scan does.
  int32_t write_item(uint64_t id, int fd, write_outcome_s* outcome, const write_watch_c& watch = {});
  // Appends a row for every item of the finished scan, the root left out, in no order.
  virtual void list_rows(QList<scan_row_s>& rows) const = 0;
  using row_visitor = std::function<void(const scan_row_s&)>;
  // Hands the finished scan's rows to `visit` one at a time, in no order, without collecting
  // them, when this engine can; false when it cannot (use list_rows).
  virtual bool for_each_row(const row_visitor& visit) const { return (void)visit, false; }
  // Has the next scan hand each item's row to `visit` on the scan thread as it finds it, when
  // this engine can; false when its rows are known only at the end.
  virtual bool set_found_visitor(row_visitor visit) { return (void)visit, false; }
  // Has the next scan hand every file it sees, live ones too, to `visit` by the byte its data
  // starts at, on the scan thread, when this engine can; false when it cannot. Such a scan is for
  // names only: it walks what the directories reach and leaves out slow passes over free space
  // and the rating of deleted files.
  using start_visitor = std::function<void(const start_entry_s&)>;
  virtual bool set_start_visitor(start_visitor visit) { return (void)visit, false; }
  // Appends the item's path on the live volume to `path`: 0 found, -1 failed.
  virtual int32_t get_file_path(uint64_t id, QString& path);
  virtual uint64_t get_found_count() { return 0; }
  // Keeps the finished scan's results in a scan file: 0 written, -1 not (or this engine makes none).
  virtual int32_t save_result(const QByteArray& path) { return (void)path, -1; }
  // The name of the folder that gathers folders no entry reaches any more, in the user's
  // language; engines that list no such folder ignore it.
  virtual void set_lost_folders_name(const QString& name) { (void)name; }
  // Asks the next scans to search the whole volume for file records outside the file system in
  // use too (those of the one before a quick format); engines that keep no such records ignore it.
  virtual void set_lost_record_search(bool on) { (void)on; }
  // Names the items the next scans are run for (a recover of chosen ids), so that an engine may
  // leave out a pass that cannot change them; empty (the default): every item.
  virtual void set_wanted_items(const QSet<uint64_t>& ids) { (void)ids; }

  // Why the last scan did not run to its end (could not start, or broke off part-way); empty
  // when it did. Read after finished(): what was found before a break-off stays listed.
  const failure_s& failure() const { return failure_; }
  // Sectors of the volume that could not be read (read as zeros, so the scan went on), in bytes
  // of the volume; every one known, by this scan or an earlier read. Not a failure: a scan that
  // met bad sectors still finished.
  std::vector<platform::unreadable_range_s> unreadable_ranges() const;

 protected:
  // write_item's body, called under its lock. Writes its blocks with put_block.
  virtual int32_t write_data(uint64_t id, int fd, write_outcome_s* outcome) = 0;
  // Writes the next block of the item being written and counts it: false with the outcome's
  // reason when the destination refused it or the write was cancelled.
  bool put_block(int fd, const void* data, size_t size, write_outcome_s* outcome);
  // Counts a block the kernel copied to the item's file by itself, as put_block counts a written
  // one: false when the write was cancelled meanwhile.
  bool count_copied(size_t size, write_outcome_s* outcome);
  // Bytes of an item the kernel is asked to copy at a time: few calls, and a cancel still within
  // a few milliseconds.
  static constexpr size_t kernel_copy_bytes = size_t{4} << 20;
  // The watch of the item being written, for byte loops that do not go through put_block.
  const write_watch_c& watch() const { return *watch_; }
  // Marks the outcome of an item whose write was cancelled part-way; returns -1.
  static int32_t cancelled_write(write_outcome_s* outcome);
  void set_failure(const QString& reason, const QByteArray& key = "recovery_scan_failed_warning") {
    failure_ = {reason, key};
  }
  void clear_failure() { failure_ = {}; }
  // The volume's name, for unreadable_ranges(); set with the volume.
  void set_read_source(const QString& device_name) { read_source_ = device_name; }

 private:
  failure_s failure_;
  QString read_source_;
  QMutex write_lock_;
  const write_watch_c* watch_ = &no_watch_;
  write_watch_c no_watch_;
};

// Scan states written by the page.
enum recovery_state_e : int32_t { recovery_running = 0, recovery_cancel = 2, recovery_stop = 3 };
