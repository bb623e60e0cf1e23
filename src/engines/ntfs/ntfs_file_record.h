#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One run of a non-resident attribute: `length` clusters from virtual cluster `vcn`, stored from
// logical cluster `lcn` of the volume, or not stored at all (sparse: reads as zeros).
struct ntfs_run_s {
  uint64_t vcn = 0, lcn = 0, length = 0;
  bool sparse = false;
};

// What one FILE record of a master file table holds that a rebuilt tree and its files need. Read
// from a copy of the record on the disk, not through any master file table.
struct ntfs_file_record_s {
  uint64_t number = 0;    // the record's own number, as its header keeps it
  uint16_t sequence = 0;  // how often the record was used
  bool in_use = false;    // a live file or folder when the record was last written
  bool directory = false;
  uint64_t base = 0;  // an extension record's base record number; 0 for a base record
  // The chosen $FILE_NAME (the Win32 name before the DOS one): its folder's reference and name.
  bool has_name = false;
  uint64_t parent = 0;
  uint16_t parent_sequence = 0;
  std::u16string name;
  int64_t created = 0, modified = 0;  // seconds since 1970 ($STANDARD_INFORMATION)
  // The unnamed $DATA attribute, or the piece of it this record holds.
  bool has_data = false, resident = false;
  bool packed = false;      // compressed or encrypted: its clusters are not the file's bytes
  uint64_t size = 0;        // bytes of the stream (from the piece at VCN 0)
  uint64_t valid_size = 0;  // bytes written; the rest reads as zeros
  std::vector<uint8_t> resident_data;
  std::vector<ntfs_run_s> runs;
  bool has_attribute_list = false;  // its attributes continue in extension records
};

// Checks and reads one record of `size` bytes (512 to 4096, a whole number of 512-byte sectors):
// the "FILE" signature, update sequence fix-ups that match in every sector, a header and an
// attribute chain that stay inside the record. Hostile input: false when anything does not fit.
bool read_ntfs_file_record(const uint8_t* bytes, size_t size, ntfs_file_record_s* out);

// The record size a record's update sequence says it has (512 per fix-up), 0 when it says none of 512 to
// 4096.
size_t ntfs_record_size(const uint8_t* bytes);

// Decodes a runlist of at most `length` bytes whose first run starts at virtual cluster
// `first_vcn`; false when it runs past its bytes or a run leaves the 64-bit cluster range.
bool decode_ntfs_runlist(const uint8_t* runlist, size_t length, uint64_t first_vcn,
                         std::vector<ntfs_run_s>* runs);
