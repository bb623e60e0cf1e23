// The exFAT layer's parts: entry sets, time stamps, and the clusters a deleted file is read from.
#include <gtest/gtest.h>

#include <QFile>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "engines/exfat/exfat_cluster_set_c.h"
#include "engines/exfat/exfat_data_runs.h"
#include "engines/exfat/exfat_entry_set.h"
#include "engines/exfat/exfat_memory_source_c.h"
#include "engines/exfat/exfat_time.h"
#include "engines/exfat/exfat_volume_c.h"
#include "exfat_fixture.h"
#include "partition/exfat_boot_probe.h"
#include "partition/partition_item.h"

namespace {

// A set for `name` (File, Stream, Name entries) with its checksum, in use.
std::vector<uint8_t> make_set(const QString& name, int extra_secondaries = 0) {
  const int names = int((name.size() + 14) / 15);
  std::vector<uint8_t> set(size_t(2 + names + extra_secondaries) * exfat_slot, 0);
  set[0] = exfat_file_entry;
  set[1] = uint8_t(1 + names + extra_secondaries);
  uint8_t* stream = set.data() + exfat_slot;
  stream[0] = exfat_stream_entry;
  stream[1] = 0x03;
  stream[3] = uint8_t(name.size());
  stream[20] = 9;  // first cluster
  stream[24] = 100;
  for (int i = 0; i < names; ++i) set[size_t(2 + i) * exfat_slot] = exfat_name_entry;
  for (qsizetype i = 0; i < name.size(); ++i) {
    uint8_t* unit = set.data() + size_t(2 + i / 15) * exfat_slot + 2 + size_t(i % 15) * 2;
    unit[0] = uint8_t(name[i].unicode());
    unit[1] = uint8_t(name[i].unicode() >> 8);
  }
  for (int i = 0; i < extra_secondaries; ++i) set[size_t(2 + names + i) * exfat_slot] = 0xE1;
  const uint16_t sum = exfat_set_checksum(set.data(), set.size() / exfat_slot);
  set[2] = uint8_t(sum);
  set[3] = uint8_t(sum >> 8);
  return set;
}

void delete_set(std::vector<uint8_t>& set) {
  for (size_t i = 0; i < set.size(); i += exfat_slot) set[i] &= 0x7F;
}

}  // namespace

TEST(ExfatEntrySet, TakesOnlySetsWhoseCountsAndChecksumAgree) {
  const QString long_name = QString(40, u'n');  // three name entries
  struct case_s {
    const char* what;
    std::vector<uint8_t> set;
    size_t available;  // slots readable; 0 = all of the set
    bool taken;
    bool deleted;
  };
  std::vector<case_s> cases;
  cases.push_back({"in use", make_set("a.txt"), 0, true, false});
  {
    auto s = make_set(long_name);
    delete_set(s);
    cases.push_back({"deleted, checksum taken with the in-use bits set", s, 0, true, true});
  }
  cases.push_back({"a benign secondary after the name", make_set("b.txt", 1), 0, true, false});
  {
    auto s = make_set("c.txt");
    s[2] ^= 1;
    cases.push_back({"wrong checksum", s, 0, false, false});
  }
  {
    auto s = make_set(long_name);
    delete_set(s);
    s[2 * exfat_slot] |= 0x80;
    cases.push_back({"one entry in use, the others deleted", s, 0, false, false});
  }
  {
    auto s = make_set(long_name);
    s[exfat_slot + 3] = 50;  // four name entries needed, three there
    cases.push_back({"name longer than its entries", s, 0, false, false});
  }
  {
    auto s = make_set("d.txt");
    s[exfat_slot + 3] = 0;
    cases.push_back({"empty name", s, 0, false, false});
  }
  {
    auto s = make_set("e.txt", 1);
    s[3 * exfat_slot] = 0xA0;  // a critical type this set cannot hold
    cases.push_back({"unknown critical secondary", s, 0, false, false});
  }
  cases.push_back({"cut short", make_set(long_name), 3, false, false});
  for (const case_s& c : cases) {
    exfat_set_s set;
    const size_t available = c.available ? c.available : c.set.size() / exfat_slot;
    EXPECT_EQ(read_exfat_entry_set(c.set.data(), available, &set), c.taken) << c.what;
    if (c.taken) {
      EXPECT_EQ(set.deleted, c.deleted) << c.what;
    }
  }
  exfat_set_s set;
  ASSERT_TRUE(read_exfat_entry_set(make_set(long_name).data(), 5, &set));
  EXPECT_EQ(set.name, long_name);
  EXPECT_EQ(set.entries, 5);
  EXPECT_EQ(set.first_cluster, 9u);
  EXPECT_EQ(set.length, 100u);
  EXPECT_TRUE(set.no_fat_chain());
}

