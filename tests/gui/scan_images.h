#pragma once
#include <QTemporaryDir>

#include "../fixture_script.h"
#include "scan_page_fixture.h"

// The images the scan page tests scan, made once per process from the fixture scripts: the FAT
// images of make_fat_images.sh (files/ holds the originals) and of make_fat_long_names.sh (in
// long/), an empty FAT16 volume, and a FAT32 volume holding a few pictures and documents of the
// carve corpus (deep/) for the deep scan. Each path goes with how making it went; tests require
// it with QREQUIRE_FIXTURE (a missing tool skips, a failed script fails).
struct scan_images {
  QTemporaryDir dir;
  QString fat32, fat_files, empty, deep, deep_files;
  QString long_names, long_names_files;  // make_fat_long_names.sh's long32.img and its files/
  fixture_run_s fat32_made, empty_made, deep_made, long_names_made;

  scan_images() {
    const QString fixtures = TOVADRIN_SOURCE_DIR "/tests/fixtures/";
    fat32_made = run_fixture("bash", {fixtures + "make_fat_images.sh", dir.path()});
    fat32 = dir.filePath("fat32.img");
    fat_files = dir.filePath("files");
    const QString long_dir = dir.filePath("long");
    long_names_made = run_fixture("bash", {fixtures + "make_fat_long_names.sh", long_dir});
    long_names = long_dir + "/long32.img";
    long_names_files = long_dir + "/files";
    empty = dir.filePath("empty.img");
    empty_made = run_fixture("mkfs.fat", {"-F", "16", "-C", empty, "20000"});
    const QString corpus = dir.filePath("corpus");
    deep = dir.filePath("deep.img");
    deep_files = dir.filePath("deep");
    QDir().mkpath(deep_files);
    deep_made = run_fixture("python3", {fixtures + "make_carve_corpus.py", corpus});
    if (deep_made.ok()) deep_made = run_fixture("mkfs.fat", {"-F", "32", "-C", deep, "70000"});
    if (!deep_made.ok()) return;
    QStringList copied;
    for (const QFileInfo& file :
         QDir(corpus + "/files").entryInfoList({"*.png", "*.jpg", "*.pdf"}, QDir::Files)) {
      QFile::copy(file.filePath(), deep_files + "/" + file.fileName());
      copied << file.filePath();
    }
    deep_made = copied.isEmpty()
                    ? fixture_run_s{fixture_run_s::failed, "the carve corpus has no pictures"}
                    : run_fixture("mcopy", QStringList{"-i", deep} + copied + QStringList{"::/"});
  }
};
