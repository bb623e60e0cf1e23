/*
 * Runs each FAT fixture script at most once per test process, into a temporary folder of its own,
 * and records where the images went. image_source_c reads those images as 512-byte sectors and
 * logs each request. run_shell runs a command through bash, merging its output streams.
 */
#include "fat_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <QProcess>
#include <QTemporaryDir>
#include <memory>
#include <vector>

int run_shell(const QString& command, QString* output) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start("bash", {"-c", command});
  // A run that takes longer than 120 seconds or crashes counts as -1, the same as one that could
  // not start.
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return -1;
  if (output) *output = QString::fromUtf8(p.readAll());
  return p.exitCode();
}

namespace {

script_fixture_s made_by(const char* script) {
  // Holding the QTemporaryDir objects keeps their folders from being deleted before the process
  // ends.
  static std::vector<std::unique_ptr<QTemporaryDir>> dirs;  // kept until the process ends
  dirs.push_back(std::make_unique<QTemporaryDir>());
  script_fixture_s fixture;
  fixture.run = run_fixture(
      "bash", {QStringLiteral(TOVADRIN_SOURCE_DIR "/tests/fixtures/") + script, dirs.back()->path()});
  // dir stays empty unless the script succeeded.
  if (fixture.run.ok()) fixture.dir = dirs.back()->path();
  return fixture;
}

}  // namespace

const script_fixture_s& fat_fixture() {
  // A function-local static: the script runs on the first call only, and later calls reuse its
  // result.
  static const script_fixture_s made = made_by("make_fat_images.sh");
  return made;
}

const script_fixture_s& fat_long_names_fixture() {
  static const script_fixture_s made = made_by("make_fat_long_names.sh");
  return made;
}

const script_fixture_s& fat_far_partition_fixture() {
  static const script_fixture_s made = made_by("make_fat_far_partition.sh");
  return made;
}

image_source_c::image_source_c(const QString& path) {
  fd_ = ::open(path.toLocal8Bit().constData(), O_RDONLY);
}

image_source_c::~image_source_c() {
  if (fd_ >= 0) ::close(fd_);
}

int image_source_c::read(void* destination, uint64_t first_sector, uint32_t count) {
  // The request is logged before any check, so failed reads appear in sectors_read too.
  sectors_read.push_back(first_sector);
  const size_t length = size_t{count} * 512;
  // The bound keeps first_sector * 512 within off_t's range. A closed file, a too-large sector or
  // a short read all return 1; only a full read returns 0.
  if (fd_ < 0 || first_sector > uint64_t{INT64_MAX} / 512) return 1;
  return ::pread(fd_, destination, length, off_t(first_sector * 512)) == ssize_t(length) ? 0 : 1;
}
