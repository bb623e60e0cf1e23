#pragma once
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "platform/drive_list.h"

// The page tests' disk images, made at test time by tests/fixtures/make_page_images.sh: an MBR
// disk with three partitions (disk.img) and a bare FAT32 file system (fat32.img).
class page_images {
 public:
  // Makes the images; ok() tells whether it worked, log() why not.
  page_images() {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start("bash", {TOVADRIN_SOURCE_DIR "/tests/fixtures/make_page_images.sh", dir.path()});
    made = script.waitForFinished(120000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
    output = script.readAll();
  }
  bool ok() const { return made; }
  QString log() const { return output; }
  QString disk() const { return canonical("disk.img"); }
  QString fat32() const { return canonical("fat32.img"); }
  QString path(const QString& name) const { return dir.path() + "/" + name; }
  // Attaches both, as `tovadrin disk.img fat32.img` does.
  bool attach() const {
    return platform::attach_image(disk().toStdString()) >= 0 &&
           platform::attach_image(fat32().toStdString()) >= 0;
  }

 private:
  QString canonical(const QString& name) const {
    return QString::fromStdString(platform::canonical_path(path(name).toStdString()));
  }
  QTemporaryDir dir;
  bool made = false;
  QString output;
};
