#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <string_view>

#include "engines/scan_condition.h"

// One directory or deleted file of a FAT scan, keyed by its start cluster (0 = the root). Kept
// small (a volume may hold millions): its names live in the engine's name arena.
struct fat_entry_s {
  uint32_t start_cluster = 0;
  uint32_t parent = 0;  // start cluster of the directory it was found in; 0 = root
  uint32_t size = 0;
  uint8_t attributes = 0;  // FAT attribute byte; 0x40 marks a deleted (or inherited) entry
  uint8_t in_deleted_directory = 0;
  uint8_t has_files = 0;  // a file entry exists somewhere below this directory
  // A deleted file's, rated after the scan; overwritten for a deleted folder whose cluster holds
  // other data now (it is listed without children).
  scan_condition_e condition = scan_condition_e::unknown;
  int64_t modified = 0;  // seconds since 1970, the FAT time read as local time; 0 = invalid
  int64_t created = 0;
  int64_t accessed = 0;  // the access date at midnight, local time; 0 = invalid
  // NUL-terminated, owned by the engine's name arena (or static): the long name, else the short
  // name, whose first character is '#' when the entry is deleted (that character is lost with the
  // deletion); at most 259 characters.
  const char16_t* name = u"";
  const char16_t* short_name = u"";  // the 8.3 name when `name` is the long name, else empty
  QList<fat_entry_s*> children;      // entries of the same table whose parent is this entry
};

enum fat_attribute_e : uint8_t {
  fat_read_only = 0x01,
  fat_hidden = 0x02,
  fat_system = 0x04,
  fat_volume_label = 0x08,
  fat_directory = 0x10,
  fat_archive = 0x20,
  fat_deleted = 0x40,
  fat_long_name = 0x0F,
};

// What the shared table helpers need to know about an entry.
inline uint64_t entry_key(const fat_entry_s& e) { return e.start_cluster; }
inline uint64_t entry_parent(const fat_entry_s& e) { return e.parent; }
inline bool entry_is_file(const fat_entry_s& e) { return (e.attributes & fat_directory) == 0; }
inline QString entry_name(const fat_entry_s& e) { return QString::fromUtf16(e.name); }
inline std::u16string_view entry_name_view(const fat_entry_s& e) { return e.name; }
