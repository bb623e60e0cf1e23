/*
 * Checks and decodes one raw FILE record into ntfs_file_record_s. read_ntfs_file_record copies the
 * record, restores its sector ends with apply_fixups, then walks the attribute chain.
 * $STANDARD_INFORMATION gives the two times, each $FILE_NAME competes by namespace rank in
 * read_file_name, and the unnamed $DATA goes to read_data, which decodes a non-resident runlist
 * with decode_ntfs_runlist. ntfs_record_size reads only the header's fix-up count, so a scan can
 * size a candidate before reading it whole.
 */
#include "engines/ntfs/ntfs_file_record.h"

#include <algorithm>
#include <cstring>

#include "platform/le_bytes.h"

namespace {

using platform::le16;
using platform::le32;
using platform::le64;

constexpr uint32_t standard_information = 0x10, attribute_list = 0x20, file_name = 0x30, data = 0x80;
constexpr uint32_t end_marker = 0xFFFFFFFF;
// The low 48 bits of a file reference are a record number; read_file_name takes the top 16 as the
// sequence number.
constexpr uint64_t reference_mask = 0x0000FFFFFFFFFFFFull;
constexpr int64_t filetime_1970 = 116444736000000000;  // 100-ns intervals from 1601 to 1970

int64_t unix_seconds(uint64_t filetime) {
  // Zero means no date and stays 0. Example: 116444736000000000 + 25000000 gives 2; the division
  // truncates toward zero.
  return filetime == 0 ? 0 : (static_cast<int64_t>(filetime) - filetime_1970) / 10000000;
}

// Win32 and Win32-and-DOS names first, then POSIX, the DOS 8.3 name last.
int name_rank(uint8_t space) { return space == 1 || space == 3 ? 3 : space == 0 ? 2 : 1; }

// Replaces the last two bytes of every sector by their saved values, after checking they hold the
// update sequence number: a sector torn in a write does not.
bool apply_fixups(uint8_t* record, size_t size) {
  // Offset 4 holds where the update sequence array starts, offset 6 its count: the sequence number
  // plus one saved pair per sector. Example: a 1024-byte record has count 3.
  const size_t at = le16(record + 4), count = le16(record + 6);
  if (count != size / 512 + 1 || at < 0x28 || at + 2 * count > size) return false;
  for (size_t i = 1; i < count; ++i) {
    uint8_t* end = record + i * 512 - 2;
    if (std::memcmp(end, record + at, 2) != 0) return false;
    std::memcpy(end, record + at + 2 * i, 2);
  }
  return true;
}

// A name is taken only when its rank beats every earlier one, so a Win32 name replaces a DOS one
// and a second name of equal rank is ignored. Parent reference at 0, length in units at 0x40,
// namespace at 0x41, name from 0x42.
void read_file_name(const uint8_t* value, uint32_t length, ntfs_file_record_s* out, int* best) {
  if (length < 0x42) return;
  const size_t units = value[0x40];
  const int rank = name_rank(value[0x41]);
  if (units == 0 || 0x42 + units * 2 > length || rank <= *best) return;
  *best = rank;
  out->has_name = true;
  const uint64_t reference = le64(value);
  out->parent = reference & reference_mask;
  out->parent_sequence = static_cast<uint16_t>(reference >> 48);
  out->name.resize(units);
  for (size_t i = 0; i < units; ++i) out->name[i] = static_cast<char16_t>(le16(value + 0x42 + 2 * i));
}

// The unnamed $DATA attribute at `a` (`length` bytes, checked to lie in the record).
bool read_data(const uint8_t* a, uint32_t length, ntfs_file_record_s* out) {
  out->has_data = true;
  out->packed = (le16(a + 0x0C) & 0x4001) != 0;  // compressed or encrypted
  if (a[8] == 0) {
    const uint32_t size = le32(a + 0x10), offset = le16(a + 0x14);
    if (offset > length || size > length - offset) return false;
    out->resident = true;
    out->size = out->valid_size = size;
    out->resident_data.assign(a + offset, a + offset + size);
    return true;
  }
  if (length < 0x40) return false;
  const uint64_t first_vcn = le64(a + 0x10);
  const uint32_t runlist = le16(a + 0x20);
  if (runlist < 0x40 || runlist > length) return false;
  // Only the piece starting at VCN 0 carries the stream sizes; an extension piece leaves both at
  // 0.
  if (first_vcn == 0) {
    out->size = le64(a + 0x30);
    out->valid_size = std::min(le64(a + 0x38), out->size);
  }
  return decode_ntfs_runlist(a + runlist, length - runlist, first_vcn, &out->runs);
}

}  // namespace

