#include "results/pages/preview.h"

#include <QDir>
#include <QFile>

#include "results/recovery_writer.h"

preview_c::preview_c(QObject* parent)
    : QObject(parent), folder_(QDir::temp().filePath("tovadrin-preview-XXXXXX")) {}  // made 0700

preview_c::~preview_c() { wait(); }

void preview_c::show(recovery_base_c& engine, const scan_row_s& row) {
  clear();
  if (row.size > size_limit || row.directory || !folder_.isValid()) return;
  pending_.emplace(&engine, row);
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
  if (job_) {
    job_->wait();
    job_done();
  }
}

// Writes into a folder of its own, reads the copy back and removes it: the decoded content is
// all the page keeps.
void preview_c::start_next() {
  if (!pending_) return;
  auto [engine, row] = *pending_;
  pending_.reset();
  job_generation_ = generation_;
  const QString dir = folder_.filePath(QString::number(++jobs_));
  job_ = QThread::create([this, engine, row, dir] {
    recovery_writer_c writer(*engine, dir, false);
    QString reason;
    result_ = {};
    if (!writer.open(&reason)) return;
    const file_result_s written = writer.write_one(row);
    if (written.outcome.written())
      result_ = preview_content_s::read(QDir(dir).filePath(written.target), row.name);
    QDir(dir).removeRecursively();
  });
  connect(job_, &QThread::finished, this, [this, job = job_] {
    if (job_ == job) job_done();  // not when wait() has handled it already
  });
  job_->start();
}

void preview_c::job_done() {
  job_->deleteLater();
  job_ = nullptr;
  if (job_generation_ == generation_ && !pending_) {
    content_ = std::move(result_);
    emit changed();
  }
  result_ = {};
  start_next();
}
