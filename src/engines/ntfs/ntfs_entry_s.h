#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <cstring>

#include "engines/scan_condition.h"

// One record of an NTFS scan, keyed by its master-file-table record number (5 = the root). The
// 576-byte record is filled by the NTFS library; the program reads only the fields below.
struct ntfs_entry_s {
  static constexpr size_t record_size = 576;
  enum offset_e : size_t {
    at_number = 0,
    at_parent = 8,
    at_size = 16,
    at_second_time = 24,
    at_first_time = 40,
    at_flags = 48,
    at_name = 56
  };
  enum flag_e : uint32_t { flag_directory = 0x01, flag_file = 0x02, flag_deleted = 0x80 };

  alignas(8) uint8_t record[record_size] = {};
  uint8_t has_files = 0;
  QList<ntfs_entry_s*> children;
  scan_condition_e condition = scan_condition_e::unknown;  // a deleted file's, as the library rated it

  uint64_t number() const { return get<uint64_t>(at_number); }
  uint64_t parent() const { return get<uint64_t>(at_parent); }
  uint64_t size() const { return get<uint64_t>(at_size); }
  int64_t first_time() const { return get<int64_t>(at_first_time); }    // first date column
  int64_t second_time() const { return get<int64_t>(at_second_time); }  // second date column
  uint32_t flags() const { return get<uint32_t>(at_flags); }
  QString name() const;  // up to the first NUL unit or the end of the record

  template <class T>
  T get(size_t offset) const {  // little-endian hosts only
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
  }
  template <class T>
  void set(size_t offset, T value) {
    std::memcpy(record + offset, &value, sizeof value);
  }
};

inline QString ntfs_entry_s::name() const {
  constexpr size_t units = (record_size - at_name) / 2;
  char16_t text[units];
  std::memcpy(text, record + at_name, sizeof text);
  size_t n = 0;
  while (n < units && text[n] != 0) ++n;
  return QString::fromUtf16(text, static_cast<qsizetype>(n));
}

inline uint64_t entry_parent(const ntfs_entry_s& e) { return e.parent(); }
inline bool entry_is_file(const ntfs_entry_s& e) { return (e.flags() & ntfs_entry_s::flag_file) != 0; }
inline QString entry_name(const ntfs_entry_s& e) { return e.name(); }
