#pragma once
#include <cstdint>

#include "ntfs_protocol.h"
#include "ntfsscan/ntfs_scan.h"

struct TSK_FS_FILE;

// A record as the helper lists it: its fields and its name, cut at the first NUL unit.
struct listed_record_s {
  ntfs_protocol::record_s fields;
  uint16_t name[ntfs_protocol::max_name_units];
  uint32_t units;
};

// Fills `record` from a file the Sleuth Kit loaded from the master file table (its condition and
// first byte unknown). False when the record carries no file name (reserved or extension
// records), which the library does not list.
bool build_ntfs_record(TSK_FS_FILE* file, listed_record_s& record);
