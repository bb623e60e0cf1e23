#ifndef NTFSSCAN_NTFS_SCAN_H
#define NTFSSCAN_NTFS_SCAN_H
/* The NTFS library: lists every record of a volume's master file table, deleted or not, and
 * writes single files out. The file system is read by a helper process, so a fault on a broken
 * volume ends a scan or a write, never the caller. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A scan context: zero-filled by the caller before the first start-up. Fields not named here
 * belong to the library. */
typedef struct ntfs_scan_context_s {
  uint32_t open;   /* non-zero while the context is open */
  uint32_t failed; /* set when the listing ended early because the volume could not be read */
  int64_t total;   /* amount of work of the scan: records in the master file table */
  void* session;   /* library-private */
  uint8_t reserved1[8200];
  uint32_t progress_a; /* progress = (c + 8 * (a + b)) / total */
  uint32_t progress_b;
  uint32_t progress_c; /* records examined so far */
  uint32_t reserved2[3];
} ntfs_scan_context_s;

enum ntfs_record_flag_e { ntfs_record_directory = 0x01, ntfs_record_file = 0x02, ntfs_record_deleted = 0x80 };

/* One record of the master file table as the library returns it (576 bytes, little-endian). */
typedef struct ntfs_record_s {
  uint64_t number;    /* record number in the master file table */
  uint64_t parent;    /* record number of the directory holding the chosen name */
  uint64_t size;      /* bytes of the unnamed data stream; 0 for directories */
  int64_t created;    /* creation time, seconds since 1970 */
  int64_t changed;    /* record change time, seconds since 1970 */
  int64_t modified;   /* data modification time, seconds since 1970 */
  uint32_t flags;     /* ntfs_record_flag_e */
  uint32_t sequence;  /* sequence number of the record */
  uint16_t name[260]; /* UTF-16, NUL-terminated */
} ntfs_record_s;

/* Whether a deleted file's data can still be whole, from the volume's cluster bitmap as it is now
 * for the clusters of the file's runs (resident data is always good). */
enum ntfs_condition_e {
  ntfs_condition_unknown = 0,    /* not rated: not a deleted file, or the bitmap could not be read */
  ntfs_condition_good = 1,       /* no cluster is in use again */
  ntfs_condition_partly = 2,     /* the first cluster is free, a later one is in use again */
  ntfs_condition_overwritten = 3 /* the first cluster is in use again */
};

/* Results of ntfs_scan_startup below zero. */
enum ntfs_startup_error_e {
  ntfs_error_device = -1,    /* the device name does not resolve or cannot be opened */
  ntfs_error_helper = -2,    /* the helper program cannot be started */
  ntfs_error_not_ntfs = -3,  /* no readable NTFS file system there */
  ntfs_error_no_answer = -4, /* the helper failed or gave no answer while opening */
  ntfs_error_in_use = -5,    /* the context is already open */
  ntfs_error_source = -6,    /* a file write: the file's data could not be read from the volume */
  ntfs_error_cancelled = -7  /* a file write: the watch asked to stop part-way */
};

/* Opens a scan of the device `name` ("/dev/hd%c%d": drive letter from 'a', partition number;
 * or any name the platform layer resolves). Negative on failure, else 0 and the context is open. */
int ntfs_scan_startup(const char* name, ntfs_scan_context_s* context);
/* Fills `record` (576 bytes) with the next record that has a valid header and a file name.
 * Non-zero when it did; zero at the end, or when the helper failed (logged). */
int ntfs_scan_next(ntfs_scan_context_s* context, void* record);
/* The ntfs_condition_e of the record ntfs_scan_next returned last. */
int ntfs_scan_condition(ntfs_scan_context_s* context);
/* The volume byte where the data of the file record ntfs_scan_next returned last starts (live
 * files too); -1 for a directory, data held in the record, or when unknown. */
int64_t ntfs_scan_first_byte(ntfs_scan_context_s* context);
/* Ends the helper and frees what the context holds; the caller zero-fills it for the next scan. */
void ntfs_scan_release(ntfs_scan_context_s* context);
/* Writes the unnamed data of `record` to `destination` (created or truncated). 0 when the whole
 * file was written; else non-zero and no file is left behind. `result` (may be null) gets the
 * errno of the destination or a negative library code of the failure. */
int ntfs_recover_file(ntfs_scan_context_s* context, uint64_t record, const char* destination,
                      int32_t* result);
/* The same into `fd`, an open file the caller made and closes (and removes when this fails). */
int ntfs_recover_fd(ntfs_scan_context_s* context, uint64_t record, int fd, int32_t* result);
/* Told the size of every block ntfs_recover_fd_watched wrote; returning 0 stops the write there
 * (ntfs_error_cancelled; the helper is ended, and started again by the next call). */
typedef int (*ntfs_write_watch_fn)(void* user, uint64_t bytes);
/* ntfs_recover_fd with a watch (may be null) that sees the write's progress and may stop it. */
int ntfs_recover_fd_watched(ntfs_scan_context_s* context, uint64_t record, int fd, ntfs_write_watch_fn watch,
                            void* user, int32_t* result);

#ifdef __cplusplus
}
#endif
#endif
