#pragma once
#include <QThread>
#include <atomic>

// True once the start-up thread has filled the device lists; stored with release and loaded
// with acquire, so a reader that sees true also sees the lists.
extern std::atomic<bool> init_done;

// The start-up thread: discovers volumes and drives while the window is already up, then sets
// init_done and says so with init_finished().
class init_c : public QThread {
  Q_OBJECT

 signals:
  void init_finished();

 protected:
  void run() override;
};
