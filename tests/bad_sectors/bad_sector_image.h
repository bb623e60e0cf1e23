#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "../faults/environment_faults.h"
#include "platform/unreadable_map.h"

// Sectors that fail to read in an image file, for as long as the object lives: in this process
// (its device faults come from the environment) and in the processes it starts with the faults
// (tests/faults). What the process learnt about the file's bad sectors is forgotten on both ends,
// so each test starts afresh.
class bad_sectors_c {
 public:
  // `ranges`: (first sector, count) in 512-byte sectors of the file; reads there fail with `error`.
  bad_sectors_c(const QString& path, const std::vector<std::pair<uint64_t, uint64_t>>& ranges,
                int error = EIO)
      : path_(path) {
    test_faults::install();
    QString value = path + ":";
    for (const auto& [first, count] : ranges) value += QString("%1+%2/%3,").arg(first).arg(count).arg(error);
    value.chop(1);
    setenv(test_faults::bad_sectors_variable, value.toLocal8Bit().constData(), 1);
    platform::forget_unreadable(path.toStdString());
  }
  ~bad_sectors_c() {
    unsetenv(test_faults::bad_sectors_variable);
    platform::forget_unreadable(path_.toStdString());
  }

 private:
  QString path_;
};

// Bytes that differ from sector to sector, so a sector read from the wrong place shows.
inline QByteArray patterned_sectors(uint64_t sectors) {
  QByteArray bytes(static_cast<qsizetype>(sectors * 512), '\0');
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i / 512) * 31 + i % 251 + 1);
  return bytes;
}

inline bool write_file(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
