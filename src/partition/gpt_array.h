#pragma once
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

// One entry of a GPT, as the question shows it.
struct gpt_entry_s {
  uint32_t number = 0;  // 1-based index in the array
  QString type;         // "basic data" or the type GUID
  uint64_t first = 0;
  uint64_t last = 0;
  QString name;
};

// Which header vouches for an array by its array CRC.
enum class gpt_header_e { none, primary, backup };

// Where an entry array was found.
enum class gpt_array_origin_e {
  primary_header,  // the array the sound primary header names
  backup_header,   // the array the sound backup header names
  primary_place,   // read at LBA 2, where a primary array belongs
  backup_place,    // read where a backup array belongs, before the disk's last sector
};

// An entry array that may hold the disk's partitions, as read from the disk.
struct gpt_array_s {
  gpt_array_origin_e origin = gpt_array_origin_e::primary_place;
  uint64_t lba = 0;  // its first sector
  uint32_t entry_count = 128;
  uint32_t entry_size = 128;
  std::vector<uint8_t> bytes;  // entry_count * entry_size once read
  gpt_header_e vouched_by = gpt_header_e::none;
  uint32_t crc = 0;  // the array CRC the vouching header gives

  uint64_t sectors(uint32_t sector_size) const;
  bool crc_matches() const;  // true when no header vouches for it
  const uint8_t* entry(uint32_t index) const { return bytes.data() + uint64_t{index} * entry_size; }
};

// Whether an entry is in use (its type GUID is not zero), and its first and last sector.
bool gpt_entry_used(const uint8_t* entry);
uint64_t gpt_entry_first(const uint8_t* entry);
uint64_t gpt_entry_last(const uint8_t* entry);

// The entry as the question shows it; `number` is its 1-based index.
gpt_entry_s gpt_entry_at(const uint8_t* entry, uint32_t number);

// The array holds the disk's partitions as they were: its CRC matches the header that vouches for
// it, it has a used entry, and its used entries overlap nowhere and begin behind a primary array of
// its size. Entries of an array a header vouches for may run past the disk's end (the disk
// shrank); without a header every entry must lie on the disk of `disk_sectors` sectors.
bool gpt_array_intact(const gpt_array_s& array, uint64_t disk_sectors, uint32_t sector_size);

// The array is worth keeping entries of: at least one used entry lies on the disk behind a primary
// array of its size. Sectors that never held an array hardly ever pass.
bool gpt_array_surviving(const gpt_array_s& array, uint64_t disk_sectors, uint32_t sector_size);

// Why an entry of an old array is not in the table to be written.
enum class gpt_drop_e {
  outside,      // it does not lie in the usable sectors of the table to be written
  overlaps,     // it overlaps an entry that is kept
  other_array,  // it is only in another array than the one used
  no_room,      // the table has no free entry left for it
};

struct gpt_dropped_s {
  gpt_entry_s entry;  // numbered as in its array
  gpt_drop_e reason = gpt_drop_e::outside;
};

// The language key of a drop reason.
QByteArray gpt_drop_key(gpt_drop_e reason);

// The entry array a repair writes, filled entry by entry: from old arrays (byte for byte, so type
// and unique GUIDs, names and attributes stay), then from new entries. The entries of old arrays
// it cannot keep are listed, each once.
class gpt_table_builder_c {
 public:
  gpt_table_builder_c(uint32_t entry_count, uint32_t entry_size, uint64_t first_usable, uint64_t last_usable);

  // Keeps each used entry of `array` that lies in the usable sectors and overlaps no kept entry, in
  // its own slot when that is free, else in the first free one; lists the others.
  void keep_entries(const gpt_array_s& array);
  // Lists each used entry of `array` that is not kept already, for `reason`.
  void list_left_out(const gpt_array_s& array, gpt_drop_e reason);

  // A kept entry starts at `first`.
  bool starts_at(uint64_t first) const;
  // A kept entry shares a sector with `first`-`last`.
  bool overlaps(uint64_t first, uint64_t last) const;
  // Puts a new entry (128 bytes) in the first free slot; false when none is free.
  bool add(const uint8_t* entry);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const QList<gpt_dropped_s>& dropped() const { return dropped_; }
  uint32_t entry_count() const { return count_; }
  uint32_t entry_size() const { return size_; }
  bool empty() const { return kept_.empty(); }

 private:
  uint8_t* slot(uint32_t index) { return bytes_.data() + uint64_t{index} * size_; }
  const uint8_t* slot(uint32_t index) const { return bytes_.data() + uint64_t{index} * size_; }
  bool holds(const uint8_t* entry) const;  // a kept entry equals it in its first 128 bytes
  void drop(const uint8_t* entry, uint32_t number, gpt_drop_e reason);
  uint32_t free_slot();  // the first free slot, count_ when none is
  void put(uint32_t index, const uint8_t* entry, uint32_t bytes);

  uint32_t count_, size_;
  uint64_t first_usable_, last_usable_;
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t> kept_;  // the used slots
  uint32_t next_free_ = 0;      // no slot before it is free
  QList<gpt_dropped_s> dropped_;
  std::vector<std::vector<uint8_t>> dropped_bytes_;  // the first 128 bytes of each listed entry
};
