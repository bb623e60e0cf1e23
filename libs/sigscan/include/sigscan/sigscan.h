/* The signature library: carves files of known types out of a device's raw sectors.
   Plain C interface; the engine hands it a context and a callback and reads carved files back
   through open/seek/read/close. */
#pragma once
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Called once per carved file, on the scanning thread. */
typedef void (*raw_found_callback_t)(void* user, const char* extension, uint32_t offset_low,
                                     uint32_t offset_high, uint32_t size_low, uint32_t size_high);

/* 32 bytes on 64-bit targets. The caller writes pause and state from another thread while a scan
   runs; the library writes progress. All three are accessed atomically on both sides. */
typedef struct raw_scan_context_s {
  void* user;      /* handed back to the callback */
  double progress; /* 0.0 .. 1.0, written by the scan */
  int32_t pause;   /* 1 = paused */
  int32_t state;   /* nonzero = end the scan */
  raw_found_callback_t callback;
} raw_scan_context_s;

typedef struct sc_device_s* sc_handle;

/* Loads the type table; a missing or malformed file leaves the built-in table in force and says
   so on stderr. 0 when the file was used, -1 when the built-in table is used. */
int sc_load_config(const char* path);

/* Called on the scanning thread with the context's user value and how far the scan has got: every
   sector before that byte was looked at and every file starting there was reported. Called after
   each block, when the scan stops or ends (the device size), never with a smaller value. */
typedef void (*sc_reached_callback_t)(void* user, uint32_t position_low, uint32_t position_high);

/* Scans the whole device, reporting each carved file once; returns when done or stopped (0), -1
   when the device cannot be opened, -2 when it could not be read on part-way (it went away): the
   scan ended there, after a last reached callback with that position. */
int sc_scan(raw_scan_context_s* context, const char* device_path);
/* The same from `start` (a position a reached callback gave, rounded down to a 512-byte sector):
   a scan stopped there and taken up again reports exactly the files of one uninterrupted scan.
   `reached` may be null. */
int sc_scan_from(raw_scan_context_s* context, const char* device_path, uint32_t start_low,
                 uint32_t start_high, sc_reached_callback_t reached);

/* Reading of carved files: 0 = failure. */
sc_handle sc_open(const char* device_path);
/* origin 0 = start of device; negative on failure. */
int sc_seek(sc_handle handle, uint32_t offset_low, uint32_t offset_high, int origin);
/* Bytes placed in the buffer, 0 at the end of the device, negative on a read error. */
int sc_read(sc_handle handle, void* buffer, uint32_t count);
void sc_close(sc_handle handle);

/* Where the bytes of a carved file lie and whether they pass the file's own checks, worked out
   again from the device by the walker that found it. A file split around other data is in
   several pieces; a damaged one (a picture that breaks off, a wrong checksum, media data the
   index puts outside the file) is in one run from its offset, with the reason. */
#define SC_MAX_PIECES 16
typedef struct sc_layout_s {
  uint32_t pieces;                      /* at least 1 */
  uint64_t piece_offset[SC_MAX_PIECES]; /* device byte of each piece's first byte */
  uint64_t piece_length[SC_MAX_PIECES]; /* the lengths add up to the file's size */
  int32_t checked;                      /* 1: a walker took the file again as it was reported */
  int32_t damaged;                      /* 1: its content fails its own checks */
  uint64_t damaged_at;                  /* the first byte of the file known to be wrong */
  char reason[96];                      /* why it is damaged, in English; empty when it is not */
} sc_layout_s;

/* For a file the scan reported with this extension, offset and size. Unchecked (one run, not
   damaged) when no walker takes it again, say after a change of the configuration. 0 done, -1
   on bad arguments. */
int sc_layout(sc_handle handle, const char* extension, uint64_t offset, uint64_t size, sc_layout_s* layout);

#ifdef __cplusplus
}
#endif
