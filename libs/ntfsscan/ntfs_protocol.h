#pragma once
#include <cstdint>

// Messages between the NTFS library and its helper over one local socket. Each message is a
// header and `length` payload bytes; both ends run on the same host, so fields are native-endian.
// The library never trusts a length: it checks each against the message type.
namespace ntfs_protocol {

struct header_s {
  uint32_t type;
  uint32_t length;
};

enum message_e : uint32_t {
  // helper -> library
  msg_ready = 1,       // ready_s: the file system is open (or why not)
  msg_record = 2,      // one record_s, then its name: 1 .. max_name_units UTF-16 units, no NUL
  msg_batch_end = 3,   // uint64_t: the record number the next batch starts at
  msg_data = 4,        // 1 .. max_data bytes of file data
  msg_data_end = 5,    // int32_t: 0 the whole file was sent, else why not
  msg_unreadable = 7,  // unreadable_s[]: every unreadable range found so far (sent when it grew)
  msg_damaged = 8,     // uint64_t: bytes of the file just sent that were unreadable (sent as zeros)
  // library -> helper
  msg_scan = 16,  // range_s: list the records of [first, first + count)
  msg_read = 17,  // uint64_t: send the unnamed data of this record
};

struct ready_s {
  int32_t status;  // 0 open, else an ntfs_startup_error_e
  uint32_t reserved;
  uint64_t first;  // first record number of the master file table
  uint64_t end;    // one past the last record number
};

struct range_s {
  uint64_t first;
  uint64_t count;
};

// One listed record: the fields of ntfs_record_s without its name, which follows it in the message
// with as many units as it has, so a short name costs only its own bytes on the wire.
struct record_s {
  uint64_t number;
  uint64_t parent;
  uint64_t size;
  int64_t created;
  int64_t changed;
  int64_t modified;
  int64_t first_byte;  // the volume byte a file's data starts at; -1 for none or a directory
  uint32_t flags;
  uint32_t sequence;
  uint32_t condition;  // ntfs_condition_e, rated for deleted files only
  uint32_t reserved;
};

// A run of sectors of the volume the helper could not read: bytes of the volume, and the errno.
struct unreadable_s {
  uint64_t start;
  uint64_t length;
  int32_t error;
  uint32_t reserved;
};

constexpr uint32_t max_data = 256 * 1024;
constexpr uint64_t batch_records = 1024;
constexpr uint32_t max_name_units = 259;  // ntfs_record_s keeps a NUL after them

}  // namespace ntfs_protocol
