#include "fat_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

int run_shell(const QString& command, QString* output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("bash", {"-c", command});
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return -1;
  if (output) *output = QString::fromUtf8(p.readAll());
  return p.exitCode();
}

QString fat_fixture_dir() {
  static QTemporaryDir dir;
  static const QString made = [] {
    for (const char* tool : {"mkfs.fat", "mcopy", "mdeltree", "python3"})
      if (QStandardPaths::findExecutable(tool).isEmpty() &&
          QStandardPaths::findExecutable(tool, {"/sbin", "/usr/sbin"}).isEmpty())
        return QString();
    const QString script = QStringLiteral(TOVADRIN_SOURCE_DIR "/tests/fixtures/make_fat_images.sh");
    QString log;
    if (run_shell(QString("PATH=$PATH:/sbin:/usr/sbin bash '%1' '%2'").arg(script, dir.path()), &log) != 0) {
      qWarning("fixture script failed: %s", qPrintable(log));
      return QString();
    }
    return dir.path();
  }();
  return made;
}

const script_fixture_s& fat_long_names_fixture() {
  static QTemporaryDir dir;
  static const script_fixture_s made = [] {
    script_fixture_s fixture;
    for (const char* tool : {"mkfs.fat", "mcopy", "mdel", "mdeltree", "python3"})
      if (QStandardPaths::findExecutable(tool).isEmpty() &&
          QStandardPaths::findExecutable(tool, {"/sbin", "/usr/sbin"}).isEmpty())
        return fixture.missing = tool, fixture;
    const QString script = QStringLiteral(TOVADRIN_SOURCE_DIR "/tests/fixtures/make_fat_long_names.sh");
    QString log;
    if (run_shell(QString("PATH=$PATH:/sbin:/usr/sbin bash '%1' '%2'").arg(script, dir.path()), &log) != 0)
      fixture.failure = "make_fat_long_names.sh failed: " + log;
    else
      fixture.dir = dir.path();
    return fixture;
  }();
  return made;
}

image_source_c::image_source_c(const QString& path) {
  fd_ = ::open(path.toLocal8Bit().constData(), O_RDONLY);
}

image_source_c::~image_source_c() {
  if (fd_ >= 0) ::close(fd_);
}

int image_source_c::read(uint8_t drive, void* destination, uint32_t first_sector, uint8_t count) {
  sectors_read.push_back(first_sector);
  const size_t length = size_t{count} * 512;
  if (drive != 0 || fd_ < 0 || length > 65536) return 1;
  return ::pread(fd_, destination, length, off_t{first_sector} * 512) == ssize_t(length) ? 0 : 1;
}
