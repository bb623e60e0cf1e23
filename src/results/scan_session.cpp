/*
 * Drives one scan of one volume through an engine made for its file system or for the deep scan.
 * open or load picks the engine and the volume, continue_from and keep_scan_file set up deep-scan
 * files, and start runs the engine on its own thread. While it runs, a 200 ms timer emits progress
 * snapshots. finish, connected directly to the thread's finished signal, records one outcome per
 * run. Finds reported during the run are appended under found_lock_ and handed over by take_found.
 */
#include "results/scan_session.h"

#include <QFile>
#include <algorithm>
#include <utility>

#include "engines/engine_factory.h"
#include "engines/raw/raw_recovery_c.h"
#include "engines/raw/scan_file.h"
#include "engines/raw/volume_identity.h"
#include "engines/recovery_base_c.h"

scan_session_c::scan_session_c() {
  // The engines count as they go; the session reads their counters for everyone who shows them.
  connect(&ticker_, &QTimer::timeout, this, [this] {
    // The timer stops itself on the first tick that finds the engine no longer running.
    if (!running()) return ticker_.stop();
    emit progressed(progress());
  });
}

scan_session_c::~scan_session_c() {
  // Cancelling waits for the engine thread, so it does not run on after the session it reports to
  // is gone.
  if (running()) cancel();
}

raw_recovery_c* scan_session_c::deep_engine() const {
  // The factory makes the signature engine for deep scans; scan files are its alone.
  return deep_ ? static_cast<raw_recovery_c*>(engine_.get()) : nullptr;
}

failure_s scan_session_c::open(const volume_item_s& volume, bool deep) {
  // A running scan is cancelled first because make may replace the engine it runs on.
  if (running()) cancel();
  volume_ = volume;
  deep_ = deep;
  continuing_ = false;
  scan_file_.clear();
  // On failure the message names the file system, or 'unknown' when it is empty, and engine_ may
  // be null afterwards.
  if (!make(engine_kind_for(volume.file_system, deep)))
    return {QString("no engine reads its file system (%1); try the deep scan")
                .arg(volume.file_system.isEmpty() ? QStringLiteral("unknown") : volume.file_system),
            "recovery_no_engine_warning"};
  if (deep) raw_recovery_c::load_config();
  return {};
}

bool scan_session_c::make(engine_kind_e kind) {
  // An engine of the same kind is used again (reset when it starts): what was set on it stays.
  if (engine_ && kind == kind_) return true;
  // Replacing the engine destroys the old one along with its connection; the new one is connected
  // directly, so finish runs on the engine's own thread.
  engine_ = make_engine(kind);
  kind_ = engine_ ? kind : engine_kind_e::none;
  if (engine_)
    connect(engine_.get(), &QThread::finished, this, &scan_session_c::finish, Qt::DirectConnection);
  return engine_ != nullptr;
}

failure_s scan_session_c::continue_from(const QString& path) {
  raw_recovery_c* raw = deep_engine();
  if (!raw)
    return {QStringLiteral("only a deep scan goes on from a scan file"), "recovery_scan_file_warning"};
  // The engine is reset before loading so the file's records are not mixed with an earlier run's;
  // continuing_ stays false until every check passes.
  raw->reset();
  continuing_ = false;
  const QString device = raw->load_result(QFile::encodeName(path));
  QString why = raw->load_error();
  // The engine's own load error is the first reason to refuse; a file made on another volume, or
  // one whose scan already finished, replaces it with its own reason.
  if (!device.isEmpty() && device != volume_.volume_guid_path)
    why = QString("it was made on %1, not on %2")
              .arg(scan_file::printable(device.toLocal8Bit()), volume_.volume_guid_path);
  else if (!device.isEmpty() && raw->scan_info().finished)
    why = QStringLiteral("its scan ran to the end of the volume already (list it with 'resume')");
  if (!why.isEmpty()) {
    // A refused file leaves the engine reset, not half-loaded.
    raw->reset();
    return {QString("%1: cannot continue: %2").arg(path, why), "recovery_scan_file_warning"};
  }
  raw->set_volume(volume_);
  raw->set_continue(true);  // drops the records it will find again
  // start() reads this to skip its reset and keep the records just loaded.
  continuing_ = true;
  return {};
}

