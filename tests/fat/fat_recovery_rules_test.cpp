/*
 * Checks the FAT engine's rules on small volumes that fat_test_image builds in memory: how a
 * deleted entry's name, size and times are read, which of several entries claiming one start
 * cluster is kept, how looping or out-of-range directories end, how FAT date and time fields
 * become seconds, and how progress, pausing, recovery and failures behave. The FatRules fixture
 * pairs one image with one engine; a test fills root and folder slots, calls scan(), then looks
 * entries up in engine.entries by start cluster, the root being key 0.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <ctime>

#include "engines/fat/fat_recovery_c.h"
#include "engines/fat/fat_time.h"
#include "engines/trace.h"
#include "fat_engine_run.h"
#include "fat_fixture.h"
#include "fat_test_image.h"

namespace {

using entry = fat_test_image::entry_s;
// Attribute bits as the engine reports them: 0x10 is the FAT directory bit, and deleted is the bit
// the engine adds to each deleted entry it lists, as 0x20 | deleted below shows.
constexpr uint8_t dir = 0x10, deleted = 0x40;
// Packed FAT dates, (year - 1980) * 512 + month * 32 + day: 0x5265 is 41 * 512 + 3 * 32 + 5, so
// 2021-03-05, and 0x5421 is 42 * 512 + 32 + 1, so 2022-01-01.
constexpr uint16_t date_2021_03_05 = 0x5265, date_2022_01_01 = 0x5421;

// An archive-attribute (0x20) file; the name is the 11-byte padded short name, so a leading 0xE5
// byte marks it deleted.
entry deleted_file(const char* name, uint32_t cluster, uint16_t create_date = date_2021_03_05,
                   uint32_t size = 100) {
  return {name, 0x20, cluster, size, create_date};
}

class FatRules : public ::testing::Test {
 protected:
  void SetUp() override { use_utc(); }
  fat_test_image image;
  fat_recovery_c engine;
  void scan() { run_scan(engine, &image.source); }
  // Entries are keyed by start cluster, so a test names an entry by the cluster it gave it.
  QString name(uint32_t key) { return QString::fromUtf16(engine.entries[key].name); }
};

}  // namespace

TEST_F(FatRules, EmptyRootHoldsTheRootAlone) {
  scan();
  // With no directory entries at all only the root is listed, after one read, and an empty volume
  // is not a failure.
  ASSERT_EQ(engine.entries.size(), 1);
  const fat_entry_s& root = engine.entries[0];
  EXPECT_EQ(root.attributes, dir);
  EXPECT_EQ(root.parent, 0u);
  EXPECT_EQ(root.size, 0u);
  EXPECT_EQ(root.name[0], 0);
  EXPECT_TRUE(root.children.isEmpty());
  EXPECT_EQ(engine.get_found_count(), 0u);
  EXPECT_EQ(engine.get_read_count(), 1u);
  EXPECT_FALSE(engine.failure().failed());
}

TEST_F(FatRules, DeletedFileKeepsItsSizeDatesAndAllButItsFirstLetter) {
  entry report = deleted_file(
      "\xE5"
      "EPORT  TXT",
      7, date_2022_01_01, 5000);
  // Write time 0x7BC5 is 15 * 2048 + 30 * 32 + 5: hour 15, minute 30 and five two-second steps, so
  // 10 seconds.
  report.write_date = 0x5265, report.write_time = 0x7BC5;  // 2021-03-05 15:30:10
  report.create_time = 0x0001;                             // 00:00:02
  image.root(0, report);
  image.root(1, {"LIVE    TXT", 0x20, 9, 10});
  scan();
  ASSERT_EQ(engine.entries.size(), 2) << "the live file is not listed";
  const fat_entry_s& e = engine.entries[7];
  // The lost first byte shows as '#', the padding is dropped and a dot joins name and extension.
  EXPECT_EQ(name(7), "#EPORT.TXT");
  EXPECT_EQ(e.attributes, 0x20 | deleted);
  EXPECT_EQ(e.size, 5000u);
  EXPECT_EQ(e.parent, 0u);
  // modified comes from the write date and time, created from the 2022-01-01 create date with its
  // time, so a swap of the two fields would fail here.
  EXPECT_EQ(e.modified, 1614958210);  // 2021-03-05 15:30:10 UTC
  EXPECT_EQ(e.created, 1640995202);   // 2022-01-01 00:00:02 UTC
  EXPECT_EQ(e.in_deleted_directory, 0);
}

TEST(FatTime, CalendarFieldsOrNothing) {
  use_utc();
  const struct {
    uint16_t date, time;
    int64_t seconds;
  } cases[] = {
      {0x0021, 0x0000, 315532800},   // 1980-01-01 00:00:00
      {0x5265, 0x7BC5, 1614958210},  // 2021-03-05 15:30:10
      {0xFF9F, 0xBF7D, 4354819198},  // 2107-12-31 23:59:58
      {0x585D, 0x0000, 1709164800},  // 2024-02-29, a leap day
      {0x0000, 0x0000, 0},           // never set
      {0x585E, 0x0000, 0},           // 2024-02-30
      {0x565D, 0x0000, 0},           // 2023-02-29
      {0x51A1, 0x0000, 0},           // month 13
      {0x5265, 0xC000, 0},           // hour 24
      {0x5265, 0x0780, 0},           // minute 60
      {0x5265, 0x001E, 0},           // second 60
  };
  // An impossible calendar field gives 0 rather than a rolled-over date; 0x585E is 44 * 512 + 2 *
  // 32 + 30, so February 30 of 2024.
  for (const auto& c : cases) EXPECT_EQ(fat_time_to_seconds(c.date, c.time), c.seconds) << std::hex << c.date;
}

// The conversion keeps one offset per date; it must still give what mktime gives, also on and
// around the days a zone changes its offset, and follow a change of TZ.
TEST(FatTime, SameAsMktimeAcrossZoneChanges) {
  // Same packing as the FAT fields; seconds are stored in two-second steps, so the table uses only
  // even seconds, which round-trip.
  auto pack_date = [](int y, int m, int d) { return uint16_t((y - 1980) * 512 + m * 32 + d); };
  auto pack_time = [](int h, int min, int s) { return uint16_t(h * 2048 + min * 32 + s / 2); };
  const struct {
    int y, m, d;
  } dates[] = {
      {2021, 3, 27}, {2021, 3, 28}, {2021, 3, 29}, {2021, 10, 31}, {2021, 11, 7},  {2021, 3, 14},
      {2021, 4, 4},  {2021, 10, 3}, {2011, 3, 27}, {2014, 10, 26}, {2019, 2, 17},  {2018, 11, 4},
      {1980, 1, 1},  {2000, 2, 29}, {2037, 7, 1},  {2040, 3, 25},  {2107, 12, 31},
  };
  const int times[][3] = {{0, 0, 0}, {0, 30, 0}, {1, 59, 58}, {2, 0, 0},   {2, 30, 0},
                          {3, 0, 0}, {3, 30, 0}, {12, 0, 0},  {23, 59, 58}};
  for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe", "Europe/Moscow",
                           "America/Sao_Paulo", "Asia/Kathmandu"}) {
    setenv("TZ", zone, 1);
    // tzset makes the new TZ take effect for mktime; the converter must follow the change too.
    tzset();
    for (const auto& d : dates)
      for (const auto& t : times) {
        std::tm tm{};
        tm.tm_year = d.y - 1900;
        tm.tm_mon = d.m - 1;
        tm.tm_mday = d.d;
        tm.tm_hour = t[0];
        tm.tm_min = t[1];
        tm.tm_sec = t[2];
        // The converter must match mktime called with tm_isdst 0, whatever mktime then does with a
        // date inside summer time.
        tm.tm_isdst = 0;
        const int64_t converted = std::mktime(&tm);
        const int64_t expected = converted == -1 ? 0 : converted;  // a time the zone skipped
        EXPECT_EQ(fat_time_to_seconds(pack_date(d.y, d.m, d.d), pack_time(t[0], t[1], t[2])), expected)
            << zone << " " << d.y << "-" << d.m << "-" << d.d << " " << t[0] << ":" << t[1];
      }
  }
  // TZ is process-wide, so later tests get back the UTC they expect.
  use_utc();
}

TEST_F(FatRules, CompetingStartClusters) {
  // Two deleted files for cluster 10: the later-created one stays; equal times: the first met.
  image.root(0, deleted_file("\xE5"
                             "LDER   TXT",
                             10, date_2021_03_05));
  image.root(1, deleted_file("\xE5"
                             "EWER   TXT",
                             10, date_2022_01_01));
  image.root(2, deleted_file("\xE5"
                             "IRST   TXT",
                             11));
  image.root(3, deleted_file("\xE5"
                             "ECOND  TXT",
                             11));
  // A live directory met after a deleted file with its cluster replaces it and is not walked.
  image.root(4, deleted_file("\xE5"
                             "ILE    TXT",
                             12, date_2022_01_01));
  image.root(5, {"LIVEDIR    ", dir, 12});
  image.in_dir(12, 0,
               deleted_file("\xE5"
                            "NSIDE  TXT",
                            13));
  // What a deleted directory holds never replaces what was found outside.
  image.root(6, deleted_file("\xE5"
                             "UTSIDE TXT",
                             14, date_2021_03_05));
  image.root(7, {"\xE5"
                 "ELDIR     ",
                 dir | 0, 15});
  image.in_dir(15, 0, {".          ", dir, 15});
  image.in_dir(15, 1, {"..         ", dir, 0});
  image.in_dir(15, 2,
               deleted_file("\xE5"
                            "EWER   TXT",
                            14, date_2022_01_01));
  image.in_dir(15, 3, {"SUBDIR     ", dir, 16});  // not itself marked deleted
  image.in_dir(15, 4, {"PLAIN   TXT", 0x20, 17, 50});
  // A deleted directory does not replace a live one.
  image.root(8, {"KEEPDIR    ", dir, 18});
  image.root(9, {"\xE5"
                 "EEPDIR    ",
                 dir, 18, 0, date_2022_01_01});
  scan();

  EXPECT_EQ(name(10), "#EWER.TXT");
  // FIRST and SECOND share cluster 11 and the default date, so the first one met is kept.
  EXPECT_EQ(name(11), "#IRST.TXT");
  EXPECT_EQ(name(12), "LIVEDIR");
  EXPECT_EQ(engine.entries[12].attributes, dir);
  EXPECT_FALSE(engine.entries.contains(13)) << "a directory that replaced an entry is not walked";
  EXPECT_EQ(name(14), "#UTSIDE.TXT");
  // SUBDIR was live inside the deleted folder, yet it is listed as deleted and its first letter is
  // replaced too.
  EXPECT_EQ(name(16), "#UBDIR");
  EXPECT_EQ(engine.entries[16].attributes, dir | deleted);
  EXPECT_EQ(engine.entries[16].in_deleted_directory, 1);
  EXPECT_EQ(name(17), "#LAIN.TXT") << "unmarked files inside a deleted directory count as deleted";
  EXPECT_EQ(engine.entries[17].attributes, 0x20 | deleted);
  EXPECT_EQ(name(18), "KEEPDIR");
  // Cluster 13 is missing from the count because the replaced directory was not walked, and the
  // root is not counted.
  EXPECT_EQ(engine.get_found_count(), 8u);  // clusters 10, 11, 12, 14, 15, 16, 17, 18
}

TEST_F(FatRules, HostileDirectoriesEnd) {
  // A directory that lists itself and its parent, entries pointing past the volume or at cluster
  // 1, and a directory whose chain loops back on itself.
  image.root(0, {"A          ", dir, 2});
  image.in_dir(2, 0, {"SELF       ", dir, 2});
  image.in_dir(2, 1,
               {"\xE5"
                "ARENT     ",
                dir, 3});
  image.in_dir(2, 2, {"FAR        ", dir, 60000});
  image.in_dir(2, 3, {"ONE        ", dir, 1});
  image.in_dir(2, 4,
               {"\xE5"
                "OOP       ",
                dir, 4});
  image.in_dir(3, 0, {"BACK       ", dir, 2});
  // Sixteen 32-byte entries fill the 512-byte cluster 4, each claiming cluster 4 again, and the
  // FAT sends cluster 4 back to itself.
  for (int i = 0; i < 16; ++i)
    image.in_dir(4, i,
                 deleted_file("\xE5"
                              "          ",
                              4));
  image.set_fat(4, 4);
  scan();
  // FAR and ONE are still listed under their clusters; the scan ends despite the self-reference,
  // the back-link and the loop.
  EXPECT_EQ(engine.entries.size(), 6);  // root, 2, 3, 60000, 1, 4
  EXPECT_TRUE(engine.entries.contains(60000));
  QString path;
  EXPECT_EQ(engine.get_file_path(2, path), -1) << "cluster 2 names itself as its parent";
}

TEST_F(FatRules, LongNameOfAnEntryInsideADeletedFolderStaysWhole) {
  // A long name beginning with a character outside the basic plane, on an entry that is not
  // itself marked, inside a deleted directory: nothing of it was lost.
  image.root(0, {"\xE5"
                 "ONE       ",
                 dir, 2});
  image.in_dir(2, 0, {".          ", dir, 2});
  image.in_dir(2, 1, {"..         ", dir, 0});
  // A hand-built long-name slot just before the short entry: 0x41 is sequence 1 with the last-part
  // flag, 0x0F the long-name attribute, offset 13 the checksum, bytes 26 and 27 a zero cluster;
  // the 0xFF fill is the padding after the terminator.
  uint8_t* slot = image.cluster(2) + 2 * 32;
  std::memset(slot, 0xFF, 32);
  slot[0] = 0x41, slot[11] = 0x0F, slot[12] = 0, slot[26] = slot[27] = 0;
  const char16_t units[] = {0xD83D, 0xDE00, u'x', 0};
  // Two surrogate units, 'x' and a terminator fill the first four of the five name units at offset
  // 1.
  for (int i = 0; i < 4; ++i) fat_test_image::put16(slot + 1 + 2 * i, units[i]);
  fat_test_image::write_entry(slot + 32, deleted_file("X          ", 3));
  // Checksum of "X          ".
  uint8_t sum = 0;
  // The long-name checksum: rotate the sum right by one bit, then add the next of the 11
  // short-name bytes.
  for (char c : std::string("X          ")) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + uint8_t(c));
  slot[13] = sum;
  scan();
  // The surrogate pair comes back as one character and no '#' replaces it, since the long name
  // lost no byte.
  EXPECT_EQ(name(3), QString::fromUtf16(units));
  EXPECT_EQ(engine.entries[3].attributes, 0x20 | deleted);
  EXPECT_EQ(QString::fromUtf16(engine.entries[3].short_name), "X");
}

TEST_F(FatRules, ProgressCountsDirectoryReads) {
  // The root holds one directory whose chain of clusters holds `files` deleted empty entries:
  // reads = files + 3 (the directory entry, the root's end, the directory's end). The walk fills
  // the first half of the progress, up to 2000 reads; the search through free space, the rest
  // (it reads all the free clusters of this small volume at once, so it moves nothing here).
  const struct {
    int files;
    double progress;
  } cases[] = {{1997, 0.5 * 1999 / 2000}, {1998, 0.5}, {1999, 0.5}};
  for (const auto& c : cases) {
    fat_test_image big(200);
    big.root(0, {"MANY       ", dir, 2});
    // Sixteen entries per 512-byte cluster, rounded up: 1997 files need 125 clusters.
    const int clusters = (c.files + 15) / 16;
    for (int i = 0; i < c.files; ++i)
      big.in_dir(2 + i / 16, i % 16,
                 deleted_file("\xE5"
                              "          ",
                              0));
    for (int k = 0; k < clusters; ++k) big.set_fat(2 + k, k + 1 < clusters ? 3 + k : 0xFFF);
    fat_recovery_c e;
    run_scan(e, &big.source);
    EXPECT_EQ(e.get_read_count(), uint64_t(c.files + 3));
    EXPECT_DOUBLE_EQ(e.get_progress(), c.progress) << c.files;
  }
}

TEST_F(FatRules, StopWhilePausedKeepsWhatWasFound) {
  image.root(0, {"LOOP       ", dir, 2});
  for (int i = 0; i < 16; ++i)
    image.in_dir(2, i,
                 deleted_file("\xE5"
                              "OOP    BIN",
                              10 + i));
  image.set_fat(2, 2);  // 65,536 reads before the directory gives up
  // Holds the scan inside its tenth sector read until the test has paused it.
  struct gated_source_c : fat_sector_source_i {
    fat_sector_source_i* inner = nullptr;
    std::atomic<int> reads{0};
    std::atomic<bool> held{false}, open{false};
    bool ready() override { return inner->ready(); }
    int read(void* d, uint64_t s, uint32_t n) override {
      // The tenth read blocks until the test opens the gate, so the pause is set while a read is
      // in flight.
      if (++reads == 10) {
        held = true;
        while (!open) QThread::msleep(1);
      }
      return inner->read(d, s, n);
    }
  } gate;
  gate.inner = &image.source;
  set_trace_output(trace_output::off);
  engine.reset();
  engine.set_sector_source(&gate);
  engine.start();
  while (!gate.held) QThread::msleep(1);
  // Pausing before the gate opens means the held read completes and the scan then waits instead of
  // reading on.
  engine.set_pause(1);
  gate.open = true;
  QThread::msleep(150);
  EXPECT_FALSE(engine.isFinished());
  // The count taken here must still hold after the stop, so no read may happen while paused or
  // while stopping.
  const uint64_t paused_at = engine.get_read_count();
  EXPECT_EQ(engine.recover_file(10, "/nonexistent/never"), -1) << "no file reads while the scan runs";
  // After this state change the thread must end within ten seconds, although the looping folder is
  // far from done.
  engine.set_state(3);
  ASSERT_TRUE(engine.wait(10000));
  EXPECT_EQ(engine.get_read_count(), paused_at);
  EXPECT_TRUE(engine.entries.contains(0));
  EXPECT_TRUE(engine.entries.contains(2));
  // What was found before the pause stays: the root still holds LOOP.
  EXPECT_EQ(engine.entries[0].children.size(), 1);
}

TEST_F(FatRules, RecoverFileWritesWhatTheVolumeHolds) {
  // Data clusters are numbered from 2, so clusters + 1 is the last one the volume has.
  const uint32_t last = image.clusters + 1;
  std::memset(image.cluster(last), 'L', 512);
  image.root(0, deleted_file("\xE5"
                             "AST    BIN",
                             last, date_2021_03_05, 5000));
  image.root(1, deleted_file("\xE5"
                             "ERO    BIN",
                             1, date_2021_03_05, 5000));
  scan();
  QTemporaryDir out;
  const QString target = out.filePath("last.bin");
  ASSERT_EQ(engine.recover_file(last, target), 0);
  QFile written(target);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), QByteArray(512, 'L')) << "the clusters up to the end of the volume";

  // A key that names no entry fails and creates no file.
  EXPECT_EQ(engine.recover_file(12345, out.filePath("missing")), -1);
  EXPECT_FALSE(QFile::exists(out.filePath("missing")));
  EXPECT_EQ(engine.recover_file(last, out.filePath("no/such/folder")), -1);
  EXPECT_EQ(engine.recover_file((1ull << 32) | last, out.filePath("high")), 0)
      << "the low 32 bits are the key";
}

TEST_F(FatRules, ReadFailuresAreFailures) {
  image.root(0, deleted_file("\xE5"
                             "ONE    BIN",
                             20, date_2021_03_05, 3000));
  scan();
  // The medium is cut short after the scan, so the file's clusters can no longer all be read.
  image.source.bytes.resize(size_t(fat_test_image::data_start + 19) * 512);  // the medium shrank
  QTemporaryDir out;
  // A read that fails partway makes the write return -1.
  EXPECT_EQ(engine.recover_file(20, out.filePath("gone.bin")), -1);
}

TEST_F(FatRules, VolumesThatCannotBeScannedSayWhy) {
  image.source.bytes[11] = 0, image.source.bytes[12] = 0x10;  // 4096-byte sectors
  scan();
  EXPECT_EQ(engine.entries.size(), 1);
  // Only the root is left, and the failure reason names the sector size the engine needs.
  EXPECT_TRUE(engine.failure().reason.contains("512-byte")) << engine.failure().reason.toStdString();

  fat_recovery_c nowhere;
  set_trace_output(trace_output::off);
  volume_item_s missing;
  // Both the volume path and the device name point nowhere, so opening the volume fails.
  missing.volume_guid_path = missing.device_name = "/nonexistent/volume.img";
  nowhere.reset();
  nowhere.set_volume(missing);
  nowhere.start();
  nowhere.wait();
  EXPECT_EQ(nowhere.entries.size(), 1);
  // The reason names the path that could not be opened.
  EXPECT_TRUE(nowhere.failure().reason.contains("/nonexistent/volume.img"));
}
