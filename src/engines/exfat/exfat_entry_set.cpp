/*
 * Validates and decodes an exFAT File entry set from raw directory bytes. Every check, the
 * checksum included, runs before any field is copied, so a rejected set leaves *set untouched.
 */
#include "engines/exfat/exfat_entry_set.h"

#include "platform/le_bytes.h"

using platform::le16;
using platform::le32;
using platform::le64;

namespace {

constexpr size_t name_units_per_entry = 15;
constexpr uint8_t benign_secondary = 0xE0;  // types 0xE0 .. 0xFF with the in-use bit

}  // namespace

uint16_t exfat_set_checksum(const uint8_t* set, size_t entries) {
  uint16_t sum = 0;
  for (size_t i = 0; i < entries * exfat_slot; ++i) {
    // Bytes 2 and 3 of the File entry hold the checksum itself.
    if (i == 2 || i == 3) continue;
    const uint8_t byte = i % exfat_slot == 0 ? uint8_t(set[i] | exfat_in_use) : set[i];
    // Rotates the 16-bit sum right by one bit, then adds the byte.
    sum = static_cast<uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + byte);
  }
  return sum;
}

bool read_exfat_entry_set(const uint8_t* set_bytes, size_t available, exfat_set_s* set) {
  if (available < 3 || (set_bytes[0] | exfat_in_use) != exfat_file_entry) return false;
  const uint8_t in_use = set_bytes[0] & exfat_in_use;
  const size_t secondaries = set_bytes[1];
  // Needs at least a stream and one name entry, and every secondary must lie within the available
  // slots.
  if (secondaries < 2 || secondaries + 1 > available) return false;
  const uint8_t* stream = set_bytes + exfat_slot;
  const size_t name_length = stream[3];
  // The name takes 15 UTF-16 units per name entry, rounded up: a 20-unit name takes 2 entries.
  const size_t name_entries = (name_length + name_units_per_entry - 1) / name_units_per_entry;
  if (name_length == 0 || secondaries < 1 + name_entries) return false;
  for (size_t i = 1; i <= secondaries; ++i) {
    const uint8_t type = set_bytes[i * exfat_slot];
    if ((type & exfat_in_use) != in_use) return false;
    // Slot 1 must be the stream and slots 2 to 1 + name_entries the names; any later slot must be
    // a benign type of 0xE0 or above.
    const uint8_t expected = i == 1 ? exfat_stream_entry : i <= 1 + name_entries ? exfat_name_entry : 0;
    if (expected ? (type | exfat_in_use) != expected : (type | exfat_in_use) < benign_secondary) return false;
  }
  if (exfat_set_checksum(set_bytes, secondaries + 1) != le16(set_bytes + 2)) return false;

  exfat_set_s s;
  s.deleted = in_use == 0;
  s.entries = static_cast<uint8_t>(secondaries + 1);
  s.attributes = le16(set_bytes + 4);
  s.created = le32(set_bytes + 8);
  s.modified = le32(set_bytes + 12);
  s.created_10ms = set_bytes[20];
  s.modified_10ms = set_bytes[21];
  s.created_utc = set_bytes[22];
  s.modified_utc = set_bytes[23];
  s.stream_flags = stream[1];
  s.valid_length = le64(stream + 8);
  s.first_cluster = le32(stream + 20);
  s.length = le64(stream + 24);
  s.name.reserve(qsizetype(name_length));
  for (size_t i = 0; i < name_length; ++i) {
    // Unit i lies in name entry i / 15, which starts at slot 2, at byte 2 + 2 × (i % 15) of that
    // slot.
    const uint8_t* unit =
        set_bytes + (2 + i / name_units_per_entry) * exfat_slot + 2 + (i % name_units_per_entry) * 2;
    s.name += QChar(le16(unit));
  }
  *set = std::move(s);
  return true;
}
