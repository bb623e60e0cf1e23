// The condition of deleted FAT files on an image where later files took some of their clusters.
#include "engines/fat/fat_condition.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "fat_engine_run.h"
#include "fat_fixture.h"

namespace {

// tests/fixtures/make_condition_images.sh's FAT image in a folder of its own.
const script_fixture_s& condition_fixture() {
  static QTemporaryDir dir;
  static const script_fixture_s made = [] {
    script_fixture_s fixture;
    fixture.run = run_fixture(
        "bash",
        {QStringLiteral(TOVADRIN_SOURCE_DIR "/tests/fixtures/make_condition_images.sh"), "fat", dir.path()});
    fixture.dir = dir.path();
    return fixture;
  }();
  return made;
}
QString condition_image() { return condition_fixture().dir + "/condition_fat.img"; }

}  // namespace

TEST(FatCondition, FilesOverwrittenAfterDeletionAreRatedSo) {
  REQUIRE_FIXTURE(condition_fixture().run);
  image_source_c source(condition_image());
  ASSERT_TRUE(source.ok());
  fat_recovery_c engine;
  run_scan(engine, &source);
  QList<scan_row_s> rows;
  engine.list_rows(rows);
  // Rows by start cluster, which the fixture script checked: partly.bin from cluster 2 (then
  // live.bin's clusters 5-9), good.bin from 15, overwritten.bin from 18 (later.bin's now).
  QHash<uint64_t, scan_condition_e> by_id;
  for (const scan_row_s& row : rows) by_id.insert(row.id, row.condition);
  EXPECT_EQ(by_id.size(), 3) << "the three deleted files, nothing else";
  EXPECT_EQ(by_id.value(15), scan_condition_e::good);
  EXPECT_EQ(by_id.value(2), scan_condition_e::partly);
  EXPECT_EQ(by_id.value(18), scan_condition_e::overwritten);

  // The same on the command line, in its JSON rows.
  QString out;
  ASSERT_EQ(
      run_shell(QString("'%1/bin/tovadrin-cli' --json scan '%2' --condition partly,overwritten 2>/dev/null")
                    .arg(TOVADRIN_BINARY_DIR, condition_image()),
                &out),
      0);
  QStringList listed;
  for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
    const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
    listed << QString::number(row["id"].toInteger()) + "=" + row["condition"].toString();
  }
  listed.sort();
  EXPECT_EQ(listed, (QStringList{"18=overwritten", "2=partly"}));
}

TEST(FatCondition, UnmountedOrEmptyFilesAndClustersPastTheEnd) {
  fat_fs_c unmounted;
  EXPECT_EQ(fat_condition(unmounted, 2, 100), scan_condition_e::unknown);
  REQUIRE_FIXTURE(condition_fixture().run);
  image_source_c source(condition_image());
  fat_recovery_c engine;
  run_scan(engine, &source);
  // The engine's own volume: 2 KiB clusters, clusters 15-17 free, 18-22 used.
  fat_fs_c fs;
  fs.attach(source, {});
  ASSERT_EQ(fs.mount_if_needed(), 0);
  const uint32_t last = fs.cluster_limit - 1;
  ASSERT_EQ(fs.fat_entry(last), 0u) << "the last cluster of the fixture is free";
  EXPECT_EQ(fat_condition(fs, 15, 0), scan_condition_e::good) << "no cluster to lose";
  EXPECT_EQ(fat_condition(fs, 15, 3 * 2048), scan_condition_e::good);
  EXPECT_EQ(fat_condition(fs, 15, 3 * 2048 + 1), scan_condition_e::partly);
  EXPECT_EQ(fat_condition(fs, 18, 1), scan_condition_e::overwritten);
  EXPECT_EQ(fat_condition(fs, last, 2048), scan_condition_e::good);
  EXPECT_EQ(fat_condition(fs, last, 2049), scan_condition_e::partly) << "its second cluster is past the end";
  EXPECT_EQ(fat_condition(fs, last + 1, 1), scan_condition_e::overwritten);
  EXPECT_EQ(fat_condition(fs, 0xFFFFFFFF, 0xFFFFFFFF), scan_condition_e::overwritten) << "no wrap-around";
}
