#pragma once
#include <QObject>
#include <QString>
#include <string>

#include "devices/device_refresh.h"

class main_window_c;

// "Open disk image…": asks for an image file, attaches it as a drive off the GUI thread and
// lists volumes and drives again; then both pages show the new lists
// with the image's first volume and the image's drive current. A file that cannot be attached
// gets a message with the reason.
class image_opener_c : public QObject {
  Q_OBJECT

 public:
  explicit image_opener_c(main_window_c* window);  // child of the window

  void ask_and_open();
  // Starts attaching `path`; false while an earlier image is still being attached.
  bool open(const QString& path);
  bool running() const { return job.running(); }

 signals:
  void opened(bool attached);  // after the lists are shown or the message answered

 private:
  void show_result();

  main_window_c* window;
  device_refresh_c job;
  // Written by the job, read after it finished.
  int drive_number = -1;
  std::string drive_path;
  std::string error;
};