size_t ntfs_record_size(const uint8_t* bytes) {
  const size_t count = le16(bytes + 6);
  return count >= 2 && count <= 9 ? (count - 1) * 512 : 0;
}

// Each run's header byte gives, in its low nibble, the bytes of the cluster count and, in its high
// nibble, those of a signed LCN delta from the previous run. Example: 21 10 00 01 gives 16
// clusters at LCN 256.
bool decode_ntfs_runlist(const uint8_t* p, size_t length, uint64_t first_vcn, std::vector<ntfs_run_s>* runs) {
  uint64_t vcn = first_vcn;
  int64_t lcn = 0;
  size_t at = 0;
  while (at < length && p[at] != 0) {
    const unsigned count_bytes = p[at] & 0x0F, offset_bytes = p[at] >> 4;
    if (count_bytes == 0 || count_bytes > 8 || offset_bytes > 8 ||
        at + 1 + count_bytes + offset_bytes > length)
      return false;
    uint64_t count = 0;
    for (unsigned i = 0; i < count_bytes; ++i) count |= uint64_t{p[at + 1 + i]} << (8 * i);
    ntfs_run_s run{vcn, 0, count, offset_bytes == 0};
    if (!run.sparse) {
      uint64_t delta = 0;
      for (unsigned i = 0; i < offset_bytes; ++i) delta |= uint64_t{p[at + 1 + count_bytes + i]} << (8 * i);
      // Sign-extends the delta: a one-byte 0xFF becomes -1.
      if (offset_bytes < 8 && (delta >> (8 * offset_bytes - 1)) & 1)
        delta |= ~uint64_t{0} << (8 * offset_bytes);
      const auto step = static_cast<int64_t>(delta);
      if ((step > 0 && lcn > INT64_MAX - step) || lcn + step < 0) return false;
      lcn += step;
      run.lcn = static_cast<uint64_t>(lcn);
    }
    if (count == 0 || count > UINT64_MAX - vcn) return false;
    vcn += count;
    runs->push_back(run);
    at += 1 + count_bytes + offset_bytes;
  }
  return true;
}

bool read_ntfs_file_record(const uint8_t* bytes, size_t size, ntfs_file_record_s* out) {
  if (size < 512 || size > 4096 || size % 512 != 0 || std::memcmp(bytes, "FILE", 4) != 0 ||
      ntfs_record_size(bytes) != size)
    return false;
  // Fix-ups rewrite the sector ends, so they work on this copy; size is at most 4096 by now.
  uint8_t record[4096];
  std::memcpy(record, bytes, size);
  if (!apply_fixups(record, size)) return false;
  *out = {};
  const uint16_t flags = le16(record + 0x16);
  const size_t used = le32(record + 0x18);
  size_t at = le16(record + 0x14);
  if (used > size || at < 0x30 || at >= used) return false;
  out->sequence = le16(record + 0x10);
  out->in_use = flags & 0x01;
  out->directory = flags & 0x02;
  out->base = le64(record + 0x20) & reference_mask;
  out->number = le32(record + 0x2C);  // NTFS 3.1 keeps it; the update sequence then starts at 0x30
  // The record number is read from 0x2C only when the update sequence starts at 0x30 or later;
  // other records are refused.
  if (le16(record + 4) < 0x30) return false;
  int best_name = 0;
  while (at + 8 <= used) {
    const uint8_t* a = record + at;
    const uint32_t type = le32(a), length = le32(a + 4);
    // A chain that ends is kept only if it gave a name, belongs to a base record, or held data.
    if (type == end_marker) return out->has_name || out->base != 0 || out->has_data;
    // A length of at least 0x18 that stays inside the used bytes keeps the walk moving forward and
    // in bounds.
    if (length < 0x18 || length % 8 != 0 || length > used - at) return false;
    const bool resident = a[8] == 0;
    const uint32_t value_length = le32(a + 0x10), value_offset = le16(a + 0x14);
    const bool value_fits = resident && value_offset <= length && value_length <= length - value_offset;
    const uint8_t* value = a + value_offset;
    if (type == standard_information && value_fits && value_length >= 0x20) {
      out->created = unix_seconds(le64(value));
      out->modified = unix_seconds(le64(value + 8));
    } else if (type == file_name && value_fits) {
      read_file_name(value, value_length, out, &best_name);
    } else if (type == attribute_list) {
      out->has_attribute_list = true;
    } else if (type == data && a[9] == 0 && !read_data(a, length, out)) {
      return false;
    }
    at += length;
  }
  return false;  // no end marker inside the used bytes
}
