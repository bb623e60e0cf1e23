/*
 * Runs at most one background write at a time and hands its decoded result back on the GUI thread.
 * A click parked in pending_ always goes before queued thumbnails. job_done releases the finished
 * thread, delivers its result unless a newer click or a stop made it stale, and calls start_next.
 * clear() and stop_thumbnails() bump the generation counters, so results of jobs already running
 * are dropped.
 */
#include "results/pages/preview.h"

#include <QDir>
#include <QFile>
#include <tuple>

#include "results/recovery_writer.h"

preview_c::preview_c(QObject* parent)
    : QObject(parent), folder_(QDir::temp().filePath("tovadrin-preview-XXXXXX")) {}  // made 0700

preview_c::~preview_c() { wait(); }

void preview_c::show(recovery_base_c& engine, const scan_row_s& row) {
  clear();
  // clear() has already dropped any earlier pending click, so only the newest click waits.
  if (row.size > size_limit || row.directory || !folder_.isValid()) return;
  pending_.emplace(&engine, row);
  // While a job is running, job_done starts this one when that job ends.
  if (!job_) start_next();
}

void preview_c::clear() {
  ++generation_;
  pending_.reset();
  if (!content_.empty()) {
    content_ = {};
    emit changed();
  }
}

void preview_c::wait() {
  pending_.reset();
  stop_thumbnails();
  if (job_) {
    job_->wait();
    // job_done is called here directly because the finished signal may not have been handled yet.
    // The connection below then sees job_ changed and does nothing.
    job_done();
  }
}

void preview_c::make_thumbnails(recovery_base_c& engine, const QList<scan_row_s>& rows, int edge) {
  stop_thumbnails();
  thumbnail_engine_ = &engine;
  thumbnail_edge_ = edge;
  for (int i = 0; i < rows.size(); ++i)
    if (!rows[i].directory && rows[i].size > 0 && rows[i].size <= size_limit &&
        preview_content_s::is_image_name(rows[i].name))
      thumbnails_.append({i, rows[i]});
  if (!job_ && folder_.isValid()) start_next();
}

void preview_c::stop_thumbnails() {
  ++thumbnail_generation_;
  thumbnails_.clear();
  thumbnail_engine_ = nullptr;
}

// Writes into a folder of its own, reads the copy back and removes it: the decoded content is
// all the page keeps. A click goes before the thumbnails still to make.
void preview_c::start_next() {
  recovery_base_c* engine = nullptr;
  scan_row_s row;
  // Reset first so that job_done can tell a click job (empty) from a thumbnail job.
  thumbnail_job_.reset();
  if (pending_) {
    std::tie(engine, row) = *pending_;
    pending_.reset();
    job_generation_ = generation_;
  } else if (!thumbnails_.isEmpty() && thumbnail_engine_) {
    const thumbnail_s next = thumbnails_.takeFirst();
    engine = thumbnail_engine_;
    row = next.row;
    thumbnail_job_.emplace(thumbnail_generation_, next.index);
  } else {
    return;
  }
  const QString dir = folder_.filePath(QString::number(++jobs_));
  const int edge = thumbnail_job_ ? thumbnail_edge_ : 0;
  // The thread fills only result_ and thumbnail_. The GUI thread reads them in job_done, after the
  // thread has finished.
  job_ = QThread::create([this, engine, row, dir, edge] {
    recovery_writer_c writer(*engine, dir, false);
    QString reason;
    result_ = {};
    thumbnail_ = {};
    if (!writer.open(&reason)) return;
    const file_result_s written = writer.write_one(row);
    if (written.outcome.written())
      result_ = preview_content_s::read(QDir(dir).filePath(written.target), row.name);
    QDir(dir).removeRecursively();
    // For a thumbnail job, the picture is scaled to fit edge × edge and the full content is
    // dropped.
    if (edge > 0 && !result_.image.isNull()) {
      thumbnail_ = result_.image.scaled(edge, edge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      result_ = {};
    }
  });
  connect(job_, &QThread::finished, this, [this, job = job_] {
    if (job_ == job) job_done();  // not when wait() has handled it already
  });
  job_->start();
}

void preview_c::job_done() {
  job_->deleteLater();
  job_ = nullptr;
  if (thumbnail_job_) {
    if (thumbnail_job_->first == thumbnail_generation_ && !thumbnail_.isNull())
      emit thumbnail_ready(thumbnail_job_->second, thumbnail_);
    thumbnail_ = {};
  } else if (job_generation_ == generation_ && !pending_) {
    content_ = std::move(result_);
    emit changed();
  }
  result_ = {};
  start_next();
}
