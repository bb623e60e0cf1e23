#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

#include "engines/raw/carved_name.h"
#include "engines/raw/raw_record_s.h"

// The ".sav" scan file: a 256-byte header holding the device path (8-bit text, NUL-terminated),
// then the records, 32 bytes each, little-endian; valid when its size is 256 plus a positive
// multiple of 32. Behind the path's NUL the header also carries what identifies the volume and
// how far the scan got (see scan_file_info_s); a loader reading only the path never looks there,
// and files written before it existed load without it. Files that carry the block may carry the
// records' names behind the records (its record count says where they end): entries of the
// record's index, the name's source, its dates, its name and folders, zero-padded to whole
// 32-byte units so the file still is a header and whole records in size.
namespace scan_file {

constexpr qint64 header_size = 256;
// Bytes the volume block takes behind the path's NUL, and the longest device path it leaves room
// for. Files from before names were kept have a shorter block (without the record count).
constexpr qint64 info_size = 44;
constexpr qint64 max_device_path = header_size - 1 - info_size;
// A longer path (up to this) is saved with the older block, without the names.
constexpr qint64 max_device_path_unnamed = header_size - 1 - 36;

// The volume a scan was made on and how far it got. Files without the block load with has_info
// false: then nothing about the volume can be checked and the scan counts as finished.
struct scan_file_info_s {
  bool has_info = false;
  uint64_t volume_size = 0;
  uint64_t head_checksum = 0;  // of the volume's first sectors (volume_identity)
  uint64_t position = 0;       // every sector before this was looked at
  bool finished = true;        // the scan ran to the end of the volume
};

struct contents_s {
  QByteArray device_path;
  scan_file_info_s info;
  std::vector<raw_record_s> records;
  QHash<uint32_t, carved_name_s> names;  // by record index
};

// Writes the file whole under a temporary name and renames it over `path`, so a crash or a full
// disk never leaves a half-written scan file: on any failure the file that was there is kept. The
// volume block is written when info.has_info. 0 written; -1 with *reason (no records, device path
// too long for the header, the system's reason for a failed write: no space, quota, permission).
int save(const QByteArray& path, const QByteArray& device_path, const scan_file_info_s& info,
         const std::vector<raw_record_s>& records, QString* reason = nullptr,
         const QHash<uint32_t, carved_name_s>* names = nullptr);

// Asked with the header before any record is read: false (with the reason) stops the load, so a
// file naming a volume that is not here costs no time and no memory for its records.
using header_check =
    std::function<bool(const QByteArray& device_path, const scan_file_info_s& info, QString* reason)>;

// True when `path` is a valid scan file; then fills *contents. Each record's number is set to its
// position and its extension is made a safe file-name part. An empty device path, a record of
// size 0, one not wholly inside the volume the file describes, or one that does not start after
// the record before it, makes the file invalid; so does a names block that does not fit its
// records or names one twice. Names are made safe path parts. False with
// *reason, which never quotes the file's bytes.
bool load(const QByteArray& path, contents_s* contents, QString* reason = nullptr,
          const header_check& check = {});

// The extension text of a record: its field up to the NUL, at most 7 characters.
QByteArray extension_of(const raw_record_s& record);

// 8-bit text from a scan file made fit for a message: bytes outside printable ASCII as \xNN.
QString printable(const QByteArray& text);

}  // namespace scan_file
