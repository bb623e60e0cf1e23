#pragma once
#include <QObject>
#include <functional>

class QThread;

// Runs one piece of device work (discovery, attaching an image) on a
// thread of its own, so the window stays responsive however slow the disks answer. One job at a
// time; finished() arrives in the thread that owns this object once the job has ended, so its
// results are visible there. Destroying the object waits for a running job.
class device_refresh_c : public QObject {
  Q_OBJECT

 public:
  explicit device_refresh_c(QObject* parent = nullptr);
  ~device_refresh_c() override;

  bool running() const { return worker != nullptr; }
  // Starts `job`; false, and nothing started, while another job runs.
  bool start(std::function<void()> job);

 signals:
  void finished();

 private:
  QThread* worker = nullptr;  // owned while a job runs
};
