/*
 * Saves the sectors a rewrite is about to overwrite and names the backup files. save_sector_backup
 * creates only new files, syncs them and reads them back. new_backup_path builds a name with
 * default_backup_name in the settings folder and numbers it until the file does not exist.
 */
#include "partition/sector_backup.h"

#include <unistd.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "platform/paths.h"

bool save_sector_backup(const QString& path, const QByteArray& sectors, QString* detail) {
  QFile file(path);
  // NewOnly makes the open fail when the file already exists, so an earlier backup is never
  // overwritten.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    *detail = path + ": " + file.errorString();
    return false;
  }
  // fsync follows flush so the bytes reach the disk before the sector they copy is overwritten.
  bool ok = file.write(sectors) == sectors.size() && file.flush() && fsync(file.handle()) == 0;
  if (!ok) *detail = path + ": " + file.errorString();
  file.close();
  if (ok) {
    QFile check(path);
    ok = check.open(QIODevice::ReadOnly) && check.readAll() == sectors;
    if (!ok) *detail = path + ": the backup does not read back as written";
  }
  // A failed or unequal backup is removed, so any backup file left in place is a good one.
  if (!ok) QFile::remove(path);
  return ok;
}

QString default_backup_name(const QString& drive_path, const QString& kind) {
  QString drive = QFileInfo(drive_path).fileName();
  for (QChar& c : drive) {
    // Every character but letters, digits, '.', '-' and '_' becomes '_'.
    if (!c.isLetterOrNumber() && c != '.' && c != '-' && c != '_') c = '_';
  }
  return QString("%1-backup-%2-%3.bin")
      .arg(kind, drive, QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss"));
}

QString new_backup_path(const QString& drive_path, const QString& kind) {
  const QString folder = QString::fromStdString(platform::config_dir());
  platform::make_dirs(folder.toStdString());
  const QString name = default_backup_name(drive_path, kind);
  QString path = folder + "/" + name;
  // chopped(4) drops ".bin". For example, if "x.bin" exists, the next tries are "x-2.bin", then
  // "x-3.bin".
  for (int n = 2; QFileInfo::exists(path); ++n)
    path = folder + "/" + name.chopped(4) + QString("-%1.bin").arg(n);
  return path;
}
