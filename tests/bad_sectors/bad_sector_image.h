#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/test_faults.h"
#include "platform/unreadable_map.h"

// Sectors that fail to read in an image file, through the device layer's test hook, for as long
// as the object lives. What the process learnt about the file's bad sectors is forgotten on both
// ends, so each test starts afresh.
class bad_sectors_c {
 public:
  // `ranges`: (first sector, count) in 512-byte sectors of the file.
  bad_sectors_c(const QString& path, const std::vector<std::pair<uint64_t, uint64_t>>& ranges) : path_(path) {
    QString value = path + ":";
    for (const auto& [first, count] : ranges) value += QString("%1+%2,").arg(first).arg(count);
    value.chop(1);
    setenv(platform::test_faults_variable, value.toLocal8Bit().constData(), 1);
    platform::forget_unreadable(path.toStdString());
  }
  ~bad_sectors_c() {
    unsetenv(platform::test_faults_variable);
    platform::forget_unreadable(path_.toStdString());
  }
  // The variable as a shell prefix for a command line run in a child process.
  static QString shell_prefix() {
    const char* value = std::getenv(platform::test_faults_variable);
    return value ? QString("%1='%2' ").arg(platform::test_faults_variable, value) : QString();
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