void scan_session_c::keep_scan_file(const QString& path, int interval_seconds) {
  scan_file_ = path;
  interval_seconds_ = interval_seconds;
}

failure_s scan_session_c::load(const QString& path, const volume_finder& find) {
  if (running()) cancel();
  // load always uses the raw engine, keeping one already made; deep_ is set so deep_engine() casts
  // engine_ to it.
  make(engine_kind_e::raw);
  deep_ = true;
  continuing_ = false;
  scan_file_.clear();
  raw_recovery_c::load_config();
  raw_recovery_c* raw = deep_engine();
  // The volume it names must be here before its records are worth reading: a crafted file
  // naming a volume that is not here costs no time and no memory.
  bool missing = false;
  const auto present = [&](const QByteArray& named, const scan_file::scan_file_info_s&, QString* why) {
    // Recorded before the check, so a refused file still reports the device it named.
    loaded_device_ = QString::fromLocal8Bit(named);
    volume_identity_s identity;
    // If the identity cannot be read, the device counts as absent and `missing` picks the volume
    // warning key below.
    if (read_volume_identity(loaded_device_, &identity, why)) return true;
    missing = true;
    *why = QStringLiteral("it was made on %1, which is not here").arg(scan_file::printable(named));
    return false;
  };
  const QString device = raw->load_result(QFile::encodeName(path), present);
  if (device.isEmpty())
    return {QString("%1: %2").arg(path, raw->load_error()),
            missing ? "recovery_scan_volume_warning" : "recovery_scan_file_warning"};
  const QString shown = scan_file::printable(device.toLocal8Bit());
  volume_item_s found;
  // find must give a volume whose guid path equals the file's device exactly; anything else is
  // refused.
  if (!find(device, &found) || found.volume_guid_path != device) {
    raw->reset();
    return {QString("%1 was made on %2, which is not here").arg(path, shown), "recovery_scan_volume_warning"};
  }
  raw->set_volume(found);
  QString why;
  if (!raw->check_volume(&why)) {
    raw->reset();
    return {QString("%1 does not fit %2: %3").arg(path, shown, why), "recovery_scan_mismatch_warning"};
  }
  volume_ = found;
  // No thread runs for a loaded file, so finish is never called and the outcome is built here. For
  // example, a stopped scan at position 4 GB of a 16 GB volume gives bytes_read 4 GB and end
  // stopped; a finished one reads as the whole volume.
  raw->set_progress(1.0);
  outcome_ = {};
  outcome_.bytes_total = volume_.total_bytes;
  outcome_.bytes_read = raw->scan_info().finished ? volume_.total_bytes : raw->scan_info().position;
  outcome_.end = raw->scan_info().finished ? scan_end_e::finished : scan_end_e::stopped;
  return {};
}

bool scan_session_c::loaded_unfinished() const {
  const raw_recovery_c* raw = deep_engine();
  return raw && !raw->scan_info().finished;
}

void scan_session_c::start() {
  if (!engine_ || running()) return;
  raw_recovery_c* raw = deep_engine();
  // A continued scan skips the reset so the records loaded from its file stay; any other run
  // starts empty.
  if (!continuing_) engine_->reset();
  if (!lost_folders_name_.isEmpty()) engine_->set_lost_folders_name(lost_folders_name_);
  engine_->set_volume(volume_);
  if (raw) {
    // File and interval are set on every start, so a change through keep_scan_file takes effect at
    // the next start.
    raw->set_autosave(QFile::encodeName(scan_file_), interval_seconds_);
    if (continuing_) raw->set_continue(true);
  }
  // Speed counts only this run's bytes: a scan continued from 4 GB measures from there, not from
  // zero.
  started_at_ = raw && continuing_ ? raw->scan_info().position : 0;
  {
    std::lock_guard<std::mutex> guard(found_lock_);
    found_.clear();
  }
  // The engine's thread is not running yet: the rows of a continued scan's file go in unlocked.
  const bool reported =
      (collect_found_ || on_found_) && engine_->set_found_visitor([this](const scan_row_s& row) {
        if (on_found_) on_found_(row);
        if (!collect_found_) return;
        std::lock_guard<std::mutex> guard(found_lock_);
        found_.append(row);
      });
  // Only when the visitor was accepted and collecting is on; on_found_ is not called for these
  // loaded rows.
  if (reported && collect_found_ && continuing_)
    engine_->for_each_row([this](const scan_row_s& row) { found_.append(row); });
  // continuing_ is used up here, so a later start without a new continue_from resets the engine.
  continuing_ = false;
  outcome_ = {};
  outcome_.run = ++run_;
  clock_.start();
  engine_->start(QThread::InheritPriority);
  ticker_.start(200);
}

