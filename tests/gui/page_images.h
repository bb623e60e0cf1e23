#pragma once
#include <QString>
#include <QTemporaryDir>

#include "../fixture_script.h"
#include "platform/drive_list.h"

// The page tests' disk images, made at test time by tests/fixtures/make_page_images.sh: an MBR
// disk with three partitions (disk.img) and a bare FAT32 file system (fat32.img).
class page_images {
 public:
  // Makes the images; made() tells how it went (QREQUIRE_FIXTURE).
  page_images()
      : made_(run_fixture("bash", {TOVADRIN_SOURCE_DIR "/tests/fixtures/make_page_images.sh", dir.path()})) {}
  const fixture_run_s& made() const { return made_; }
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
  fixture_run_s made_;
};
