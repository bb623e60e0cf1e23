#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "engines/scan_condition.h"

// Where a carved file's name comes from: the file system's leftover records, the file's own
// metadata, or its number alone. File-system entries have their own names (none).
enum class name_source_e : uint8_t { none, number, metadata, record };

// One item a scan found, as every front end lists, selects and writes it.
struct scan_row_s {
  uint64_t id = 0;  // the engine's item id
  QString name;
  QStringList folders;         // names of the directories above it, from the top; empty when unknown
  QList<uint64_t> folder_ids;  // their item ids, in the same order
  QString path;                // below the volume root, '/'-joined, starting with '/'; empty when unknown
  uint64_t size = 0;
  int64_t modified = 0, created = 0;  // seconds since 1970, 0 = unknown
  int64_t accessed = 0;               // last access, where the file system keeps one; 0 = unknown
  QString short_name;                 // the 8.3 name beside a long `name`, where there is one
  uint32_t flags = 0;                 // the engine's own attribute bits
  bool deleted = false, directory = false;
  QString type;         // extension of a file, in lower case
  int64_t offset = -1;  // a carved file's first byte on the volume; -1 for file-system entries
  scan_condition_e condition = scan_condition_e::unknown;  // of a deleted file's data
  name_source_e name_source = name_source_e::none;
  QString layout;  // how the engine found a deleted file's clusters, when it tells ("fat-chain", ...)
};

// The row's path below the volume root; "?/name" when its folders are unknown.
QString shown_path(const scan_row_s& row);

// "record", "metadata", "number"; empty for none.
QString name_source_text(name_source_e source);

// Lower-case extension of a file name, empty when it has none.
QString extension_of(const QString& name);
