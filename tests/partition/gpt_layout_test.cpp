/*
 * Tests GPT repair planning on in-memory disks. memory_disk lays out a complete GPT, and each
 * shape damages it in one way. The test then reads the disk through read_gpt_disk_state and asks
 * plan_gpt_repair for a plan, first without and then with leave to drop entries. It checks the
 * refusal, the repair kind and the dropped entry numbers, then applies the plan's sector runs and
 * reads the disk again. Both copies must then be valid and equal, the kept entries must match the
 * layout byte for byte, and the disk GUID and protective MBR must agree with what the shape
 * expects.
 */
#include "partition/gpt_layout.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "partition/gpt_disk_reader.h"
#include "partition/partition_item.h"
#include "platform/crc32.h"
#include "platform/gpt_header.h"
#include "platform/le_bytes.h"

namespace {

constexpr uint8_t linux_type[16] = {0xAF, 0x3D, 0xC6, 0x0F, 0x83, 0x84, 0x72, 0x47,
                                    0x8E, 0x79, 0x3D, 0x69, 0xD8, 0x47, 0x7D, 0xE4};

// One partition to lay out. linux_data picks the type bytes of linux_type and an attribute,
// otherwise the basic data type. first and last are inclusive LBAs.
struct part_s {
  bool linux_data;
  uint64_t first, last;  // in 4096-byte units on disks of 4096-byte sectors alike
  const char* name;
};

// Writes value little-endian as two 32-bit halves, the low half first.
void put_le64(uint8_t* out, uint64_t value) {
  platform::put_le32(out, static_cast<uint32_t>(value));
  platform::put_le32(out + 4, static_cast<uint32_t>(value >> 32));
}

// A disk in memory with a GPT laid out as partitioning tools do: a protective MBR, 128 entries of
// 128 bytes at LBA 2, the backup array before the backup header in the last sector. Unique GUIDs,
// names and an attribute are set so that a rebuild can be checked byte for byte.
class memory_disk {
 public:
  // entries starts as 16384 zero bytes, so every entry past parts.size() stays empty and the name
  // fields are zero-padded.
  memory_disk(uint64_t sectors, uint32_t sector_size, const std::vector<part_s>& parts)
      : ss(sector_size), bytes(sectors * sector_size), entries(128 * 128) {
    for (size_t k = 0; k < parts.size(); ++k) {
      uint8_t* e = entries.data() + k * 128;
      std::memcpy(e, parts[k].linux_data ? linux_type : basic_data_type.data(), 16);
      // Entry k gets unique GUID bytes 0x40+16k to 0x4F+16k, so entry 0 gets 0x40..0x4F and entry
      // 1 gets 0x50..0x5F.
      for (int i = 0; i < 16; ++i) e[16 + i] = uint8_t(0x40 + 16 * k + i);
      put_le64(e + 32, parts[k].first);
      put_le64(e + 40, parts[k].last);
      if (parts[k].linux_data) put_le64(e + 48, 0x8000000000000004ull);
      // The name is stored as UTF-16LE with only the low byte of each character set. The high
      // bytes come from the zeroed vector.
      for (size_t c = 0; parts[k].name[c]; ++c) e[56 + 2 * c] = uint8_t(parts[k].name[c]);
    }
    for (int i = 0; i < 16; ++i) header.disk_guid[i] = uint8_t(0xD0 + i);
    // n is the number of sectors the 16384-byte array takes: 32 at 512 bytes, 4 at 4096.
    const uint64_t n = 16384 / ss;
    header.my_lba = 1;
    header.alternate_lba = sectors - 1;
    // The usable range lies between the two array copies. On 10000 sectors of 512 bytes that is
    // 34..9966, and on 1300 sectors of 4096 bytes it is 6..1294.
    header.first_usable = 2 + n;
    header.last_usable = sectors - 2 - n;
    header.entries_lba = 2;
    header.entry_count = 128;
    header.entry_size = 128;
    header.entries_crc = platform::crc32(entries.data(), entries.size());
    uint8_t* mbr = bytes.data();
    // Protective entry in the first MBR slot: type 0xEE, start LBA 1, size sectors-1. The test's
    // last check reads this size field again after the repair.
    mbr[446 + 4] = 0xEE;
    platform::put_le32(mbr + 446 + 8, 1);
    platform::put_le32(mbr + 446 + 12, uint32_t(sectors - 1));
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    put(1, platform::gpt_header_sector(header, ss));
    put(2, entries);
    // The backup swaps my_lba and alternate_lba, and its array ends right before the last sector:
    // LBA 9967 for 10000 sectors of 512 bytes.
    platform::gpt_header_s backup = header;
    backup.my_lba = sectors - 1;
    backup.alternate_lba = 1;
    backup.entries_lba = sectors - 1 - n;
    put(backup.entries_lba, entries);
    put(sectors - 1, platform::gpt_header_sector(backup, ss));
  }

