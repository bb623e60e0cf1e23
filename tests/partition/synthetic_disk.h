#pragma once
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <cstring>
#include <string>

#include "fat32_bpb.h"

// A sparse image file with hand-placed boot sectors, for the partition search and rebuild tests.
class synthetic_disk {
 public:
  explicit synthetic_disk(uint64_t sectors) : path_(dir_.path() + "/disk.img") {
    QFile file(path_);
    file.open(QIODevice::WriteOnly);
    file.resize(qint64(sectors * 512));
  }

  QString path() const { return path_; }
  std::string std_path() const { return path_.toStdString(); }

  void put(uint64_t sector, const void* bytes, size_t length, size_t offset = 0) const {
    QFile file(path_);
    file.open(QIODevice::ReadWrite);
    file.seek(qint64(sector * 512 + offset));
    file.write(static_cast<const char*>(bytes), qint64(length));
  }
  void put_signature(uint64_t sector) const { put(sector, "\x55\xAA", 2, 510); }

  // An NTFS boot sector counting `total` sectors (its backup lies behind them).
  void put_ntfs(uint64_t sector, uint64_t total) const {
    put(sector, "NTFS    ", 8, 3);
    put_le(sector, 0x28, total, 8);
    put_signature(sector);
  }
  // A FAT32 boot sector with `count` sectors and a sound parameter block; the test also wants
  // 0x55 0xAA in the next sector.
  void put_fat32(uint64_t sector, uint32_t count, const char* oem = "MSWIN4.1") const {
    uint8_t boot[512] = {};
    std::memcpy(boot + 3, oem, std::strlen(oem));
    put_fat32_parameters(boot, count);
    put(sector, boot, sizeof boot);
    put_signature(sector);
    put_signature(sector + 1);
  }

  QByteArray read(uint64_t sector, int count = 1) const {
    QFile file(path_);
    file.open(QIODevice::ReadOnly);
    file.seek(qint64(sector * 512));
    return file.read(count * 512);
  }

 private:
  void put_le(uint64_t sector, size_t offset, uint64_t value, int bytes) const {
    uint8_t le[8];
    for (int i = 0; i < bytes; ++i) le[i] = uint8_t(value >> (8 * i));
    put(sector, le, size_t(bytes), offset);
  }

  QTemporaryDir dir_;
  QString path_;
};
