#pragma once
#include <QList>
#include <QString>
#include <cstdint>

#include "engines/exfat/exfat_data_runs.h"
#include "engines/scan_condition.h"

// One directory or deleted file of an exFAT scan, keyed by the byte offset of its File entry on
// the volume (0 = the root, which has none).
struct exfat_entry_s {
  uint64_t parent = 0;  // key of the directory it was found in
  QString name;
  uint64_t size = 0;                  // the data length
  uint64_t valid_size = 0;            // bytes the owner wrote; the rest reads as zeros
  int64_t modified = 0, created = 0;  // seconds since 1970, 0 = invalid
  uint16_t attributes = 0;            // the File entry's attributes
  bool deleted = false;               // deleted, or inside a deleted directory
  exfat_data_s data;                  // where its clusters lie
  uint8_t has_files = 0;              // a file entry exists somewhere below this directory
  QList<exfat_entry_s*> children;     // entries of the same table whose parent is this entry
  scan_condition_e condition = scan_condition_e::unknown;  // a deleted file's, rated after the scan

  bool directory() const { return attributes & 0x10; }
};

// What the shared table helpers need to know about an entry.
inline uint64_t entry_parent(const exfat_entry_s& e) { return e.parent; }
inline bool entry_is_file(const exfat_entry_s& e) { return !e.directory(); }
inline QString entry_name(const exfat_entry_s& e) { return e.name; }