  // The count is derived from the byte size, so after shrink() it reports the shorter disk and
  // sectors()-1 moves with it.
  uint64_t sectors() const { return bytes.size() / ss; }
  void put(uint64_t lba, const std::vector<uint8_t>& data) {
    std::memcpy(bytes.data() + lba * ss, data.data(), data.size());
  }
  void zero(uint64_t lba, uint64_t count) { std::memset(bytes.data() + lba * ss, 0, count * ss); }
  // Cuts the last `by` sectors. shrink(4) on 10000 sectors removes the backup header at 9999 and
  // array sectors 9996-9998.
  void shrink(uint64_t by) { bytes.resize(bytes.size() - by * ss); }
  // Points into the array copy starting at array_lba, with entry index counted from 0.
  uint8_t* entry_at(uint64_t array_lba, int index) { return bytes.data() + array_lba * ss + index * 128; }

  // sector_size 0 means the disk's own sector size. size_guessed is passed through to tell a
  // guessed size from a known one.
  gpt_disk_state_s state(uint32_t sector_size = 0, bool size_guessed = false) const {
    const platform::byte_reader read = [this](uint64_t offset, void* out, size_t length) {
      // Compares length with the bytes left after offset rather than computing offset+length, so
      // no sum can overflow.
      if (offset > bytes.size() || length > bytes.size() - offset) return false;
      std::memcpy(out, bytes.data() + offset, length);
      return true;
    };
    gpt_disk_state_s disk;
    EXPECT_TRUE(read_gpt_disk_state(read, bytes.size(), sector_size ? sector_size : ss, size_guessed, &disk));
    return disk;
  }
  // Copies each run at run.lba in this disk's sector size. The ASSERT stops the test if a run
  // would reach past the end of the image.
  void apply(const gpt_plan_s& plan) {
    for (const sector_run_s& run : plan.runs) {
      ASSERT_LE(run.lba * ss + uint64_t(run.bytes.size()), bytes.size());
      std::memcpy(bytes.data() + run.lba * ss, run.bytes.constData(), size_t(run.bytes.size()));
    }
  }

