#pragma once
#include <QTemporaryDir>

#include "scan_page_fixture.h"

// The images the scan page tests scan, made once per process from the fixture scripts: the FAT
// images of make_fat_images.sh (files/ holds the originals) and of make_fat_long_names.sh (in
// long/), an empty FAT32 volume, and a FAT32
// volume holding a few pictures and documents of the carve corpus (deep/) for the deep scan.
// Empty paths when a tool is missing (the tests then skip).
struct scan_images {
  QTemporaryDir dir;
  QString fat32, fat_files, empty, deep, deep_files;
  QString long_names, long_names_files;  // make_fat_long_names.sh's long32.img and its files/

  scan_images() {
    const QString fixtures = TOVADRIN_SOURCE_DIR "/tests/fixtures/";
    if (run_tool("bash", {fixtures + "make_fat_images.sh", dir.path()})) {
      fat32 = dir.filePath("fat32.img");
      fat_files = dir.filePath("files");
    }
    const QString long_dir = dir.filePath("long");
    if (run_tool("bash", {fixtures + "make_fat_long_names.sh", long_dir})) {
      long_names = long_dir + "/long32.img";
      long_names_files = long_dir + "/files";
    }
    const QString blank = dir.filePath("empty.img");
    if (run_tool("mkfs.fat", {"-F", "16", "-C", blank, "20000"})) empty = blank;
    const QString corpus = dir.filePath("corpus");
    const QString image = dir.filePath("deep.img");
    deep_files = dir.filePath("deep");
    QDir().mkpath(deep_files);
    if (!run_tool("python3", {fixtures + "make_carve_corpus.py", corpus}) ||
        !run_tool("mkfs.fat", {"-F", "32", "-C", image, "70000"}))
      return;
    QStringList copied;
    for (const QFileInfo& file :
         QDir(corpus + "/files").entryInfoList({"*.png", "*.jpg", "*.pdf"}, QDir::Files)) {
      QFile::copy(file.filePath(), deep_files + "/" + file.fileName());
      copied << file.filePath();
    }
    if (!copied.isEmpty() && run_tool("mcopy", QStringList{"-i", image} + copied + QStringList{"::/"}))
      deep = image;
  }
};