TEST(ExfatTime, ReadsZonesAndTenMillisecondParts) {
  setenv("TZ", "UTC", 1);
  tzset();
  // 2023-11-14 22:13:20 in the FAT layout.
  const uint32_t stamp = uint32_t((43 << 9 | 11 << 5 | 14) << 16 | (22 << 11 | 13 << 5 | 10));
  const struct {
    uint8_t ten_ms, offset;
    int64_t seconds;
  } cases[] = {
      {0, 0x00, 1700000000},                  // no zone: local time (UTC here)
      {0, 0x80, 1700000000},                  // UTC
      {150, 0x80, 1700000001},                // the 10 ms part adds its whole second
      {0, 0x80 | 32, 1700000000 - 8 * 3600},  // UTC+8
      {0, 0x80 | 0x7C, 1700000000 + 3600},    // UTC-1 (seven-bit two's complement)
  };
  for (const auto& c : cases)
    EXPECT_EQ(exfat_time_to_seconds(stamp, c.ten_ms, c.offset), c.seconds) << int(c.offset);
  EXPECT_EQ(exfat_time_to_seconds(0, 0, 0x80), 0) << "no date";
}

// Chains patched into a real volume's FAT: a deleted file follows its chain only while it is
// intact and as long as its size needs.
TEST(ExfatDataRuns, FollowsOnlyAnIntactChainOfTheRightLength) {
  REQUIRE_EXFAT_FIXTURE();
  exfat_memory_source_c source;
  QFile image(exfat_fixture().image());
  ASSERT_TRUE(image.open(QIODevice::ReadOnly));
  const QByteArray bytes = image.readAll();
  source.bytes.assign(bytes.begin(), bytes.end());
  exfat_volume_c volume;
  ASSERT_EQ(volume.mount(source), exfat_volume_c::mounted);
  const exfat_geometry_s& g = volume.geometry();
  const uint64_t fat = uint64_t{g.fat_offset} << g.sector_shift;
  const uint32_t cb = uint32_t(g.cluster_bytes());
  auto set_fat = [&](std::vector<std::pair<uint32_t, uint32_t>> links) {
    for (auto [cluster, next] : links)
      for (int i = 0; i < 4; ++i) source.bytes[fat + cluster * 4 + i] = uint8_t(next >> (8 * i));
    volume.mount(source);  // drops the FAT block it holds
  };
  // First clusters of the runs, then their counts.
  auto runs_of = [](const exfat_data_s& data) {
    std::vector<uint32_t> runs;
    for (const exfat_run_s& r : data.runs) runs.push_back(r.first);
    for (const exfat_run_s& r : data.runs) runs.push_back(r.count);
    return runs;
  };
  const uint32_t a = 3000, b = 3100, c = 3200;
  const uint32_t last = g.cluster_count + 1;
  struct case_s {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> fat;
    uint32_t first;
    bool no_fat_chain;
    uint64_t length;
    exfat_layout_e layout;
    std::vector<uint32_t> clusters;  // first clusters of the runs, then their counts
  } cases[] = {
      {"intact and fragmented",
       {{a, a + 1}, {a + 1, b}, {b, c}, {c, 0xFFFFFFFF}},
       a,
       false,
       3 * cb + 1,
       exfat_layout_e::fat_chain,
       {a, b, c, 2, 1, 1}},
      {"ends early",
       {{a, a + 1}, {a + 1, 0xFFFFFFFF}},
       a,
       false,
       3 * cb,
       exfat_layout_e::assumed_contiguous,
       {a, 3}},
      {"longer than the size",
       {{a, a + 1}, {a + 1, b}, {b, 0xFFFFFFFF}},
       a,
       false,
       2 * cb,
       exfat_layout_e::assumed_contiguous,
       {a, 2}},
      {"loops", {{a, a + 1}, {a + 1, a}}, a, false, 5 * cb, exfat_layout_e::assumed_contiguous, {a, 5}},
      {"leaves the heap", {{a, last + 5}}, a, false, 2 * cb, exfat_layout_e::assumed_contiguous, {a, 2}},
      {"cleared", {{a, 0}}, a, false, 2 * cb, exfat_layout_e::assumed_contiguous, {a, 2}},
      {"no FAT chain", {{a, b}}, a, true, 2 * cb, exfat_layout_e::contiguous, {a, 2}},
      {"cut at the end of the heap", {}, last - 1, true, 5 * cb, exfat_layout_e::contiguous, {last - 1, 2}},
      {"first cluster outside the heap", {}, 1, true, cb, exfat_layout_e::none, {}},
  };
  for (const case_s& k : cases) {
    set_fat(k.fat);
    const exfat_data_s data = deleted_data(volume, k.first, k.no_fat_chain, k.length);
    EXPECT_EQ(data.layout, k.layout) << k.what;
    EXPECT_EQ(runs_of(data), k.clusters) << k.what;
    for (auto [cluster, next] : k.fat) set_fat({{cluster, 0}});
  }
  // With a count of links left, a deleted entry's chain needing more is not followed and a live
  // one's is followed no further: entries naming one long chain over and over cost the scan no
  // more than the count.
  set_fat({{a, a + 1}, {a + 1, b}, {b, 0xFFFFFFFF}});
  const std::vector<uint32_t> chain{a, b, 2, 1}, from_first{a, 3}, two{a, 2};
  for (const uint64_t left : {uint64_t{2}, uint64_t{3}}) {
    uint64_t links_left = left;
    const exfat_data_s data = deleted_data(volume, a, false, 3 * cb, &links_left);
    EXPECT_EQ(data.layout, left == 3 ? exfat_layout_e::fat_chain : exfat_layout_e::assumed_contiguous);
    EXPECT_EQ(runs_of(data), left == 3 ? chain : from_first);
    EXPECT_EQ(links_left, left == 3 ? 0u : 2u) << "the links read are taken off";
    links_left = left;
    EXPECT_EQ(runs_of(live_data(volume, a, false, 3 * cb, 100, &links_left)), left == 3 ? chain : two);
    EXPECT_EQ(links_left, 0u);
  }
  set_fat({{a, 0}, {a + 1, 0}, {b, 0}});
  // A live folder's chain that comes back to a cluster is cut before the first one it repeats:
  // each cluster is read once, not again up to the largest folder there can be.
  const struct {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> fat;
    std::vector<uint32_t> clusters;
  } loops[] = {
      {"its own next", {{a, a}}, {a, 1}},
      {"back behind a tail", {{a, c}, {c, b}, {b, c}}, {a, c, b, 1, 1, 1}},
      {"back to the first after ten",
       {{a, a + 1},
        {a + 1, a + 2},
        {a + 2, a + 3},
        {a + 3, a + 4},
        {a + 4, a + 5},
        {a + 5, a + 6},
        {a + 6, a + 7},
        {a + 7, a + 8},
        {a + 8, a + 9},
        {a + 9, a}},
       {a, 10}},
  };
  for (const auto& k : loops) {
    set_fat(k.fat);
    const exfat_data_s data = live_data(volume, a, false, cb, uint64_t{256} << 20 >> 12);
    EXPECT_EQ(runs_of(data), k.clusters) << k.what;
    for (auto [cluster, next] : k.fat) set_fat({{cluster, 0}});
  }
}

