#include "helper/ntfs_record_builder.h"

#include <tsk/libtsk.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

// $FILE_NAME content: parent reference at 0, name length (units) at 64, namespace at 65, name at 66.
constexpr size_t name_offset = 66;
constexpr uint8_t dos_namespace = 2;
constexpr size_t name_units = ntfs_protocol::max_name_units;

// A damaged record can hold any number where the library's structures declare an enumeration;
// loading such a number as the enumeration is undefined, so its bytes are read as an integer.
template <class Enum>
uint32_t raw_value(const Enum& field) {
  std::underlying_type_t<Enum> value;
  std::memcpy(&value, &field, sizeof value);
  return static_cast<uint32_t>(value);
}

struct name_s {
  const uint8_t* units = nullptr;  // UTF-16LE, not terminated
  size_t length = 0;
  uint64_t parent = 0;
  bool long_form = false;
};

// The name to show: the first long (Win32 or POSIX) name, else the first short one.
bool pick_attribute_name(TSK_FS_FILE* file, name_s& best) {
  bool found = false;
  int count = tsk_fs_file_attr_getsize(file);
  for (int i = 0; i < count; ++i) {
    const TSK_FS_ATTR* attr = tsk_fs_file_attr_get_idx(file, i);
    if (!attr || raw_value(attr->type) != TSK_FS_ATTR_TYPE_NTFS_FNAME ||
        !(raw_value(attr->flags) & TSK_FS_ATTR_RES) || !attr->rd.buf)
      continue;
    const size_t size =
        std::min<size_t>(attr->rd.buf_size, attr->size < 0 ? 0 : static_cast<size_t>(attr->size));
    if (size < name_offset) continue;
    const uint8_t* content = attr->rd.buf;
    name_s name;
    name.length = content[64];
    if (name.length == 0 || name_offset + 2 * name.length > size) continue;
    name.units = content + name_offset;
    name.long_form = content[65] != dos_namespace;
    for (int b = 5; b >= 0; --b) name.parent = (name.parent << 8) | content[b];
    if (!found || (name.long_form && !best.long_form)) best = name;
    found = true;
    if (best.long_form) break;
  }
  return found;
}

// UTF-8 from the Sleuth Kit's own name list, when the attributes could not be read.
size_t utf8_to_utf16(const char* text, uint16_t* out, size_t room) {
  size_t n = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s && n + 2 < room) {
    uint32_t c = *s++;
    int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    c &= more == 3 ? 0x07 : more == 2 ? 0x0F : more == 1 ? 0x1F : 0x7F;
    for (; more > 0 && (*s & 0xC0) == 0x80; --more) c = (c << 6) | (*s++ & 0x3F);
    if (more > 0) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      out[n++] = static_cast<uint16_t>(0xD800 | (c >> 10));
      out[n++] = static_cast<uint16_t>(0xDC00 | (c & 0x3FF));
    } else {
      out[n++] = static_cast<uint16_t>(c);
    }
  }
  return n;
}

}  // namespace

bool build_ntfs_record(TSK_FS_FILE* file, listed_record_s& listed) {
  const TSK_FS_META* meta = file ? file->meta : nullptr;
  if (!meta) return false;
  ntfs_protocol::record_s& record = listed.fields;
  std::memset(&record, 0, sizeof record);
  record.first_byte = -1;
  name_s name;
  if (pick_attribute_name(file, name)) {
    // A NUL unit ends the name for every reader, so the name ends there.
    const size_t units = std::min(name.length, name_units);
    size_t n = 0;
    for (; n < units; ++n) {
      const auto unit = static_cast<uint16_t>(name.units[2 * n] | (name.units[2 * n + 1] << 8));
      if (unit == 0) break;
      listed.name[n] = unit;
    }
    listed.units = static_cast<uint32_t>(n);
    record.parent = name.parent;
  } else if (meta->name2 && meta->name2->name[0]) {
    char text[sizeof meta->name2->name + 1] = {};
    std::memcpy(text, meta->name2->name, sizeof meta->name2->name);
    const size_t units = utf8_to_utf16(text, listed.name, name_units + 1);
    listed.units = static_cast<uint32_t>(std::find(listed.name, listed.name + units, 0) - listed.name);
    record.parent = meta->name2->par_inode;
  } else {
    return false;
  }
  const bool directory = raw_value(meta->type) == TSK_FS_META_TYPE_DIR;
  record.number = meta->addr;
  record.flags = directory ? ntfs_record_directory : ntfs_record_file;
  if (raw_value(meta->flags) & TSK_FS_META_FLAG_UNALLOC) record.flags |= ntfs_record_deleted;
  record.size = directory || meta->size < 0 ? 0 : static_cast<uint64_t>(meta->size);
  record.created = meta->crtime;
  record.changed = meta->ctime;
  record.modified = meta->mtime;
  record.sequence = meta->seq;
  return true;
}
