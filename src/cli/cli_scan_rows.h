#pragma once
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

class recovery_base_c;

// One item a scan found, as `scan` lists it and `recover` selects it.
struct scan_row_s {
  uint64_t id = 0;      // the engine's item id
  QString name;
  QStringList folders;  // names of the directories above it, from the top; empty when unknown
  QString path;         // below the volume root, '/'-joined, starting with '/'; empty when unknown
  uint64_t size = 0;
  int64_t modified = 0, created = 0;  // seconds since 1970, 0 = unknown
  uint32_t flags = 0;   // the engine's own attribute bits
  bool deleted = false, directory = false;
  QString type;         // extension of a file, in lower case
  int64_t offset = -1;  // a carved file's first byte on the volume; -1 for file-system entries
};

// The rows of a finished scan, its root left out, ordered by path.
QList<scan_row_s> scan_rows(recovery_base_c& engine);
QJsonObject scan_row_json(const scan_row_s& row);
