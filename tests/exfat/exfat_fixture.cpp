/*
 * Makes the exFAT test images once per process by running the fixture script into a temporary
 * directory, and reads back the expected.json it writes.
 */
#include "exfat_fixture.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

const exfat_fixture_s& exfat_fixture() {
  // Static, so the images stay on disk until the process ends.
  static QTemporaryDir dir;
  static const exfat_fixture_s made = [] {
    exfat_fixture_s f;
    f.dir = dir.path();
    const QString script = QStringLiteral(TOVADRIN_SOURCE_DIR "/tests/fixtures/make_exfat_images.sh");
    const int code = run_shell(QString("bash '%1' '%2'").arg(script, f.dir), &f.log);
    // Exit code 77 becomes skipped, which REQUIRE_EXFAT_FIXTURE turns into a skip rather than a
    // failure.
    f.state = code == 0    ? exfat_fixture_s::ready
              : code == 77 ? exfat_fixture_s::skipped
                           : exfat_fixture_s::failed;
    return f;
  }();
  return made;
}

QJsonObject exfat_fixture_s::expected() const {
  QFile file(dir + "/expected.json");
  return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}
