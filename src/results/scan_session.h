#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

#include "devices/volume_item.h"
#include "engines/engine_factory.h"
#include "engines/scan_row.h"
#include "results/scan_outcome.h"

class recovery_base_c;
class raw_recovery_c;

// One scan of one volume, the same for the command line and the window: it makes the engine
// that reads the volume (or the deep scan's), keeps and continues deep-scan files, runs the scan
// off the caller's thread, gives progress snapshots, and ends with exactly one outcome. The
// session owns its engine; callers read rows and write files through recovery_base_c.
class scan_session_c : public QObject {
  Q_OBJECT

 public:
  scan_session_c();
  ~scan_session_c() override;  // cancels a running scan and waits for it

  // Makes the engine for `volume`: the one that reads its file system, or the deep scan's.
  // Empty, or why not (no engine reads that file system).
  failure_s open(const volume_item_s& volume, bool deep);
  // Deep scans: the scan goes on from the scan file `path`, which must have been made on this
  // volume and have stopped part-way. Empty, or why not.
  failure_s continue_from(const QString& path);
  // Deep scans: the scan is kept in `path` while it runs (every `interval_seconds` once a file was
  // found, and when it ends or is stopped); empty turns it off.
  void keep_scan_file(const QString& path, int interval_seconds = 60);

  // Finds the volume a deep scan's file names (`find` answers for a device path; the command
  // line attaches an image it names, the window looks in its volume list) and loads its records
  // once the volume is there and still is what the file says. Empty, or why not (key
  // "recovery_scan_file_warning", "recovery_scan_volume_warning" or
  // "recovery_scan_mismatch_warning", with the file or the device as %1).
  using volume_finder = std::function<bool(const QString& device_path, volume_item_s* volume)>;
  failure_s load(const QString& path, const volume_finder& find);
  // Whether the loaded file's scan stopped part-way (it may go on with continue_from).
  bool loaded_unfinished() const;
  // The volume the last loaded (or refused) scan file names, as it names it.
  const QString& loaded_device() const { return loaded_device_; }

  void start();  // reset, set_volume, start the engine's thread
  // Counts start(): an outcome whose `run` is not this is from an earlier scan.
  uint64_t run_id() const { return run_; }
  void pause(bool on);
  void stop();    // ends the scan, keeping what it found
  void cancel();  // ends it and drops what it found; waits
  bool running() const;
  bool wait(unsigned long milliseconds);
  scan_progress_s progress() const;
  // After the end (ended(), or wait() returning true): how it ended.
  const scan_outcome_s& outcome() const { return outcome_; }

  recovery_base_c* engine() const { return engine_.get(); }
  const volume_item_s& volume() const { return volume_; }
  bool deep() const { return deep_; }
  const QString& scan_file() const { return scan_file_; }
  // The found items' name for folders no entry reaches any more, in the user's language.
  void set_lost_folders_name(const QString& name) { lost_folders_name_ = name; }
  // For a front end that shows finds while the scan runs: from the next start(), the rows of
  // engines that report each find (the deep scan's) are kept until take_found() hands them over.
  // A continued scan hands over the rows of its file first.
  void collect_found(bool on) { collect_found_ = on; }
  QList<scan_row_s> take_found();
  // From the next start(), called on the engine's thread with each find of engines that report
  // them, before it is collected; empty for none.
  void on_found(std::function<void(const scan_row_s&)> visit) { on_found_ = std::move(visit); }

 signals:
  // Every 200 ms while the scan runs, on the session's thread: the snapshot progress() gives.
  void progressed(const scan_progress_s& snapshot);
  void ended(const scan_outcome_s& outcome);  // from the engine's thread: connect queued for widgets

 private:
  void finish();  // on the engine's thread, as it ends
  raw_recovery_c* deep_engine() const;
  bool make(engine_kind_e kind);

  std::unique_ptr<recovery_base_c> engine_;
  engine_kind_e kind_ = engine_kind_e::none;
  volume_item_s volume_;
  bool deep_ = false;
  bool continuing_ = false;
  QString scan_file_;
  int interval_seconds_ = 60;
  QString lost_folders_name_;
  QString loaded_device_;
  uint64_t run_ = 0;
  QElapsedTimer clock_;
  uint64_t started_at_ = 0;  // bytes already read when this run started (a continued scan)
  scan_outcome_s outcome_;
  QTimer ticker_;  // sends progressed() while the engine's thread runs
  bool collect_found_ = false;
  std::function<void(const scan_row_s&)> on_found_;
  std::mutex found_lock_;  // the engine's thread adds, the caller's takes
  QList<scan_row_s> found_;
};
