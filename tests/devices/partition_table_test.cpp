/*
 * Checks read_partition_table against MBR and GPT layouts written sector by sector into a
 * test_disk, and against third-party image files opened as devices. Each test writes entries into
 * the in-memory disk, sometimes damages them, reads the table back, and compares the scheme, the
 * sector size, the problem text and each partition's number, start and length through
 * expect_partitions. The damage cases share one rule: reading ends, sound partitions found before
 * the fault are kept, and problem is not empty. The GPT tests also check whether the primary or
 * the backup copy was used.
 */
#include "platform/partition_table.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/device.h"
#include "test_disk.h"
#include "test_files.h"

using platform::partition_table_s;
using platform::table_scheme;

namespace {

// One expected partition: the number the reader gives it, its first sector, and its length in
// sectors rather than its last sector.
struct expected_s {
  uint32_t number;
  uint64_t start;
  uint64_t count;
};

void expect_partitions(const partition_table_s& table, const std::vector<expected_s>& want) {
  // ASSERT here returns only from this helper, so the loop below never indexes past the shorter
  // list while the calling test goes on. A count mismatch prints the reader's problem text, which
  // usually explains it.
  ASSERT_EQ(table.partitions.size(), want.size()) << table.problem;
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(table.partitions[i].number, want[i].number) << i;
    EXPECT_EQ(table.partitions[i].start_sector, want[i].start) << i;
    EXPECT_EQ(table.partitions[i].sector_count, want[i].count) << i;
  }
}

// MBR with a primary at 2048 and an extended partition at 4096 whose chain holds two logicals.
test_disk mbr_with_chain() {
  // 8192 sectors of 512 bytes. A logical's start is relative to its own extended record, but a
  // link to the next record is relative to the extended partition's start. So the second record
  // lands at 4096 + 2048 = 6144.
  test_disk d(8192);
  d.entry(0, 0, 0x0C, 2048, 2048);
  d.entry(0, 1, 0x05, 4096, 4096);
  d.entry(4096, 0, 0x07, 63, 1000);    // logical 5 at 4096 + 63
  d.entry(4096, 1, 0x05, 2048, 2048);  // next record at 4096 + 2048
  d.entry(6144, 0, 0x83, 63, 500);     // logical 6 at 6144 + 63
  return d;
}

}  // namespace

TEST(partition_table, mbr_primaries_and_extended_chain_numbered_as_linux) {
  partition_table_s t = mbr_with_chain().read();
  EXPECT_EQ(t.scheme, table_scheme::mbr);
  EXPECT_EQ(t.sector_size, 512u);
  EXPECT_TRUE(t.problem.empty()) << t.problem;
  // The extended entry itself is listed as partition 2. Logicals are numbered from 5 even though
  // slots 3 and 4 are empty, and their starts are absolute: 4096 + 63 = 4159 and 6144 + 63 = 6207.
  expect_partitions(t, {{1, 2048, 2048}, {2, 4096, 4096}, {5, 4159, 1000}, {6, 6207, 500}});
  EXPECT_TRUE(platform::is_extended_type(t.partitions[1].type));
  EXPECT_EQ(t.partitions[2].type, 0x07);
}