// The partition search's exFAT test over the fixture disk: each volume is found at its first
// sector, the second (main boot region destroyed) from its backup.
TEST(ExfatBootProbe, FindsTheVolumeStartFromTheMainOrTheBackupRegion) {
  REQUIRE_EXFAT_FIXTURE();
  QFile file(exfat_fixture().dir + "/disk.img");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray disk = file.readAll();
  bool fat_readable = true;
  const sector_read_fn read = [&](uint64_t sector, uint32_t count, uint8_t* out) {
    if ((sector + count) * 512 > uint64_t(disk.size()) || (!fat_readable && count == 1)) return false;
    std::memcpy(out, disk.constData() + sector * 512, size_t{count} * 512);
    return true;
  };
  const struct {
    uint64_t sector;
    bool fat_readable;
    int64_t start;  // -1: no find
  } cases[] = {
      {2048, true, 2048},               // a sound main region
      {2048 + 12, true, -1},            // the backup of a sound main region
      {20480, true, -1},                // a destroyed main region
      {20480 + 12, true, 20480},        // its backup, 12 sectors on
      {20480 + 12, false, 20480 + 12},  // the FAT unreadable: nothing says it is a backup
      {100, true, -1},
  };
  for (const auto& c : cases) {
    fat_readable = c.fat_readable;
    const std::optional<partition_item_s> find = probe_exfat_boot(c.sector, read);
    EXPECT_EQ(find ? int64_t(find->start_sector) : -1, c.start) << c.sector;
    if (find) {
      EXPECT_EQ(find->file_system, "exFAT");
      EXPECT_EQ(find->partition_type, 7);
    }
  }
}

// Clusters a scan has read as folders, kept as merged runs: the parts of a run not yet read.
TEST(ExfatClusterSet, GivesThePartsOfRunsNotInIt) {
  exfat_cluster_set_c set;
  for (const exfat_run_s& run : std::vector<exfat_run_s>{{10, 5}, {20, 5}, {15, 5}, {40, 1}, {30, 0}})
    set.insert(run);
  // 10..24 merged (the runs touch), 40.
  const struct {
    std::vector<exfat_run_s> runs;
    uint64_t limit;
    std::vector<uint32_t> missing;  // first clusters, then counts
  } cases[] = {
      {{{2, 5}}, 100, {2, 5}},       {{{5, 30}}, 100, {5, 25, 5, 10}},
      {{{12, 3}}, 100, {}},          {{{24, 20}, {3, 2}}, 100, {25, 41, 3, 15, 3, 2}},
      {{{5, 30}}, 7, {5, 25, 5, 2}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> missing;
    for (const exfat_run_s& r : set.missing(c.runs, c.limit)) missing.push_back(r.first);
    for (const exfat_run_s& r : set.missing(c.runs, c.limit)) missing.push_back(r.count);
    EXPECT_EQ(missing, c.missing) << c.runs[0].first << " " << c.limit;
  }
  for (const uint64_t cluster : {9, 10, 24, 25, 40, 41})
    EXPECT_EQ(set.contains(cluster), cluster >= 10 && cluster != 25 && cluster != 41) << cluster;
}
