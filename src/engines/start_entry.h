#pragma once
#include <QString>
#include <cstdint>

// A file a file-system scan saw, live or deleted, by the volume byte its data starts at: a deep
// scan names a file it carves from that byte after it.
struct start_entry_s {
  uint64_t first_byte = 0;  // on the volume
  uint64_t parent = 0;      // item id of the folder it is in (a directory row of the same scan)
  QString name;
  uint64_t size = 0;
  int64_t modified = 0, created = 0;  // seconds since 1970, 0 = unknown
  bool deleted = false;
};
