#pragma once
#include <QByteArray>
#include <QString>

// Saves the sectors a table repair is about to overwrite to a new file (never over an existing
// one), synced and read back: only a backup that reads back equal counts as kept. On failure the
// file is removed and `detail` says why.
bool save_sector_backup(const QString& path, const QByteArray& sectors, QString* detail);

// A backup file in the settings folder that does not exist yet, named by default_backup_name.
QString new_backup_path(const QString& drive_path, const QString& kind = QStringLiteral("mbr"));

// "<kind>-backup-<drive>-<yyyyMMdd-HHmmss>.bin", the drive's file name made safe.
QString default_backup_name(const QString& drive_path, const QString& kind = QStringLiteral("mbr"));
