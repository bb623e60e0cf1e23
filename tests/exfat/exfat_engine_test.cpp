// The exFAT engine over images made by mkfs.exfat and the test writer: every case the fixture
// lists (layout, condition, bytes), what it must not list, and a damaged main boot region.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <cstdlib>
#include <ctime>
#include <map>

#include "engines/exfat/exfat_recovery_c.h"
#include "engines/trace.h"
#include "exfat_fixture.h"

namespace {

struct scan_s {
  std::unique_ptr<exfat_recovery_c> engine = std::make_unique<exfat_recovery_c>();
  std::map<QString, scan_row_s> rows;  // by path
};

scan_s scan(const QString& image) {
  set_trace_output(trace_output::off);
  scan_s s;
  volume_item_s volume;
  volume.device_name = volume.volume_guid_path = image;
  s.engine->reset();
  s.engine->set_volume(volume);
  s.engine->start();
  s.engine->wait();
  QList<scan_row_s> rows;
  s.engine->list_rows(rows);
  for (const scan_row_s& row : rows) s.rows[shown_path(row)] = row;
  return s;
}

QByteArray written(exfat_recovery_c& engine, uint64_t id, write_outcome_s* outcome) {
  QTemporaryDir dir;
  const QString path = dir.filePath("out");
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  EXPECT_EQ(engine.write_item(id, file.handle(), outcome), 0) << outcome->reason.toStdString();
  file.close();
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return file.readAll();
}

QByteArray fixture_file(const QString& name) {
  QFile f(exfat_fixture().dir + "/files/" + name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
}

class ExfatEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

}  // namespace

TEST_F(ExfatEngine, ListsEveryDeletedFileWithItsLayoutConditionAndBytes) {
  REQUIRE_EXFAT_FIXTURE();
  scan_s s = scan(exfat_fixture().image());
  ASSERT_FALSE(s.engine->failure().failed()) << s.engine->failure().reason.toStdString();
  EXPECT_FALSE(s.engine->used_backup_boot());
  const QJsonObject expected = exfat_fixture().expected();
  for (const QJsonValue& v : expected["files"].toArray()) {
    const QJsonObject e = v.toObject();
    const QString path = e["path"].toString();
    SCOPED_TRACE(path.toStdString());
    ASSERT_EQ(s.rows.count(path), 1u);
    const scan_row_s& row = s.rows[path];
    EXPECT_TRUE(row.deleted);
    EXPECT_FALSE(row.directory);
    EXPECT_EQ(row.size, uint64_t(e["size"].toInteger()));
    EXPECT_EQ(row.layout, e["layout"].toString());
    EXPECT_EQ(condition_name(row.condition), e["condition"].toString());
    if (e.contains("modified")) {
      EXPECT_EQ(row.modified, e["modified"].toInteger());
    }
    if (e["compare"].toBool(true)) {
      write_outcome_s outcome;
      EXPECT_EQ(written(*s.engine, row.id, &outcome), fixture_file(e["file"].toString()));
      EXPECT_FALSE(outcome.truncated);
    }
  }
  for (const QJsonValue& v : expected["folders"].toArray()) {
    const QString path = v.toString();
    ASSERT_EQ(s.rows.count(path), 1u) << path.toStdString();
    EXPECT_TRUE(s.rows[path].directory);
    EXPECT_EQ(s.rows[path].deleted, path.startsWith("/Old")) << path.toStdString();
  }
  for (const auto& [path, row] : s.rows)
    for (const QJsonValue& name : expected["absent"].toArray())
      EXPECT_NE(row.name, name.toString()) << "listed: " << path.toStdString();
}

TEST_F(ExfatEngine, AUnicodeNameOf200UnitsKeepsEveryUnit) {
  REQUIRE_EXFAT_FIXTURE();
  scan_s s = scan(exfat_fixture().image());
  const auto found = std::find_if(s.rows.begin(), s.rows.end(),
                                  [](const auto& r) { return r.second.name.endsWith(".jpg"); });
  ASSERT_NE(found, s.rows.end());
  EXPECT_EQ(found->second.name.size(), 200);
  EXPECT_TRUE(found->second.name.contains(QString::fromUtf8("写真-😀Ωμέγα_")));
  EXPECT_EQ(found->second.type, "jpg");
}

// The main boot region destroyed: the backup at sector 12 mounts the volume, and the scan lists
// the same. Both destroyed: the scan fails and says why.
TEST_F(ExfatEngine, ADamagedMainBootRegionIsReadFromItsBackup) {
  REQUIRE_EXFAT_FIXTURE();
  QTemporaryDir dir;
  const QString copy = dir.filePath("damaged.img");
  ASSERT_TRUE(QFile::copy(exfat_fixture().image(), copy));
  const std::map<QString, scan_row_s> whole = scan(exfat_fixture().image()).rows;
  {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(100);
    f.write(QByteArray(4, 'x'));  // the serial number: the checksum no longer agrees
  }
  scan_s s = scan(copy);
  EXPECT_TRUE(s.engine->used_backup_boot());
  EXPECT_FALSE(s.engine->failure().failed());
  EXPECT_EQ(s.rows.size(), whole.size());
  {
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(12 * 512);
    f.write(QByteArray(512, 0));
  }
  s = scan(copy);
  EXPECT_TRUE(s.engine->failure().failed());
  EXPECT_TRUE(s.engine->failure().reason.contains("boot region")) << s.engine->failure().reason.toStdString();
  EXPECT_TRUE(s.rows.empty());
}

// A volume cut short (a partial image): files past the end are written up to it and marked.
TEST_F(ExfatEngine, AFileRunningPastTheEndOfAShortImageIsTruncated) {
  REQUIRE_EXFAT_FIXTURE();
  QTemporaryDir dir;
  const QString copy = dir.filePath("short.img");
  ASSERT_TRUE(QFile::copy(exfat_fixture().image(), copy));
  scan_s whole = scan(copy);
  const scan_row_s big = whole.rows.at("/DCIM/big.bin");
  // Cut the image inside big.bin's data: find its first byte through the written file.
  write_outcome_s outcome;
  const QByteArray bytes = written(*whole.engine, big.id, &outcome);
  QFile image(copy);
  ASSERT_TRUE(image.open(QIODevice::ReadOnly));
  const qsizetype at = image.readAll().indexOf(bytes.left(4096));
  image.close();
  ASSERT_GT(at, 0);
  ASSERT_EQ(truncate(copy.toLocal8Bit().constData(), at + 10000), 0);
  scan_s cut = scan(copy);
  const scan_row_s row = cut.rows.at("/DCIM/big.bin");
  write_outcome_s short_outcome;
  EXPECT_EQ(written(*cut.engine, row.id, &short_outcome), bytes.left(10000));
  EXPECT_TRUE(short_outcome.truncated);
  EXPECT_TRUE(short_outcome.note.contains("10000 of its")) << short_outcome.note.toStdString();
}

// Entries no driver writes (hostile.json): a length or extent past the cluster heap gives only the
// bytes inside it, marked damaged with the reason; one with nothing inside the heap is not
// written; a folder whose chain loops is read once, its files listed once. None is rated good
// unless all of it can be there.
TEST_F(ExfatEngine, LengthsExtentsAndChainsTheHeapCannotHoldAreCutToIt) {
  REQUIRE_EXFAT_FIXTURE();
  scan_s s = scan(exfat_fixture().dir + "/hostile.img");
  ASSERT_FALSE(s.engine->failure().failed()) << s.engine->failure().reason.toStdString();
  QFile table(exfat_fixture().dir + "/hostile.json");
  ASSERT_TRUE(table.open(QIODevice::ReadOnly));
  const QJsonArray files = QJsonDocument::fromJson(table.readAll()).object()["files"].toArray();
  ASSERT_GE(files.size(), 8);
  for (const QJsonValue& v : files) {
    const QJsonObject e = v.toObject();
    const QString path = e["path"].toString();
    SCOPED_TRACE(path.toStdString());
    ASSERT_EQ(s.rows.count(path), 1u);
    const scan_row_s& row = s.rows[path];
    EXPECT_EQ(condition_name(row.condition), e["condition"].toString());
    if (e.contains("id")) {
      EXPECT_EQ(row.id, uint64_t(e["id"].toInteger())) << "the entry's place on the volume";
    }
    write_outcome_s outcome;
    if (!e["written"].toBool()) {
      QTemporaryFile out;
      ASSERT_TRUE(out.open());
      EXPECT_EQ(s.engine->write_item(row.id, out.handle(), &outcome), -1);
      EXPECT_TRUE(outcome.reason.contains("cluster heap")) << outcome.reason.toStdString();
      EXPECT_EQ(outcome.bytes, 0u);
      continue;
    }
    EXPECT_EQ(written(*s.engine, row.id, &outcome), fixture_file(e["file"].toString()));
    EXPECT_FALSE(outcome.truncated);
    EXPECT_EQ(outcome.is_damaged(), e["damaged"].toBool()) << outcome.damage.toStdString();
    if (e["damaged"].toBool()) {
      EXPECT_TRUE(outcome.damage.contains("cluster heap")) << outcome.damage.toStdString();
    }
  }
  // Every file the scan lists is one of the table's.
  size_t listed_files = 0;
  for (const auto& [path, row] : s.rows) listed_files += !row.directory;
  EXPECT_EQ(listed_files, size_t(files.size()));
}
