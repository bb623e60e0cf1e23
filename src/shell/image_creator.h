#pragma once
#include <QMutex>
#include <QObject>
#include <QString>
#include <memory>

#include "imaging/disk_imager.h"

class main_window_c;
class QProgressDialog;
class QThread;

// "Create disk image…": asks for a disk of the drive list and an image file, copies the disk into
// it on a worker thread (good areas first, the map beside the image as IMAGE.map) while a
// progress dialog shows what was rescued, what could not be read and the speed, with Cancel; at
// the end a message says how it went, and a finished image is attached as a drive the way
// "Open disk image…" attaches one. A stopped copy goes on when the same image is chosen again.
class image_creator_c : public QObject {
  Q_OBJECT

 public:
  explicit image_creator_c(main_window_c* window);  // child of the window
  ~image_creator_c() override;                      // stops and waits for a copy in progress

  void ask_and_create();
  // Starts copying drive `source` into `image`; false (after a message) when it cannot start.
  bool create(const QString& source, const QString& image);
  bool running() const { return worker != nullptr; }
  QProgressDialog* progress_dialog() const { return dialog; }

 signals:
  void finished(bool attached);  // after the result message was answered

 private:
  void show_progress();
  void on_copied();
  void report(bool attached);

  main_window_c* window;
  QProgressDialog* dialog = nullptr;
  std::unique_ptr<disk_imager_c> imager;
  QThread* worker = nullptr;
  QString source_path, image_path;
  // Written by the worker, read by the GUI thread.
  QMutex lock;
  imaging_progress_s progress;
  bool copied = false;
  QString error;
};