  uint32_t ss;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> entries;  // the array as laid out
  // The primary header as first built. Its disk_guid is what the test compares against after the
  // repair.
  platform::gpt_header_s header;
};

// Each partition is 2048 sectors of 512 bytes. three_parts_4k holds the same byte ranges in
// 4096-byte units, so 2048 becomes 256.
const std::vector<part_s> three_parts = {
    {false, 2048, 4095, "WINDATA"}, {true, 4096, 6143, "linuxroot"}, {false, 6144, 8191, "NTFSDATA"}};
const std::vector<part_s> three_parts_4k = {
    {false, 256, 511, "WINDATA"}, {true, 512, 767, "linuxroot"}, {false, 768, 1023, "NTFSDATA"}};
// The last partition fills the usable sectors of a disk of 10000 sectors.
const std::vector<part_s> filling_parts = {
    {false, 2048, 4095, "WINDATA"}, {true, 4096, 6143, "linuxroot"}, {false, 6144, 9966, "NTFSDATA"}};

// A search result over the given sectors. The label "FOUND" lets a test tell an added find from a
// kept entry in the planned table.
partition_item_s find(uint64_t first, uint64_t last) {
  partition_item_s f;
  f.file_system = "FAT32";
  f.start_sector = first;
  f.end_sector = last;
  f.label = "FOUND";
  return f;
}

// One damage scenario and the plan it must produce. kept holds zero-based indexes into
// memory_disk::entries. dropped holds one-based entry numbers, so index 2 is listed as 3.
// table_size is the expected length of plan.table.
struct shape_s {
  const char* name;
  uint32_t sector_size;
  uint64_t sectors;
  const std::vector<part_s>* parts;
  std::function<void(memory_disk&)> damage;
  QList<partition_item_s> finds;
  gpt_repair_e kind;
  gpt_header_e guid_from;                   // where the disk GUID comes from
  std::optional<rewrite_status_e> refusal;  // without drop_entries
  std::vector<int> kept;                    // original entries in the written table, byte for byte
  std::vector<uint32_t> dropped;            // numbers of the old entries listed as left out
  int table_size;
  uint32_t read_as = 0;  // read with this sector size, as a guess (image file)
};

// Only the two header sectors are zeroed; both arrays stay intact.
void zero_headers(memory_disk& d) {
  d.zero(1, 1);
  d.zero(d.sectors() - 1, 1);
}

// The primary array's CRC no longer matches (a byte of an unused entry changed); the backup copy
// is gone.
void break_primary_array(memory_disk& d) {
  // Entry 100 is unused and byte 60 lies in its name field. The change alone breaks the primary
  // array's CRC.
  d.entry_at(2, 100)[60] = 'x';
  // Zeroes the backup array and the backup header together: 1+n sectors from sectors-1-n up to the
  // last sector.
  d.zero(d.sectors() - 1 - 16384 / d.ss, 1 + 16384 / d.ss);
}

// Example, "shrunk past the end of an entry": 9996 sectors leave 9962 as the last usable sector.
// NTFSDATA ends at 9966, so entry number 3 is dropped, the unconfirmed plan is refused with
// drops_entries, and two entries remain.
const shape_s shapes[] = {
    {"shrunk by 4 sectors",
     512,
     10000,
     &three_parts,
     [](memory_disk& d) { d.shrink(4); },
     {},
     gpt_repair_e::from_array,
     gpt_header_e::primary,
     {},
     {0, 1, 2},
     {},
     3},
    {"both headers zeroed",
     512,
     10000,
     &three_parts,
     zero_headers,
     {},
     gpt_repair_e::from_array,
     gpt_header_e::none,
     {},
     {0, 1, 2},
     {},
     3},
    {"both headers zeroed, 4096-byte sectors",
     4096,
     1300,
     &three_parts_4k,
     zero_headers,
     {},
     gpt_repair_e::from_array,
     gpt_header_e::none,
     {},
     {0, 1, 2},
     {},
     3},
    {"shrunk by 2 sectors of 4096 bytes",
     4096,
     1300,
     &three_parts_4k,
     [](memory_disk& d) { d.shrink(2); },
     {},
     gpt_repair_e::from_array,
     gpt_header_e::primary,
     {},
     {0, 1, 2},
     {},
     3},
    {"shrunk past the end of an entry",
     512,
     10000,
     &filling_parts,
     [](memory_disk& d) { d.shrink(4); },
     {},
     gpt_repair_e::from_array,
     gpt_header_e::primary,
     rewrite_status_e::drops_entries,
     {0, 1},
     {3},
     2},
    {"headers zeroed, the disk shrunk past an entry",
     512,
     10000,
     &filling_parts,
     [](memory_disk& d) {
       // Headers are zeroed before the shrink. In the other order, zero(sectors()-1) would hit the
       // new last sector, which lies inside the backup array.
       zero_headers(d);
       d.shrink(4);
     },
     {},
     gpt_repair_e::from_array,
     gpt_header_e::none,
     rewrite_status_e::drops_entries,
     {0, 1},
     {3},
     2},
    {"headerless arrays differ",
     512,
     10000,
     &three_parts,
     [](memory_disk& d) {
       zero_headers(d);
       // sectors()-33 is where the backup array starts on 512-byte sectors. Index 3 is its fourth
       // slot, empty in the primary copy.
       uint8_t* extra = d.entry_at(d.sectors() - 33, 3);
       std::memcpy(extra, d.entries.data(), 128);
       // The extra entry copies entry 0 with one GUID bit flipped and a new range of 9000-9100.
       // The two arrays then differ only there, and the plan lists number 4 as dropped.
       extra[16] ^= 1;
       put_le64(extra + 32, 9000);
       put_le64(extra + 40, 9100);
     },
     {},
     gpt_repair_e::from_array,
     gpt_header_e::none,
     rewrite_status_e::drops_entries,
     {0, 1, 2},
     {4},
     3},
    // The search sees FAT32 where entry 1 is (the same partition) and something inside the Linux
    // entry (left out), and finds a partition no entry has (added).
    {"primary array damaged, backup gone",
     512,
     10000,
     &three_parts,
     break_primary_array,
     {find(2048, 4095), find(4200, 4300), find(8500, 8999)},
     gpt_repair_e::from_finds,
     gpt_header_e::primary,
     {},
     {0, 1, 2},
     {},
     4},
    {"damaged array with overlapping entries",
     512,
     10000,
     &three_parts,
     [](memory_disk& d) {
       break_primary_array(d);
       // Entry number 2 now starts at 3000, inside entry 1's 2048-4095, on top of the broken
       // array. It is expected as dropped while indexes 0 and 2 are kept.
       put_le64(d.entry_at(2, 1) + 32, 3000);
     },
     {find(2048, 4095)},
     gpt_repair_e::from_finds,
     gpt_header_e::primary,
     rewrite_status_e::drops_entries,
     {0, 2},
     {2},
     2},
    {"4096-byte layout in an image read as 512",
     4096,
     1300,
     &three_parts_4k,
     zero_headers,
     {},
     gpt_repair_e::none,
     gpt_header_e::none,
     rewrite_status_e::sector_size,
     {},
     {},
     0,
     512},
    {"no GPT left at all",
     512,
     10000,
     &three_parts,
     [](memory_disk& d) {
       // Both headers and both arrays are zeroed. With no finds either, the plan can only refuse
       // with nothing_found.
       d.zero(1, 33);
       d.zero(d.sectors() - 33, 33);
     },
     {},
     gpt_repair_e::from_finds,
     gpt_header_e::none,
     rewrite_status_e::nothing_found,
     {},
     {},
     0},
};

class GptRepairShapes : public testing::TestWithParam<shape_s> {};

TEST_P(GptRepairShapes, KeepsWhatSurvives) {
  const shape_s& shape = GetParam();
  memory_disk disk(shape.sectors, shape.sector_size, *shape.parts);
  shape.damage(disk);
  // read_as 0 reads with the disk's own sector size and passes a known size, not a guessed one.
  const gpt_disk_state_s state = disk.state(shape.read_as, shape.read_as != 0);
  // The first plan has no leave to drop entries, so any drop must show up as a refusal.
  const gpt_plan_s asked = plan_gpt_repair(state, shape.finds);
  ASSERT_EQ(asked.refusal.has_value(), shape.refusal.has_value())
      << (asked.refusal ? asked.refusal->detail.toStdString() : "");
  if (shape.refusal) {
    EXPECT_EQ(asked.refusal->status, *shape.refusal) << asked.refusal->detail.toStdString();
  }
  EXPECT_EQ(asked.kind, shape.kind);
  std::vector<uint32_t> dropped;
  for (const gpt_dropped_s& d : asked.dropped) dropped.push_back(d.entry.number);
  EXPECT_EQ(dropped, shape.dropped);
  // Shapes that keep nothing are refused outright and have nothing to apply.
  if (shape.kept.empty()) return;

  // Left-out entries go only with the user's leave; the table written then is sound in both copies.
  const gpt_plan_s plan = plan_gpt_repair(state, shape.finds, true);
  ASSERT_FALSE(plan.refusal.has_value()) << plan.refusal->detail.toStdString();
  EXPECT_EQ(plan.header, shape.guid_from);
  EXPECT_EQ(plan.table.size(), shape.table_size);
  disk.apply(plan);
  // Reads the disk again at its own sector size; state() itself also expects the read to succeed.
  const gpt_disk_state_s after = disk.state();
  ASSERT_TRUE(after.primary.valid) << after.primary.problem;
  ASSERT_TRUE(after.backup.valid) << after.backup.problem;
  // After a shrink, the backup header must sit on the new last sector and the primary must point
  // to it.
  EXPECT_EQ(after.backup.header.my_lba, disk.sectors() - 1);
  EXPECT_EQ(after.primary.header.alternate_lba, disk.sectors() - 1);
  EXPECT_EQ(after.primary.entries, after.backup.entries);
  for (int k : shape.kept)
    EXPECT_EQ(std::memcmp(after.primary.entries.data() + k * 128, disk.entries.data() + k * 128, 128), 0)
        << "entry " << k + 1 << " differs";
  // The disk GUID equals the original exactly when a surviving header supplied it. With none it
  // must be new.
  EXPECT_EQ(std::memcmp(after.primary.header.disk_guid, disk.header.disk_guid, 16) == 0,
            shape.guid_from != gpt_header_e::none);
  // The protective MBR covers the disk as it now is.
  EXPECT_EQ(platform::le32(disk.bytes.data() + 446 + 12), disk.sectors() - 1);
}

// Builds the gtest parameter names from the shape names, turning every non-alphanumeric character
// into '_'.
INSTANTIATE_TEST_SUITE_P(Gpt, GptRepairShapes, testing::ValuesIn(shapes), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// A find where a kept entry starts is that entry; one inside a kept entry is left out.
TEST(GptRepair, FindsYieldToKeptEntries) {
  memory_disk disk(10000, 512, three_parts);
  break_primary_array(disk);
  // The find at 2048 starts where entry 1 starts. The find at 4200-4300 lies inside linuxroot
  // (4096-6143). The find at 8500-8999 covers free space.
  const gpt_plan_s plan =
      plan_gpt_repair(disk.state(), {find(2048, 4095), find(4200, 4300), find(8500, 8999)});
  ASSERT_EQ(plan.plan.size(), 3);
  EXPECT_EQ(plan.plan[0].skip, skip_reason_e::none);
  EXPECT_EQ(plan.plan[1].skip, skip_reason_e::overlaps);
  EXPECT_EQ(plan.plan[2].skip, skip_reason_e::none);
  // The three surviving entries come first and the added find is fourth, carrying the label as its
  // name.
  ASSERT_EQ(plan.table.size(), 4);
  EXPECT_EQ(plan.table[3].first, 8500u);
  EXPECT_EQ(plan.table[3].name, "FOUND");
  EXPECT_EQ(plan.table[1].name, "linuxroot");
}

}  // namespace
