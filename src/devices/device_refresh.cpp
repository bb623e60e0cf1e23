#include "devices/device_refresh.h"

#include <QThread>

device_refresh_c::device_refresh_c(QObject* parent) : QObject(parent) {}

device_refresh_c::~device_refresh_c() {
  if (!worker) return;
  worker->wait();
  delete worker;
}

bool device_refresh_c::start(std::function<void()> job) {
  if (worker) return false;
  worker = QThread::create(std::move(job));
  // Queued to this object's thread: the job has returned, and its writes are visible, here.
  connect(
      worker, &QThread::finished, this,
      [this] {
        worker->wait();
        delete worker;
        worker = nullptr;
        emit finished();
      },
      Qt::QueuedConnection);
  worker->start();
  return true;
}
