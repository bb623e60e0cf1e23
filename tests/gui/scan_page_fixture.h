#pragma once
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include "devices/volume_discovery.h"
#include "platform/drive_list.h"

// Attaches image files as drives and lists their volumes as start-up does; the volume whose
// device name is `image`, or an empty item.
inline volume_item_s image_volume(const QString& image) {
  platform::attach_image(image.toStdString());
  enumerate_volumes();
  for (const volume_item_s& volume : *volume_items())
    if (volume.device_name == image) return volume;
  return {};
}

inline QByteArray file_bytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing " + path.toUtf8() + ">");
}

// Answers the next Qt file dialog as a user does: puts the path into its name field and presses
// Enter; an empty path cancels the dialog.
class file_dialog_answerer {
 public:
  explicit file_dialog_answerer(const QString& path) {
    QObject::connect(&timer_, &QTimer::timeout, [this, path] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible() || answered) return;
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!name) return;
      answered = true;
      if (path.isEmpty()) return dialog->reject();
      name->setText(path);  // typed key by key, the completer's list would take the Enter
      QTest::keyClick(name, Qt::Key_Return);
    });
    timer_.start(20);
  }
  bool answered = false;

 private:
  QTimer timer_;
};
