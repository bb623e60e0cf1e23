/*
 * Writes an engine's found files into a destination opened once by open(). write() counts every
 * file row first so progress has its totals, then hands each row to write_one, which picks the
 * folder through folder_for, claims a name no entry has, lets the engine fill the descriptor and
 * removes the file again unless it was written. Folders are made and named once per key and
 * remembered across rows, the last one staying open for the rows after it. Counters are atomics
 * that progress() reads from other threads; finish() sets folder times only after every file is
 * in.
 */
#include "results/recovery_writer.h"

#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <chrono>

#include "devices/volume_item.h"
#include "engines/recovery_base_c.h"
#include "results/recovered_name.h"
#include "results/scan_table.h"

recovery_writer_c::recovery_writer_c(recovery_base_c& engine, QString destination, bool keep_folders)
    : engine_(engine), destination_(std::move(destination)), keep_folders_(keep_folders) {}

bool recovery_writer_c::open(QString* reason) {
  int error = 0;
  root_ = platform::output_dir::open_root(QFileInfo(destination_).absoluteFilePath().toStdString(), &error);
  if (!root_.is_open()) *reason = QString("%1: %2").arg(destination_, destination_error_text(error));
  return root_.is_open();
}

write_progress_s recovery_writer_c::progress() const {
  write_progress_s p;
  p.files_done = files_done_.load(std::memory_order_relaxed);
  p.files_total = files_total_.load(std::memory_order_relaxed);
  p.files_failed = files_failed_.load(std::memory_order_relaxed);
  p.files_damaged = files_damaged_.load(std::memory_order_relaxed);
  // bytes_done_ grows only when a file ends, so file_bytes_, handed to the engine's watch, is
  // added to show movement inside a large file.
  p.bytes_done = bytes_done_.load(std::memory_order_relaxed) + file_bytes_.load(std::memory_order_relaxed);
  p.bytes_total = bytes_total_.load(std::memory_order_relaxed);
  QMutexLocker lock(&current_lock_);
  p.current = current_;
  return p;
}

void recovery_writer_c::write(const QList<scan_row_s>& rows,
                              const std::function<void(const file_result_s&)>& each) {
  set_folder_rows(rows);
  // Totals are counted before writing starts, so the first snapshot already holds the whole
  // files_total and bytes_total.
  for (const scan_row_s& row : rows) {
    if (row.directory) continue;
    files_total_.fetch_add(1, std::memory_order_relaxed);
    bytes_total_.fetch_add(row.size, std::memory_order_relaxed);
  }
  for (const scan_row_s& row : rows) {
    if (cancelled()) break;
    if (row.directory) continue;
    const file_result_s result = write_one(row);
    if (result.outcome.cancelled) break;  // removed, neither written nor failed
    if (each) each(result);
  }
  finish();
}

void recovery_writer_c::set_folder_rows(const QList<scan_row_s>& rows) {
  for (const scan_row_s& row : rows)
    if (row.directory) folder_times_.insert(row.id, {row.modified, row.accessed});
}

void recovery_writer_c::set_folder_rows(const scan_table_c& rows) {
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (rows.row(i).directory)
      folder_times_.insert(rows.row(i).id, {rows.row(i).modified, rows.row(i).accessed});
}

void recovery_writer_c::finish() {
  // A folder's time is only its own: the order does not matter once every file is in.
  for (const made_folder_s& folder : made_folders_) {
    // A folder with no folder row keeps the time it got while its files were written.
    const auto times = folder_times_.constFind(folder.id);
    // A time that cannot be set leaves the time of writing; the files are what counts.
    if (times != folder_times_.constEnd()) platform::set_folder_times(root_.fd(), folder.names, *times);
  }
  made_folders_.clear();
}

file_result_s recovery_writer_c::write_one(const scan_row_s& row) {
  file_result_s result;
  result.id = row.id;
  result.source = row.path.isEmpty() ? row.name : row.path;
  {
    QMutexLocker lock(&current_lock_);
    current_ = result.source;
  }
  QString relative, chosen;
  const platform::output_dir* folder =
      root_.is_open() ? folder_for(row, &relative, &result.outcome.reason) : nullptr;
  // Without an open destination no folder is looked up; the row then counts as failed below.
  if (!root_.is_open()) result.outcome.reason = QStringLiteral("the destination is not open");
  if (folder) {
    int error = 0;
    const int fd = claim_unused_file(*folder, safe_file_name(row.name), &chosen, &error);
    if (fd < 0) {
      result.outcome.reason = destination_error_text(error);
    } else {
      file_bytes_.store(0, std::memory_order_relaxed);
      const bool written = engine_.write_item(row.id, fd, &result.outcome,
                                              write_watch_c(&cancelled_, &file_bytes_, &moved_)) == 0;
      // Zeroed before bytes_done_ takes the row's size, so a snapshot never counts this file's
      // bytes twice.
      file_bytes_.store(0, std::memory_order_relaxed);
      // The file's own times; one that cannot be set leaves the time of writing.
      if (written) platform::set_times(fd, {row.modified, row.accessed});
      // A failing close changes the reason only of a file the engine reported written; one that
      // already failed keeps its own reason.
      if (close(fd) != 0 && written) result.outcome.reason = destination_error_text(errno);
      if (result.outcome.written())
        result.target = relative.isEmpty() ? chosen : relative + u'/' + chosen;
      else
        folder->remove_file(chosen.toStdString());
    }
  }
  // A cancelled file adds to no counter.
  if (result.outcome.cancelled) return result;
  if (!result.outcome.written())
    files_failed_.fetch_add(1, std::memory_order_relaxed);
  else if (result.outcome.is_damaged())
    files_damaged_.fetch_add(1, std::memory_order_relaxed);
  // The row's listed size is added whatever was written, so a failed file still moves the bar to
  // its end.
  bytes_done_.fetch_add(row.size, std::memory_order_relaxed);
  files_done_.fetch_add(1, std::memory_order_relaxed);
  progress_moved();
  return result;
}

