/*
 * Checks the raw recovery engine and its scan file against sparse image files in a temporary
 * directory. Most records are pushed straight into the engine's found callback instead of coming
 * from a scan. A fixture writes device images and points an engine at them with set_volume. The
 * tests then check the record list and type index, saving and loading scan files, copying a
 * record's bytes out, and whole or stopped scans run with start and wait. The last two tests call
 * scan_file and find_scan_volume directly.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>

#include "engines/raw/raw_recovery_c.h"
#include "engines/raw/scan_file.h"
#include "engines/raw/scan_volume_match.h"
#include "test_files.h"

namespace {

// Drives the engine's callback the way the library does, to build records without a scan.
class test_engine : public raw_recovery_c {
 public:
  // Offset and size cross the callback as 32-bit halves, low then high, so (5 << 30) + 512 =
  // 0x140000200 goes as low 0x40000200 and high 1.
  void add(const char* ext, uint64_t offset, uint64_t size) {
    // The engine itself is passed as the callback's user pointer.
    found_callback()(this, ext, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32),
                     static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32));
  }
};

class RawRecovery : public ::testing::Test {
 protected:
  QString path(const char* name) const { return dir.filePath(name); }
  QByteArray bytes(const char* name) const { return path(name).toLocal8Bit(); }
  // A file that cannot be opened reads as "<missing>", so a test that expects empty content cannot
  // pass on a file that was never written.
  static QByteArray read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // A device image: a sparse file of `size` bytes with `text` written at `offset`.
  QString device(qint64 size, qint64 offset = 0, const QByteArray& text = {}) const {
    // Every call reuses the same name and truncates it, so calling device again replaces or
    // shrinks the image the engine already points at.
    QString p = path("device.img");
    QFile f(p);
    // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
    // value.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    EXPECT_TRUE(f.resize(size));
    f.seek(offset);
    f.write(text);
    return p;
  }
  // Only the path of the volume item is filled in.
  void use_device(test_engine& e, const QString& p) {
    volume_item_s v;
    v.volume_guid_path = p;
    e.set_volume(v);
  }
  QTemporaryDir dir;
};

TEST_F(RawRecovery, RecordsAndTypeIndexFollowTheOrderOfFinding) {
  test_engine e;
  e.add("jpg", 512, 10);
  e.add("png", 1024, 20);
  // A 6 GiB size puts bits in the high half, so the callback's halves must be joined back
  // correctly.
  e.add("jpg", (5ull << 30) + 512, 6ull << 30);
  e.add("toolongext", 4096, 1);  // kept as its first seven characters, and grouped so
  ASSERT_EQ(e.records().size(), 4u);
  EXPECT_EQ(e.records()[2].number, 2u);
  EXPECT_EQ(e.records()[2].offset, (5ull << 30) + 512);
  EXPECT_EQ(e.records()[2].size, 6ull << 30);
  EXPECT_STREQ(e.records()[3].extension, "toolong");
  // Each extension maps to record positions in the order found, so jpg holds 0 and 2.
  const raw_type_index expected{{"jpg", {0, 2}}, {"png", {1}}, {"toolong", {3}}};
  EXPECT_EQ(e.type_index(), expected);
  // The listing name is the record number padded to eight digits, then a dot and the extension.
  EXPECT_EQ(raw_recovery_c::listing_name(e.records()[1]), "00000001.png");
  e.reset();
  EXPECT_TRUE(e.records().empty());
  EXPECT_TRUE(e.type_index().empty());
}

TEST_F(RawRecovery, SetVolumeDropsOneTrailingBackslashAndFlagsLiveInTheContext) {
  test_engine e;
  volume_item_s v;
  // The C++ literal holds two trailing backslashes, so the expected result shows only one being
  // dropped.
  v.volume_guid_path = "/dev/sdb1\\\\";
  e.set_volume(v);
  EXPECT_EQ(e.device_path(), "/dev/sdb1\\");
  e.set_pause(1);
  e.set_state(3);
  e.set_progress(0.5);
  EXPECT_EQ(e.get_pause(), 1);
  EXPECT_EQ(e.get_state(), 3);
  EXPECT_EQ(e.get_progress(), 0.5);
  EXPECT_EQ(e.get_read_count(), 0u);
  EXPECT_EQ(e.get_found_count(), 0u);
  QString p = "unchanged";
  // An engine with no records returns 0 here and leaves the path as it was.
  EXPECT_EQ(e.get_file_path(0, p), 0);
  EXPECT_EQ(p, "unchanged");
  e.reset();
  EXPECT_EQ(e.get_pause(), 0);
  EXPECT_EQ(e.get_state(), 0);
  EXPECT_EQ(e.get_progress(), 0.0);
}

TEST_F(RawRecovery, ScanFileRoundTripsAndOnlyWholeRecordFilesLoad) {
  test_engine e;
  use_device(e, "/dev/sdb1");
  // With no records a save returns -1 and creates no file.
  EXPECT_EQ(e.save_result(bytes("empty.sav")), -1);
  EXPECT_FALSE(QFile::exists(path("empty.sav")));
  e.add("jpg", 512, 100);
  ASSERT_EQ(e.save_result(bytes("one.sav")), 0);
  const QByteArray one = read(path("one.sav"));
  // 288 bytes is the 256-byte header followed by one 32-byte record.
  ASSERT_EQ(one.size(), 288);
  EXPECT_EQ(QByteArray(one.constData()), "/dev/sdb1");
  // The device path fills the header's first nine bytes, and NULs pad it to 256.
  EXPECT_EQ(one.mid(9, 247), QByteArray(247, '\0'));

  // Header only, a part record, 44 bytes past the header (not a whole number of records), and an
  // empty file: each is refused.
  for (int size : {256, 287, 300, 0}) {
    SCOPED_TRACE(size);
    QFile f(path("cut.sav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // leftJustified with truncate set cuts or NUL-pads the text to exactly size bytes.
    f.write(QByteArray("/dev/other").leftJustified(size, '\0', true));
    f.close();
    test_engine l;
    use_device(l, "/dev/kept");
    l.add("png", 0, 1);
    EXPECT_EQ(l.load_result(bytes("cut.sav")), QString());
    EXPECT_EQ(l.records().size(), 1u);        // an unusable file changes nothing,
    EXPECT_EQ(l.device_path(), "/dev/kept");  // not even the device the records are read from
  }
  test_engine l;
  EXPECT_EQ(l.load_result(bytes("missing.sav")), QString());
  EXPECT_EQ(l.load_result(bytes("one.sav")), "/dev/sdb1");
  ASSERT_EQ(l.records().size(), 1u);
  EXPECT_EQ(l.records()[0].size, 100u);
  EXPECT_EQ(l.type_index(), (raw_type_index{{"jpg", {0}}}));
}

TEST_F(RawRecovery, LoadedRecordsAreNumberedByPositionWithSafeExtensions) {
  QByteArray file(256, '\0');
  file.replace(0, 4, "/dev");
  // Each record is 32 bytes: number, offset and size as little-endian 64-bit fields at 0, 8 and
  // 16, then eight extension bytes at 24.
  auto record = [&](uint64_t number, const char(&ext)[9]) {
    QByteArray r(32, '\0');
    for (int i = 0; i < 8; ++i) r[i] = static_cast<char>(number >> (8 * i));
    // The first record gets offset 256 / 32 = 8 and the next 9, keeping offsets ascending as load
    // requires.
    r[8] = static_cast<char>(file.size() / 32);  // each after the one before
    r[16] = 1;                                   // one byte long
    r.replace(24, 8, QByteArray(ext, 8));
    file += r;
  };
  record(77, "jpg\0\0\0\0\0");
  record(0, "../x\0\0\0\0");
  record(5, "abcdefgh");  // no NUL in the field
  QFile f(path("crafted.sav"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(file);
  f.close();
  test_engine e;
  EXPECT_EQ(e.load_result(bytes("crafted.sav")), "/dev");
  ASSERT_EQ(e.records().size(), 3u);
  // The stored number 77 is ignored, and the record is numbered by its place in the file.
  EXPECT_EQ(e.records()[0].number, 0u);
  // Dots and the slash become underscores, so the extension cannot lead out of the folder
  // recovered files go to.
  EXPECT_STREQ(e.records()[1].extension, "___x");
  // Eight bytes without a NUL are cut to seven, the same limit add applies.
  EXPECT_STREQ(e.records()[2].extension, "abcdefg");
  EXPECT_EQ(e.type_index(), (raw_type_index{{"jpg", {0}}, {"___x", {1}}, {"abcdefg", {2}}}));
}

TEST_F(RawRecovery, DevicePathTooLongForTheHeaderIsNotSaved) {
  test_engine e;
  // 256 characters leave no room for the terminating NUL in the 256-byte header, while 255 do.
  use_device(e, QString(256, 'd'));
  e.add("jpg", 0, 1);
  EXPECT_EQ(e.save_result(bytes("long.sav")), -1);
  use_device(e, QString(255, 'd'));
  EXPECT_EQ(e.save_result(bytes("long.sav")), 0);
}

TEST_F(RawRecovery, RecoverFileWritesTheRecordsBytesFromItsOffset) {
  QByteArray content(5000, '\0');
  // Every byte depends on its index, so bytes read from the wrong offset do not match.
  for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13 + 1);
  // 4 GiB + 777 needs the high half of the offset and is not a multiple of 512.
  const qint64 far = (4ll << 30) + 777;  // past 4 GiB and off a sector boundary
  test_engine e;
  use_device(e, device(far + 20000, 1000, content.left(100)));
  {
    QFile f(path("device.img"));
    f.open(QIODevice::ReadWrite);
    f.seek(far);
    f.write(content);
  }
  e.add("bin", 1000, 100);
  e.add("bin", far, 5000);
  // A zero-size record still produces a file, with nothing in it.
  e.add("bin", 0, 0);
  ASSERT_EQ(e.recover_file(0, path("a")), 0);
  EXPECT_EQ(read(path("a")), content.left(100));
  ASSERT_EQ(e.recover_file(1, path("b")), 0);
  EXPECT_EQ(read(path("b")), content);
  ASSERT_EQ(e.recover_file(2, path("empty")), 0);
  EXPECT_EQ(read(path("empty")), QByteArray());
  // The id's low 32 bits pick the record.
  ASSERT_EQ(e.recover_file((1ull << 32) | 0, path("c")), 0);
  EXPECT_EQ(read(path("c")), content.left(100));
}

TEST_F(RawRecovery, RecoverFileFailures) {
  test_engine e;
  use_device(e, device(4096));
  e.add("bin", 1024, 100);
  e.add("bin", 2048, 4096);  // runs past the end of the device
  // Only records 0 and 1 exist, so id 2 fails before any file is created.
  EXPECT_EQ(e.recover_file(2, path("x")), -1);
  EXPECT_FALSE(QFile::exists(path("x")));
  EXPECT_EQ(e.recover_file(0, path("no/such/dir/x")), -1);
  // A record running past the end of the volume is written up to the end and marked.
  write_outcome_s outcome;
  // O_EXCL makes the open fail if a file named short is already there.
  const int fd = ::open(QFile::encodeName(path("short")).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  // A record running past the device still returns 0; running short shows only in the outcome,
  // where 4096 - 2048 = 2048 bytes were written.
  EXPECT_EQ(e.write_item(1, fd, &outcome), 0);
  ::close(fd);
  EXPECT_TRUE(outcome.truncated);
  EXPECT_EQ(outcome.bytes, 2048u);
  EXPECT_EQ(read(path("short")).size(), 2048);
  // A device that cannot be opened fails the recovery and leaves no output file behind.
  use_device(e, path("missing.img"));
  EXPECT_EQ(e.recover_file(0, path("y")), -1);
  EXPECT_FALSE(QFile::exists(path("y")));
}

// A length past 2^31 bytes keeps its every bit: the record is copied up to where the volume
// ends, and the note tells its whole size (the places of bytes past 4 GiB are checked above).
TEST_F(RawRecovery, AThreeGigabyteRecordKeepsItsLength) {
  // 3 GiB is above 2^31, so the size would turn negative if it passed through a signed 32-bit
  // value.
  const qint64 size = 3ll << 30;
  test_engine e;
  // A 1 MiB image whose last eight bytes are "lastbyte", so a copy that reaches the true end
  // finishes with them.
  use_device(e, device(1 << 20, (1 << 20) - 8, "lastbyte"));
  e.add("bin", 512, size);
  const int sink = open(bytes("big").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(sink, 0);
  write_outcome_s outcome;
  EXPECT_EQ(e.write_item(0, sink, &outcome), 0) << outcome.reason.toStdString();
  close(sink);
  // From offset 512 only 2^20 - 512 bytes remain, far fewer than the record's size.
  EXPECT_EQ(outcome.bytes, uint64_t(1 << 20) - 512);
  EXPECT_TRUE(outcome.truncated);
  EXPECT_TRUE(outcome.note.contains(QString::number(size))) << outcome.note.toStdString();
  EXPECT_EQ(read(path("big")).right(8), "lastbyte");
}

TEST_F(RawRecovery, RunCarvesTheVolumeIntoRecords) {
  // The signature configuration has to be loaded before a scan can recognise any file type.
  raw_recovery_c::load_config();
  const QString image = device(1 << 20);
  {
    std::fstream f(image.toStdString(), std::ios::binary | std::ios::in | std::ios::out);
    const std::string png = test_files::png();
    f.seekp(4096);
    f.write(png.data(), static_cast<std::streamsize>(png.size()));
  }
  test_engine e;
  use_device(e, image);
  e.add("old", 0, 1);  // a scan starts from nothing
  e.start();
  ASSERT_TRUE(e.wait(60000));
  ASSERT_EQ(e.records().size(), 1u);
  EXPECT_EQ(e.records()[0].offset, 4096u);
  EXPECT_STREQ(e.records()[0].extension, "png");
  // A scan that reaches the end of the volume reports progress as exactly 1.0.
  EXPECT_EQ(e.get_progress(), 1.0);
  ASSERT_EQ(e.recover_file(0, path("found.png")), 0);
  EXPECT_EQ(read(path("found.png")).toStdString(), test_files::png());
}

// A scan stopped after its k-th find, saved by the engine itself and taken up again from its scan
// file, ends with exactly the records of one uninterrupted scan: none lost, none twice.
TEST_F(RawRecovery, StoppedScanContinuedFromItsScanFileFindsWhatOneScanFinds) {
  raw_recovery_c::load_config();
  const QString image = device(12 << 20);
  {
    std::fstream f(image.toStdString(), std::ios::binary | std::ios::in | std::ios::out);
    // Odd-numbered MiB positions get the ZIP and even ones the PNG, so the five files are PNG,
    // ZIP, ZIP, PNG, ZIP.
    const std::string png = test_files::png(8, 3000), zip = test_files::stored_zip(std::string(9000, 'z'));
    // Files in the first block, across the 4 MiB block boundary, and in later blocks.
    for (const qint64 at :
         {64ll << 10, (4ll << 20) - 1024, 5ll << 20, (8ll << 20) + 512, (11ll << 20) + 4096}) {
      const std::string& bytes = (at >> 20) % 2 ? zip : png;
      f.seekp(at);
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
  }
  auto offsets = [](const raw_recovery_c& e) {
    std::vector<std::pair<uint64_t, std::string>> found;
    for (const raw_record_s& r : e.records()) found.emplace_back(r.offset, r.extension);
    return found;
  };
  test_engine whole;
  use_device(whole, image);
  whole.start();
  ASSERT_TRUE(whole.wait(60000));
  ASSERT_EQ(whole.records().size(), 5u);
  EXPECT_TRUE(whole.scan_info().finished);

  // Stopping after the first, second and fourth find leaves the resume work starting in different
  // blocks.
  for (const size_t stop_after : {1u, 2u, 4u}) {
    SCOPED_TRACE(stop_after);
    const QByteArray sav = bytes("part.sav");
    test_engine first;
    use_device(first, image);
    first.set_autosave(sav);
    first.set_found_visitor([&](const scan_row_s&) {
      // Setting the stop state from the found visitor ends the scan right after its stop_after-th
      // record.
      if (first.get_found_count() == stop_after) first.set_state(recovery_stop);
    });
    first.start();
    ASSERT_TRUE(first.wait(60000));
    ASSERT_TRUE(first.autosave_error().isEmpty()) << first.autosave_error().toStdString();

    test_engine next;
    // The autosaved file names the image and records an unfinished position inside the 12 MiB
    // volume.
    ASSERT_EQ(next.load_result(sav), image);
    EXPECT_FALSE(next.scan_info().finished);
    EXPECT_LT(next.scan_info().position, uint64_t{12} << 20);
    use_device(next, image);
    next.set_autosave(sav);
    // With continue set, start resumes from the loaded position and records rather than starting
    // over.
    next.set_continue(true);
    next.start();
    ASSERT_TRUE(next.wait(60000));
    // Offsets and extensions must equal the uninterrupted scan's in order, which catches lost and
    // repeated finds alike.
    EXPECT_EQ(offsets(next), offsets(whole));
    test_engine reloaded;
    ASSERT_EQ(reloaded.load_result(sav), image);
    // The autosave written by the resumed scan marks it finished.
    EXPECT_TRUE(reloaded.scan_info().finished);
    EXPECT_EQ(offsets(reloaded), offsets(whole));
  }
}

// Files written before the volume block existed load as they are, with nothing to check but
// that their records lie inside the volume.
TEST_F(RawRecovery, OldFormatScanFileLoadsAndIsCheckedAgainstTheVolumeSize) {
  const QString image = device(1 << 20);
  // The header holds only the device path, NUL-padded to 256 bytes, with no volume data after it.
  QByteArray file = image.toLocal8Bit().leftJustified(256, '\0');
  auto record = [&](uint64_t offset, uint64_t size) {
    QByteArray r(32, '\0');
    for (int i = 0; i < 8; ++i)
      r[8 + i] = static_cast<char>(offset >> (8 * i)), r[16 + i] = static_cast<char>(size >> (8 * i));
    // The number field stays zero, since loaded records are numbered by position anyway.
    r.replace(24, 3, "jpg");
    file += r;
  };
  record(4096, 100);
  QFile f(path("old.sav"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(file);
  f.close();
  test_engine e;
  ASSERT_EQ(e.load_result(bytes("old.sav")), image);
  // Without volume data the file counts as a finished scan.
  EXPECT_FALSE(e.scan_info().has_info);
  EXPECT_TRUE(e.scan_info().finished);
  use_device(e, image);
  QString why;
  EXPECT_TRUE(e.check_volume(&why)) << why.toStdString();
  // Rewriting the image at 2048 bytes puts the record at 4096 + 100 outside it.
  device(2048);  // the image shrank below the record
  EXPECT_FALSE(e.check_volume(&why));
  EXPECT_TRUE(why.contains("past its end")) << why.toStdString();
}

// Files that describe something impossible are refused with their reason, before any record counts.
TEST(ScanFile, RefusesDamagedVolumeDataAPositionOutsideTheVolumeAndTooManyRecords) {
  QTemporaryDir dir;
  const QByteArray good = QFile::encodeName(dir.filePath("good.sav"));
  raw_record_s record;
  record.offset = 4096;
  record.size = 100;
  std::strcpy(record.extension, "jpg");
  auto saved = [&](const char* name, uint64_t position, bool finished) {
    const QByteArray file = QFile::encodeName(dir.filePath(name));
    // All saves describe a 1 MiB volume; position and finished vary by case.
    EXPECT_EQ(scan_file::save(file, "/dev/sdb1", {true, 1 << 20, 7, position, finished}, {record}), 0);
    return file;
  };
  const QByteArray sound = saved("sound.sav", 8192, false);
  QByteArray damaged = QFile::encodeName(dir.filePath("damaged.sav"));
  {
    QFile in(QFile::decodeName(sound)), out(QFile::decodeName(damaged));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
    QByteArray bytes = in.readAll();
    // Index 18 lies eight bytes past the start of the volume data: nine path bytes plus the NUL
    // take ten.
    bytes[10 + 8] ^= 1;  // a bit of the volume size, behind "/dev/sdb1" and its NUL
    out.write(bytes);
  }
  const QByteArray many = QFile::encodeName(dir.filePath("many.sav"));
  {
    QFile out(QFile::decodeName(many));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray("/dev/sdb1").leftJustified(scan_file::header_size, '\0'));
    // 2^30 + 32 bytes of records would be 2^25 + 1 of them, all zero, in a sparse file that costs
    // almost no disk.
    ASSERT_TRUE(out.resize(scan_file::header_size + (qint64{1} << 30) + 32));  // sparse
  }
  // Records and names as a scan never writes them: each would let a resume hold or write far
  // more than the volume has.
  auto records = [&](const char* name, std::vector<raw_record_s> list, int names_bytes = 0) {
    const QByteArray file = QFile::encodeName(dir.filePath(name));
    EXPECT_EQ(scan_file::save(file, "/dev/sdb1", {true, 1 << 20, 7, 1 << 20, true}, list), 0);
    QFile out(QFile::decodeName(file));
    EXPECT_TRUE(out.open(QIODevice::Append));
    out.write(QByteArray(names_bytes, '\0'));
    return file;
  };
  raw_record_s later = record;
  later.offset += 512;
  raw_record_s reaching = record;
  // From offset 4096 this size ends at 2^20 + 1, one byte past the 1 MiB volume.
  reaching.size = (1 << 20) - 4095;
  const struct {
    const char* name;
    QByteArray file;
    const char* reason;  // empty: the file loads
  } cases[] = {
      {"ascending records", records("two.sav", {record, later}), ""},
      {"a record twice", records("twice.sav", {record, later, later}), "repeat or are out of order"},
      {"records out of order", records("back.sav", {later, record}), "repeat or are out of order"},
      {"a record past the volume's end", records("reach.sav", {reaching}), "reaches past the end"},
      {"a names block too large for its records", records("names.sav", {record}, 1 << 20),
       "larger than 1 records can have"},
      {"sound", sound, ""},
      {"damaged volume data", damaged, "its volume data is damaged"},
      {"position past the volume", saved("past.sav", (1 << 20) + 512, true), "outside the volume"},
      {"unfinished off a sector", saved("odd.sav", 1000, false), "outside the volume"},
      {"too many records", many, "more records than any scan makes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    scan_file::contents_s contents;
    QString why;
    // load succeeds exactly when the case gives no reason, and a refusal must give that reason in
    // why.
    EXPECT_EQ(scan_file::load(c.file, &contents, &why), *c.reason == 0) << why.toStdString();
    if (*c.reason) {
      EXPECT_TRUE(why.contains(c.reason)) << why.toStdString();
    }
  }
}

TEST(ScanVolumeMatch, PicksTheVolumeWithExactlyThatPath) {
  std::vector<volume_item_s> volumes(4);
  volumes[1].volume_guid_path = "/dev/sdb10";
  volumes[2].volume_guid_path = "/dev/sdb1";
  volumes[3].volume_guid_path = "disk.img#2";
  EXPECT_EQ(find_scan_volume(volumes, "/dev/sdb1"), 2);
  EXPECT_EQ(find_scan_volume(volumes, "disk.img#2"), 3);
  // Matching is exact: "/dev/sdb" is a prefix of two paths and matches neither.
  EXPECT_EQ(find_scan_volume(volumes, "/dev/sdb"), -1);
  // Item 0 keeps a default path, yet an empty path still finds nothing.
  EXPECT_EQ(find_scan_volume(volumes, ""), -1);  // never the blank header item
}

}  // namespace