// Hostile chains: each must end, keep what was sound before the fault, and say what was wrong.
TEST(partition_table, hostile_extended_chains_end) {
  // damage can be a plain function pointer because none of these lambdas capture anything.
  // logicals holds only what follows the two primaries, which every case keeps.
  struct case_s {
    const char* name;
    void (*damage)(test_disk&);
    std::vector<expected_s> logicals;
  };
  // Every case damages the second record at 6144. A link of 2048 from 4096 makes that record point
  // to itself, and a link of 0 points back to 4096, so both loops must be caught. 0xFFFFFF00 +
  // 4096 lies far beyond 8192 sectors. A cleared byte 510 removes the signature and loses logical
  // 6 with its record. A logical start of 6144 + 0x7FFFFFFF is off the disk, so only that logical
  // is dropped.
  const case_s cases[] = {
      {"link to itself",
       [](test_disk& d) { d.entry(6144, 1, 0x05, 2048, 2048); },
       {{5, 4159, 1000}, {6, 6207, 500}}},
      {"link back to the first record",
       [](test_disk& d) { d.entry(6144, 1, 0x05, 0, 2048); },
       {{5, 4159, 1000}, {6, 6207, 500}}},
      {"link past the end",
       [](test_disk& d) { d.entry(6144, 1, 0x05, 0xFFFFFF00u, 1); },
       {{5, 4159, 1000}, {6, 6207, 500}}},
      {"record without signature", [](test_disk& d) { d.at(6144)[510] = 0; }, {{5, 4159, 1000}}},
      {"logical past the end",
       [](test_disk& d) { d.entry(6144, 0, 0x83, 0x7FFFFFFF, 10); },
       {{5, 4159, 1000}}},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh disk, so damage from one case never carries into the next.
    test_disk d = mbr_with_chain();
    c.damage(d);
    partition_table_s t = d.read();
    std::vector<expected_s> want = {{1, 2048, 2048}, {2, 4096, 4096}};
    want.insert(want.end(), c.logicals.begin(), c.logicals.end());
    expect_partitions(t, want);
    EXPECT_FALSE(t.problem.empty());
  }
}

TEST(partition_table, chain_of_many_records_stops_at_the_partition_limit) {
  test_disk d(4096);
  // The extended partition starts at sector 1. Record i sits at 1 + 2i, holds a one-sector logical
  // right after itself, and links by (i + 1) * 2 to the next record. Four hundred records would
  // number logicals up to 404, so the read must stop with 255 as the last number and report why.
  d.entry(0, 0, 0x05, 1, 4000);
  for (uint32_t i = 0; i < 400; ++i) {
    d.entry(1 + i * 2, 0, 0x83, 1, 1);
    d.entry(1 + i * 2, 1, 0x05, (i + 1) * 2, 2);
  }
  partition_table_s t = d.read();
  EXPECT_EQ(t.partitions.back().number, 255u);
  EXPECT_FALSE(t.problem.empty());
}

TEST(partition_table, primaries_past_the_end_are_dropped_or_clipped) {
  // On a 1000-sector disk, partition 2 would cover 900 to 1399, so it is cut to the 100 sectors
  // that exist. Partition 3 starts at 5000, so it is dropped and named in the problem. Partition 4
  // has zero sectors and is left out.
  test_disk d(1000);
  d.entry(0, 0, 0x83, 100, 100);
  d.entry(0, 1, 0x83, 900, 500);  // runs past the end: cut to 100
  d.entry(0, 2, 0x83, 5000, 10);  // starts past the end: dropped
  d.entry(0, 3, 0x83, 200, 0);    // empty
  partition_table_s t = d.read();
  expect_partitions(t, {{1, 100, 100}, {2, 900, 100}});
  EXPECT_NE(t.problem.find("partition 3"), std::string::npos) << t.problem;
}

TEST(partition_table, unpartitioned_sectors_have_no_table) {
  test_disk fat(100);
  // The first sector gets boot bytes and the signature at 510 and 511, but its entry area stays
  // zero. The signature alone must not make it an MBR.
  const uint8_t boot[] = {0xEB, 0x3C, 0x90, 'm',  'k',  'f',  's',  '.', 'f',
                          'a',  't',  0x00, 0x02, 0x04, 0x04, 0x00, 0x02};
  std::memcpy(fat.at(0), boot, sizeof boot);
  fat.at(0)[21] = 0xF8;
  fat.at(0)[510] = 0x55, fat.at(0)[511] = 0xAA;
  EXPECT_EQ(fat.read().scheme, table_scheme::none);

  test_disk ntfs(100);
  // With "NTFS    " at byte 3, even an entry that looks valid must not yield an MBR.
  std::memcpy(ntfs.at(0) + 3, "NTFS    ", 8);
  ntfs.entry(0, 0, 0x07, 1, 50);  // boot code that happens to look like an entry
  EXPECT_EQ(ntfs.read().scheme, table_scheme::none);

  // An all-zero disk has no signature.
  test_disk blank(100);
  EXPECT_EQ(blank.read().scheme, table_scheme::none);
  // The disk holds no bytes while the size passed claims 100, so the reader returns false for
  // every read. The scheme must still come out as none.
  test_disk tiny(0);
  EXPECT_EQ(platform::read_partition_table(tiny.reader(), 100, 512).scheme, table_scheme::none);
}

