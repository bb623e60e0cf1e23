#pragma once
#include "ntfsscan/ntfs_scan.h"

struct TSK_FS_FILE;

// The ntfs_condition_e of a deleted file: its unnamed data's clusters, up to its size, looked up in
// the volume's cluster bitmap as it is now. Resident data is good; clusters outside the volume or
// in lost parts of the run list count as in use.
int ntfs_file_condition(TSK_FS_FILE* file);

// The volume byte where a file's unnamed data starts (its first run that is not sparse), for
// files whose data lies outside the record; -1 when it has none.
int64_t ntfs_file_first_byte(TSK_FS_FILE* file);