// Many small files would otherwise send one notice each.
void recovery_writer_c::progress_moved() {
  if (!notify_) return;
  using namespace std::chrono;
  const int64_t now = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  // E.g. files ending 30 ms apart give one notice about every fourth file.
  if (now - notified_at_ < 100) return;
  notified_at_ = now;
  notify_();
}

const platform::output_dir* recovery_writer_c::folder_for(const scan_row_s& row, QString* relative,
                                                          QString* reason) {
  if (!keep_folders_) return &root_;
  // Folders are told apart by their ids where the engine has them, else by their names.
  QString key;
  QStringList keys;
  for (qsizetype i = 0; i < row.folders.size(); ++i) {
    // Each key is the chain up to that depth, e.g. ids 5 then 9 give "/#5" and "/#5/#9", so
    // same-named folders under different parents get different keys; the "n:" prefix keeps a name
    // apart from an id.
    key += i < row.folder_ids.size() ? QString("/#%1").arg(row.folder_ids[i]) : "/n:" + row.folders[i];
    keys << key;
  }
  if (key.isEmpty()) return &root_;
  // Rows in the same folder reuse the open descriptor instead of walking from the root again.
  if (key == open_key_ && open_folder_.is_open()) return *relative = open_relative_, &open_folder_;

  // Cleared first so a walk that fails part-way leaves no key matching the old open folder.
  open_key_.clear();
  open_relative_.clear();
  platform::output_dir walk;
  const platform::output_dir* parent = &root_;
  QString parent_key, path;
  std::vector<std::string> names;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    QString chosen;
    int error = 0;
    bool made = false;
    platform::output_dir next =
        enter_folder(*parent, parent_key, keys[i], safe_file_name(row.folders[i]), &chosen, &error, &made);
    path += (path.isEmpty() ? "" : "/") + chosen;
    names.push_back(chosen.toStdString());
    // Only folders this write made and that have an id are kept for finish(), which looks times up
    // by id.
    if (made && i < row.folder_ids.size()) made_folders_.push_back({names, row.folder_ids[i]});
    if (!next.is_open()) {
      *reason =
          error == ELOOP
              ? QString("%1: a symbolic link stands in the way; nothing is written through it").arg(path)
              : QString("%1: the folder cannot be made (%2)").arg(path, destination_error_text(error));
      return nullptr;
    }
    // walk owns the folder just opened and parent points at it, so the next level is entered from
    // there.
    walk = std::move(next);
    parent = &walk;
    parent_key = keys[i];
  }
  open_folder_ = std::move(walk);
  open_key_ = key;
  open_relative_ = *relative = path;
  return &open_folder_;
}

platform::output_dir recovery_writer_c::enter_folder(const platform::output_dir& parent,
                                                     const QString& parent_key, const QString& key,
                                                     const QString& name, QString* chosen, int* error,
                                                     bool* made) {
  bool& created = *made;
  // A key already named reuses its name, so every row of one scan folder lands in the same
  // directory, numbered or not.
  if (const auto known = folder_names_.constFind(key); known != folder_names_.constEnd()) {
    *chosen = *known;
    platform::output_dir dir = parent.enter(chosen->toStdString(), &created, error);
    if (!dir.is_open() && parent.is_link(chosen->toStdString())) *error = ELOOP;
    return dir;
  }
  // Names are kept per parent key, so two scan folders named "x" under one parent become "x" and
  // "x (2)" instead of merging.
  QSet<QString>& taken = taken_[parent_key];
  for (int n = 1; n < 100000; ++n) {
    *chosen = numbered_name(name, n);
    if (taken.contains(*chosen)) continue;  // another folder of this scan has it
    const std::string on_disk = chosen->toStdString();
    platform::output_dir dir = parent.enter(on_disk, &created, error);
    if (dir.is_open()) {
      taken.insert(*chosen);
      folder_names_.insert(key, *chosen);
      return dir;
    }
    if (parent.is_link(on_disk)) return *error = ELOOP, platform::output_dir();
    // Any error other than these two ends the search at once.
    if (*error != ENOTDIR && *error != EEXIST) return {};
    // A file has the name: the folder takes the next numbered one.
  }
  *error = EEXIST;
  return {};
}