TEST(partition_table, gpt_entries_keep_their_index_as_number) {
  test_disk d(4096);
  // The protective entry spans sectors 1 to 4095. 128 entries of 128 bytes fill 32 sectors, so the
  // primary array covers 2 to 33 and the first usable sector is 34. The backup array at 4063 ends
  // at 4094, right before the backup header at 4095. Entry ranges are inclusive, so 2048 to 2147
  // is 100 sectors.
  d.entry(0, 0, 0xEE, 1, 4095);
  d.gpt_entry(2, 0, 2048, 2147);
  d.gpt_entry(2, 2, 3000, 3999);  // entry 2 unused: this one is partition 3
  d.gpt(1, 2, 128, 34, 4062);
  // The copy must come before gpt() seals LBA 4095, because sealing computes the backup's array
  // CRC over whatever lies at 4063.
  std::memcpy(d.at(4063), d.at(2), 32 * 512);  // the backup copy
  d.gpt(4095, 4063, 128, 34, 4062);
  partition_table_s t = d.read();
  EXPECT_EQ(t.scheme, table_scheme::gpt);
  EXPECT_EQ(t.gpt_copy, platform::gpt_copy_used::primary);
  EXPECT_TRUE(t.problem.empty()) << t.problem;
  expect_partitions(t, {{1, 2048, 100}, {3, 3000, 1000}});
  // The type GUID is compared as upper-case dashed text.
  EXPECT_EQ(t.partitions[0].type_guid, "EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
}

TEST(partition_table, damaged_primary_gpt_falls_back_to_the_backup) {
  // Only the backup copy is built. The primary header gets its signature but no fields or CRC, so
  // it fails its checks and the backup must be read, with problem saying so.
  test_disk d(4096);
  d.entry(0, 0, 0xEE, 1, 4095);
  d.gpt_entry(4063, 0, 2048, 2147);
  d.gpt(4095, 4063, 128, 34, 4062);
  std::memcpy(d.at(1), "EFI PART", 8);  // a primary header with a wrong CRC
  partition_table_s t = d.read();
  EXPECT_EQ(t.scheme, table_scheme::gpt);
  EXPECT_EQ(t.gpt_copy, platform::gpt_copy_used::backup);
  expect_partitions(t, {{1, 2048, 100}});
  EXPECT_NE(t.problem.find("backup"), std::string::npos);
}

// Each check of a copy: a primary that fails one is not read, the backup is, and the problem
// names what failed; a damaged backup behind a sound primary is reported too.
TEST(partition_table, gpt_copies_are_checked_whole) {
  // damage is a std::function because several lambdas capture reseal by reference, which a plain
  // function pointer cannot hold.
  struct case_s {
    const char* name;
    std::function<void(test_disk&)> damage;
    platform::gpt_copy_used used;
    const char* problem;
  };
  // Rewrites one 64-bit header field and recomputes both CRCs, so only that field's own
  // consistency check can fail.
  auto reseal = [](test_disk& d, uint64_t lba, size_t offset, uint64_t value) {
    test_disk::put64(d.at(lba) + offset, value);
    d.seal_gpt(lba);
  };
  // Byte 40 of LBA 1 is the first-usable field, flipped without resealing, so the header CRC
  // fails. Byte 40 of LBA 2 falls in entry 0's last LBA, so the array CRC fails. The resealed
  // cases do the following: place the header at 2, point the alternate at 4000 instead of 4095,
  // set first usable to 1 over the header, or move the array to 100 inside 34 to 4062, where the
  // resealed CRC over zeros still matches. The backup cases keep the primary in use but must still
  // report the backup.
  const case_s cases[] = {
      {"header CRC", [](test_disk& d) { d.at(1)[40] ^= 1; }, platform::gpt_copy_used::backup, "header CRC"},
      {"array CRC", [](test_disk& d) { d.at(2)[40] ^= 1; }, platform::gpt_copy_used::backup, "array CRC"},
      {"my LBA", [&](test_disk& d) { reseal(d, 1, 24, 2); }, platform::gpt_copy_used::backup, "stands at"},
      {"alternate LBA", [&](test_disk& d) { reseal(d, 1, 32, 4000); }, platform::gpt_copy_used::backup,
       "alternate LBA"},
      {"usable area over the header", [&](test_disk& d) { reseal(d, 1, 40, 1); },
       platform::gpt_copy_used::backup, "covers a header"},
      {"array in the usable area", [&](test_disk& d) { reseal(d, 1, 72, 100); },
       platform::gpt_copy_used::backup, "usable area"},
      {"backup array CRC", [](test_disk& d) { d.at(4063)[40] ^= 1; }, platform::gpt_copy_used::primary,
       "backup GPT is damaged"},
      {"backup alternate LBA", [&](test_disk& d) { reseal(d, 4095, 32, 4095); },
       platform::gpt_copy_used::primary, "backup GPT is damaged"},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    test_disk d(4096);
    d.entry(0, 0, 0xEE, 1, 4095);
    d.gpt_entry(2, 0, 2048, 2147);
    d.gpt(1, 2, 128, 34, 4062);
    std::memcpy(d.at(4063), d.at(2), 32 * 512);
    d.gpt(4095, 4063, 128, 34, 4062);
    c.damage(d);
    partition_table_s t = d.read();
    EXPECT_EQ(t.gpt_copy, c.used);
    // Every case yields the same single partition, whichever copy was read.
    expect_partitions(t, {{1, 2048, 100}});
    EXPECT_NE(t.problem.find(c.problem), std::string::npos) << t.problem;
  }
}

// Absurd or inconsistent headers: no huge allocation, no hang, no partitions from a lie.
TEST(partition_table, hostile_gpt_headers_are_refused) {
  // Only a primary is written and no backup, so rejecting its header must leave no partitions at
  // all. 0x7FFFFFFF entries of 128 bytes would need about 256 GiB, against a 2 MiB disk.
  struct case_s {
    const char* name;
    uint32_t count;
    uint64_t array_lba;
    uint32_t entry_size;
  };
  const case_s cases[] = {
      {"two billion entries", 0x7FFFFFFF, 2, 128},
      {"entry array past the end", 128, 100000, 128},
      {"entry size too small", 128, 2, 16},
      {"entry size huge", 4, 2, 0x10000000},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    test_disk d(4096);
    d.entry(0, 0, 0xEE, 1, 4095);
    d.gpt_entry(2, 0, 2048, 2147);
    d.gpt(1, c.array_lba, c.count, 34, 4062);
    // The entry size overwrites the 128 that gpt() wrote, so the header is resealed. seal_gpt
    // hashes 128-byte entries and skips the array CRC when the array does not fit, so the reader's
    // own checks must reject these headers.
    test_disk::put32(d.at(1) + 84, c.entry_size);
    d.seal_gpt(1);
    partition_table_s t = d.read();
    EXPECT_TRUE(t.partitions.empty());
    EXPECT_FALSE(t.problem.empty());
  }
}

TEST(partition_table, gpt_entry_outside_the_usable_area_is_reported) {
  test_disk d(4096);
  d.entry(0, 0, 0xEE, 1, 4095);
  d.gpt_entry(2, 0, 3000, 2000);  // last before first: dropped
  d.gpt_entry(2, 1, 4000, 9000);  // past the end: clipped
  d.gpt(1, 2, 128, 34, 4062);
  partition_table_s t = d.read();
  // Index 0 ends before it starts and is dropped. Index 1, from 4000 to 9000, is cut at the disk's
  // last sector 4095, giving 96 sectors numbered 2. The cut is at the disk's end, not at the last
  // usable sector 4062.
  expect_partitions(t, {{2, 4000, 96}});
  EXPECT_FALSE(t.problem.empty());
}

TEST(partition_table, sector_size_of_images) {
  // GPT header at byte 4096 and none at 512: a 4096-byte-sector image.
  test_disk gpt4k(512, 4096);
  gpt4k.entry(0, 0, 0xEE, 1, 511);
  gpt4k.gpt_entry(2, 0, 256, 299);
  // One 4096-byte sector holds all 32 entries of 128 bytes. Entry 256 to 299 gives 44 sectors.
  gpt4k.gpt(1, 2, 32, 6, 505);
  partition_table_s t = gpt4k.read();
  EXPECT_EQ(t.sector_size, 4096u);
  expect_partitions(t, {{1, 256, 44}});

  // An MBR whose extended boot record only stands where 4096-byte sectors put it.
  test_disk mbr4k(256, 4096);
  // The extended record at sector 126 sits at byte 516096 with 4096-byte sectors. Read as a
  // 512-byte sector, 126 is zero, so only the larger size finds a chain. The logical starts at 126
  // + 2 = 128.
  mbr4k.entry(0, 0, 0x83, 1, 100);
  mbr4k.entry(0, 1, 0x05, 126, 130);
  mbr4k.entry(126, 0, 0x83, 2, 50);
  t = mbr4k.read();
  EXPECT_EQ(t.sector_size, 4096u);
  expect_partitions(t, {{1, 1, 100}, {2, 126, 130}, {5, 128, 50}});

  // A block device's own sector size is taken as given.
  EXPECT_EQ(mbr4k.read(4096).sector_size, 4096u);
  EXPECT_EQ(mbr_with_chain().read(512).sector_size, 512u);
}

// Real tables made by other tools (skipped when the samples are absent).
TEST(partition_table, third_party_samples) {
  struct case_s {
    const char* file;
    table_scheme scheme;
    uint32_t sector_size;
    std::vector<expected_s> partitions;
  };
  const case_s cases[] = {
      {"dfir_ntfs/mbr-512-p1e2.bin.gz",
       table_scheme::mbr,
       512,
       {{1, 1, 1024}, {2, 1025, 1023}, {5, 2, 511}, {6, 514, 511}}},
      {"dfir_ntfs/mbr-512-p1e2_2.bin.gz",
       table_scheme::mbr,
       512,
       {{1, 1, 64}, {2, 65, 1983}, {5, 66, 35}, {6, 102, 1946}}},
      {"dfir_ntfs/mbr-4096-p1e0.bin.gz", table_scheme::mbr, 4096, {{1, 1, 125}, {2, 126, 130}}},
      {"dfir_ntfs/mbr-4096-p1e1.bin.gz", table_scheme::mbr, 4096, {{1, 3, 2}, {2, 8, 4}, {5, 9, 2}}},
      {"dfir_ntfs/gpt-512-0p.raw.gz", table_scheme::gpt, 512, {}},
      {"dfir_ntfs/gpt-512-3p.raw.gz", table_scheme::gpt, 512, {{1, 34, 31}, {2, 65, 64}, {3, 129, 1886}}},
      {"dfir_ntfs/ntfs_index.raw.gz", table_scheme::mbr, 512, {{1, 128, 59392}}},
      {"dfir_ntfs/fat16.raw.gz", table_scheme::none, 512, {}},
      {"dfvfs/mbr.raw.gz", table_scheme::mbr, 512, {{1, 1, 129}, {2, 130, 8062}, {5, 131, 129}}},
      {"dfvfs/tsk_volume_system.raw", table_scheme::mbr, 512, {{1, 1, 350}, {2, 351, 2529}, {5, 352, 2528}}},
      {"gpt/gpt-disk.img", table_scheme::gpt, 512, {{1, 34, 1}, {2, 35, 4}}},
      {"ntfs/testfs1", table_scheme::none, 512, {}},
  };
  // Samples are counted so that the test is skipped only when none is present; a partial set still
  // checks what it has.
  int found = 0;
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = test_files::get().third_party(c.file);
    // An empty path means the sample is absent or could not be expanded.
    if (path.empty()) continue;
    ++found;
    // The image is opened as a device, so this exercises the read_partition_table overload that
    // takes a device rather than a byte reader.
    std::unique_ptr<platform::device> image = platform::device::open_path(path, 0, 0);
    ASSERT_TRUE(image);
    partition_table_s t = platform::read_partition_table(*image);
    EXPECT_EQ(t.scheme, c.scheme);
    EXPECT_EQ(t.sector_size, c.sector_size);
    EXPECT_TRUE(t.problem.empty()) << t.problem;
    expect_partitions(t, c.partitions);
  }
  if (found == 0) GTEST_SKIP() << "third-party samples not available";
}