QList<scan_row_s> scan_session_c::take_found() {
  std::lock_guard<std::mutex> guard(found_lock_);
  // Takes the whole list and leaves found_ empty under the lock, so each row is handed over once.
  return std::exchange(found_, {});
}

void scan_session_c::pause(bool on) {
  if (engine_) engine_->set_pause(on ? 1 : 0);
}

void scan_session_c::stop() {
  if (!engine_) return;
  engine_->set_state(recovery_stop);
  // The pause is lifted after the stop state is set, so a paused engine wakes and sees the stop.
  engine_->set_pause(0);
}

void scan_session_c::cancel() {
  if (!engine_) return;
  engine_->set_pause(0);
  engine_->set_state(recovery_cancel);
  engine_->wait();  // a cancel is seen within one entry, record or block
}

bool scan_session_c::running() const { return engine_ && engine_->isRunning(); }

// True at once when there is no engine.
bool scan_session_c::wait(unsigned long milliseconds) { return !engine_ || engine_->wait(milliseconds); }

scan_progress_s scan_session_c::progress() const {
  scan_progress_s p;
  if (!engine_) return p;
  p.bytes_total = volume_.total_bytes;
  // The engine's fraction, clamped to 0..1, times the volume size: 0.25 of 16 GB gives 4 GB done.
  p.bytes_done = static_cast<uint64_t>(std::clamp(engine_->get_progress(), 0.0, 1.0) * double(p.bytes_total));
  p.files = engine_->get_found_count();
  p.paused = engine_->get_pause() != 0;
  const double seconds = double(clock_.isValid() ? clock_.elapsed() : 0) / 1000.0;
  // Rate and time left stay unset for the first half second and until this run has read past
  // started_at_, which also keeps the rate from being zero. Example: 6 GB done from a start at 4
  // GB after 20 s gives 100 MB/s, and the 10 GB left gives 100 s.
  if (seconds > 0.5 && p.bytes_done > started_at_) {
    p.bytes_per_second = double(p.bytes_done - started_at_) / seconds;
    p.seconds_left = static_cast<int64_t>(double(p.bytes_total - p.bytes_done) / p.bytes_per_second);
  }
  return p;
}

// The end is chosen by failure first, then cancel, then stop; only a run that hit none of these
// counts as finished, reads as the whole volume and has its progress set to 1.
void scan_session_c::finish() {
  scan_outcome_s o;
  o.run = run_;
  o.bytes_total = volume_.total_bytes;
  o.failure = engine_->failure();
  const int32_t state = engine_->get_state();
  const uint64_t reached =
      static_cast<uint64_t>(std::clamp(engine_->get_progress(), 0.0, 1.0) * double(o.bytes_total));
  if (o.failure.failed()) {
    o.end = scan_end_e::failed;
    o.bytes_read = reached;
  } else if (state == recovery_cancel) {
    o.end = scan_end_e::cancelled;
    o.bytes_read = reached;
  } else if (state == recovery_stop) {
    o.end = scan_end_e::stopped;
    o.bytes_read = reached;
  } else {
    o.end = scan_end_e::finished;
    o.bytes_read = o.bytes_total;
    engine_->set_progress(1.0);
  }
  if (const raw_recovery_c* raw = deep_engine()) {
    o.scan_file_error = raw->autosave_error();
    // For deep scans that stopped or failed, the raw engine's scan position replaces the estimate
    // made from the fraction.
    if (o.end == scan_end_e::stopped || o.end == scan_end_e::failed) o.bytes_read = raw->scan_info().position;
  }
  o.unreadable = engine_->unreadable_ranges();
  // outcome_ is written on the engine's thread before ended is emitted; callers read it after
  // ended or a wait that returns true.
  outcome_ = std::move(o);
  emit ended(outcome_);
}
