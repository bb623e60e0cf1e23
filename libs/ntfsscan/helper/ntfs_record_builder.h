#pragma once
#include "ntfsscan/ntfs_scan.h"

struct TSK_FS_FILE;

// Fills `record` from a file the Sleuth Kit loaded from the master file table. False when the
// record carries no file name (reserved or extension records), which the library does not list.
bool build_ntfs_record(TSK_FS_FILE* file, ntfs_record_s& record);
