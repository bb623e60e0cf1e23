#pragma once
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

// Runs a test inside a fresh working directory with its own HOME and XDG folders.
class temp_cwd {
 public:
  temp_cwd() : previous_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
    setenv("HOME", dir_.path().toLocal8Bit().constData(), 1);
    setenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toLocal8Bit().constData(), 1);
    setenv("XDG_STATE_HOME", (dir_.path() + "/state").toLocal8Bit().constData(), 1);
  }
  ~temp_cwd() { QDir::setCurrent(previous_); }
  QString path() const { return dir_.path(); }
  void write(const QString& name, const QByteArray& bytes) const {
    QFile f(dir_.path() + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }

 private:
  QTemporaryDir dir_;
  QString previous_;
};
