#pragma once
#include <QByteArray>
#include <vector>

#include "engines/raw/raw_record_s.h"

// The ".sav" scan file: a 256-byte header holding the device path (8-bit text, NUL-padded), then
// the records, 32 bytes each, little-endian. No magic, version or checksum: a file is valid when
// its size is 256 plus a positive multiple of 32.
namespace scan_file {

constexpr qint64 header_size = 256;

// 0 written; -1 when there are no records, the path does not fit the header, or the file cannot
// be written.
int save(const QByteArray& path, const QByteArray& device_path, const std::vector<raw_record_s>& records);

// True when `path` is a valid scan file; then fills both outputs. Each record's number is set to
// its position and its extension is made a safe file-name part (see scan_file.cpp).
bool load(const QByteArray& path, QByteArray* device_path, std::vector<raw_record_s>* records);

// The extension text of a record: its field up to the NUL, at most 7 characters.
QByteArray extension_of(const raw_record_s& record);

}  // namespace scan_file
