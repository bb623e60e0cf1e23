#pragma once
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engines/scan_row.h"
#include "engines/write_outcome.h"
#include "platform/file_times.h"
#include "platform/output_dir.h"

class recovery_base_c;
class scan_table_c;
struct volume_item_s;

// How one found file ended: written (whole, or cut at the end of the volume and marked), or not,
// with its reason; a file not written leaves nothing behind.
struct file_result_s {
  uint64_t id = 0;
  QString source;  // the file's path on the scanned volume (its name when the path is unknown)
  QString target;  // the file made, relative to the destination; empty when none was kept
  write_outcome_s outcome;
};

// Counters of a running write; any thread may read them. Bytes count within the file being
// written too.
struct write_progress_s {
  uint64_t files_done = 0, files_total = 0, files_failed = 0;  // a file cancelled part-way is neither
  uint64_t files_damaged = 0;                                  // written with unreadable sectors as zeros
  uint64_t bytes_done = 0, bytes_total = 0;
  QString current;  // the file being written
};

// Writes found files of one engine into a destination folder: each under its folders (or flat),
// with names made safe, never replacing anything ("a (2).txt"), never through a symbolic link
// below the destination (a folder of the scan whose name is taken by a file or by another folder
// of the scan gets a numbered name). Each file gets the times its row lists, and each folder the
// write makes those of its folder row once its files are in. Used by the command line and by the
// scan page's writer thread; one writer per write, on one thread, with cancel and progress from
// any other.
class recovery_writer_c {
 public:
  recovery_writer_c(recovery_base_c& engine, QString destination, bool keep_folders = true);

  // Opens (making it when missing) the destination: false with the reason.
  bool open(QString* reason);
  // Writes the rows in order, reporting each; ends early after cancel(). Directory rows are
  // not written (their files carry the folders) but give the folders made their times.
  void write(const QList<scan_row_s>& rows, const std::function<void(const file_result_s&)>& each = {});
  file_result_s write_one(const scan_row_s& row);
  // The scan's rows, of which the folder rows give the folders made their times (their files'
  // rows name them by id).
  void set_folder_rows(const QList<scan_row_s>& rows);
  void set_folder_rows(const scan_table_c& rows);
  // After the last write_one: gives the folders this write made their times (writing into a
  // folder changes its time, so this comes last). write() calls it itself.
  void finish();

  void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  // Seen before every block: a large file stops within one block, and nothing of it is kept.
  bool cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
  write_progress_s progress() const;
  // Called on the writing thread when progress moved, at most every 100 ms (files and bytes
  // alike); it reads progress() for the snapshot.
  void on_progress(std::function<void()> notify) { notify_ = std::move(notify); }

 private:
  // The folder a row's file goes into, made as needed; invalid with *reason when it cannot be.
  const platform::output_dir* folder_for(const scan_row_s& row, QString* relative, QString* reason);
  // The folder `key` below `parent`, made or entered under `name` or a numbered name not taken.
  platform::output_dir enter_folder(const platform::output_dir& parent, const QString& parent_key,
                                    const QString& key, const QString& name, QString* chosen, int* error,
                                    bool* made);

  recovery_base_c& engine_;
  QString destination_;
  bool keep_folders_;
  platform::output_dir root_;
  // Folders of this write: key (the chain of folder ids or names) -> name chosen on disk, and the
  // names each parent's folders already took.
  QHash<QString, QString> folder_names_;
  QHash<QString, QSet<QString>> taken_;
  // The last folder entered, kept open for the rows that follow in it.
  QString open_key_;
  QString open_relative_;
  platform::output_dir open_folder_;
  // Folder rows' times by id, and the folders this write made: their names below the destination.
  QHash<uint64_t, platform::item_times_s> folder_times_;
  struct made_folder_s {
    std::vector<std::string> names;
    uint64_t id = 0;
  };
  std::vector<made_folder_s> made_folders_;

  void progress_moved();  // tells notify_, at most every 100 ms

  std::function<void()> notify_;
  std::function<void()> moved_{[this] { progress_moved(); }};  // what the engines' watch calls
  int64_t notified_at_ = 0;                                    // steady clock, in milliseconds
  std::atomic<bool> cancelled_{false};
  std::atomic<uint64_t> files_done_{0}, files_total_{0}, files_failed_{0}, files_damaged_{0}, bytes_done_{0},
      bytes_total_{0};
  std::atomic<uint64_t> file_bytes_{0};  // of the file being written
  mutable QMutex current_lock_;
  QString current_;
};
