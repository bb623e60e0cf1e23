#pragma once
#include <QJsonObject>
#include <QString>

#include "../fat/fat_fixture.h"  // run_shell, and QStrings in failure messages

// The images of tests/fixtures/make_exfat_images.sh, made once per test process.
struct exfat_fixture_s {
  enum state_e { ready, skipped, failed } state = failed;
  QString dir;  // the images and expected.json
  QString log;  // the script's output when it did not make them
  QJsonObject expected() const;
  QString image() const { return dir + "/exfat.img"; }
};
const exfat_fixture_s& exfat_fixture();

// Skips the test when the tools are missing, fails it with the script's output when it failed.
#define REQUIRE_EXFAT_FIXTURE()                                                                             \
  do {                                                                                                      \
    if (exfat_fixture().state == exfat_fixture_s::skipped) GTEST_SKIP() << "mkfs.exfat or python3 missing"; \
    ASSERT_EQ(exfat_fixture().state, exfat_fixture_s::ready) << exfat_fixture().log.toStdString();          \
  } while (0)
