#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <string_view>

#include "engines/scan_condition.h"

// One record of an NTFS scan, keyed by its master-file-table record number (5 = the root). Kept
// small (a volume may hold millions): its name lives in the engine's name arena.
struct ntfs_entry_s {
  enum flag_e : uint32_t { flag_directory = 0x01, flag_file = 0x02, flag_deleted = 0x80 };

  uint64_t record_number = 0;
  uint64_t parent_number = 0;       // record number of the directory holding the chosen name
  uint64_t data_size = 0;           // bytes of the unnamed data stream; 0 for directories
  int64_t modified = 0;             // seconds since 1970: the first date column
  int64_t created = 0;              // the second date column
  const char16_t* name_text = u"";  // NUL-terminated, owned by the engine's name arena (or static)
  uint32_t record_flags = 0;        // flag_e
  uint8_t has_files = 0;
  scan_condition_e condition = scan_condition_e::unknown;  // a deleted file's, as the library rated it
  QList<ntfs_entry_s*> children;

  uint64_t number() const { return record_number; }
  uint64_t parent() const { return parent_number; }
  uint64_t size() const { return data_size; }
  int64_t first_time() const { return modified; }
  int64_t second_time() const { return created; }
  uint32_t flags() const { return record_flags; }
  QString name() const { return QString::fromUtf16(name_text); }
};

inline uint64_t entry_key(const ntfs_entry_s& e) { return e.number(); }
inline uint64_t entry_parent(const ntfs_entry_s& e) { return e.parent(); }
inline bool entry_is_file(const ntfs_entry_s& e) { return (e.flags() & ntfs_entry_s::flag_file) != 0; }
inline QString entry_name(const ntfs_entry_s& e) { return e.name(); }
inline std::u16string_view entry_name_view(const ntfs_entry_s& e) { return e.name_text; }
