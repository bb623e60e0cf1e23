// tovadrin-cli scan --deep, recover --deep --save-scan and resume, as a script would call them.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "cli_run.h"
#include "engines/raw/raw_recovery_c.h"
#include "faults/environment_faults.h"
#include "test_files.h"

namespace {

using cli_test::cli;
using cli_test::read;
using cli_test::run_s;

void write(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(cli_test::write(path, bytes)); }

QList<QJsonObject> json_lines(const QString& out) {
  QList<QJsonObject> rows;
  for (const QString& line : out.split('\n', Qt::SkipEmptyParts))
    rows << QJsonDocument::fromJson(line.toUtf8()).object();
  return rows;
}

class DeepCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 1 MiB image: a PNG at 64 KiB and a ZIP at 512 KiB in noise-free zeros.
    png = QByteArray::fromStdString(test_files::png(8, 3000));
    zip = QByteArray::fromStdString(test_files::stored_zip(std::string(5000, 'z')));
    QByteArray bytes(1 << 20, '\0');
    bytes.replace(64 << 10, png.size(), png);
    bytes.replace(512 << 10, zip.size(), zip);
    image = dir.filePath("disk.img");
    write(image, bytes);
  }
  QString path(const char* name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  QString image;
  QByteArray png, zip;
};

TEST_F(DeepCli, ScanRecoverSaveAndResumeGiveTheSameFiles) {
  const run_s scan = cli({"--json", "scan", image, "--deep"});
  ASSERT_EQ(scan.code, 0) << scan.err.toStdString();
  const QList<QJsonObject> rows = json_lines(scan.out);
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]["path"].toString(), "/png/00000000.png");
  EXPECT_EQ(rows[0]["size"].toInteger(), png.size());
  EXPECT_EQ(rows[0]["offset"].toInteger(), 64 << 10);
  EXPECT_EQ(rows[1]["path"].toString(), "/zip/00000001.zip");
  EXPECT_EQ(rows[1]["offset"].toInteger(), 512 << 10);

  const run_s recover =
      cli({"recover", image, "--deep", "--all", "--out", path("out"), "--save-scan", path("s.sav")});
  ASSERT_EQ(recover.code, 0) << recover.err.toStdString();
  EXPECT_EQ(read(path("out/png/00000000.png")), png);
  EXPECT_EQ(read(path("out/zip/00000001.zip")), zip);
  EXPECT_EQ(QFile(path("s.sav")).size(), 256 + 2 * 32);

  const run_s listed = cli({"--json", "resume", path("s.sav")});
  ASSERT_EQ(listed.code, 0) << listed.err.toStdString();
  EXPECT_EQ(json_lines(listed.out), rows);

  // Written twice into the same folder: the second set never replaces the first.
  ASSERT_EQ(cli({"resume", path("s.sav"), "--out", path("out")}).code, 0);
  EXPECT_EQ(read(path("out/png/00000000 (2).png")), png);
  EXPECT_EQ(read(path("out/zip/00000001 (2).zip")), zip);
}

// A carved file whose content fails its own check (here a script cut off in the middle of a line
// by other data) is written, but marked damaged with the reason, never as a good file.
TEST_F(DeepCli, ACarvedFileFailingItsChecksIsWrittenMarkedDamaged) {
  const QByteArray script = QByteArray("#!/bin/sh\necho copying the photos now\n").repeated(20) + "echo do";
  QByteArray bytes(256 << 10, '\0');
  bytes.replace(64 << 10, script.size(), script);
  bytes.replace((64 << 10) + script.size(), 4, QByteArray("\x01\x9c\xff\x02", 4));
  write(image, bytes);
  const run_s r = cli({"--json", "recover", image, "--deep", "--all", "--out", path("out")});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  const QList<QJsonObject> lines = json_lines(r.out);
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0]["written"].toBool());
  EXPECT_TRUE(lines[0]["damage"].toString().contains("middle of a line")) << r.out.toStdString();
  EXPECT_TRUE(r.err.contains("damaged: its content fails its own check")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains("1 of 1 files written damaged")) << r.err.toStdString();
  EXPECT_EQ(read(lines[0]["target"].toString()), script.left(script.lastIndexOf('\n') + 1));
}

TEST_F(DeepCli, BrokenOrForeignScanFilesAreRefusedWithTheReason) {
  ASSERT_EQ(
      cli({"recover", image, "--deep", "--all", "--out", path("out"), "--save-scan", path("s.sav")}).code, 0);
  const QByteArray saved = read(path("s.sav"));

  struct case_s {
    const char* what;
    QByteArray bytes;
    const char* message;
  } cases[] = {
      {"one byte short", saved.left(saved.size() - 1), "not a scan file"},
      {"header only", saved.left(256), "not a scan file"},
      {"made on a volume that is gone",
       QByteArray("/dev/no-such-disk9").leftJustified(256, '\0') + saved.mid(256), "which is not here"},
  };
  for (const case_s& c : cases) {
    write(path("bad.sav"), c.bytes);
    const run_s r = cli({"resume", path("bad.sav")});
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << c.what;
  }
  EXPECT_EQ(cli({"resume", path("missing.sav")}).code, 1);
  // A scan file comes only from a deep scan, and is refused before the scan starts.
  EXPECT_EQ(cli({"recover", image, "--all", "--out", path("o2"), "--save-scan", path("t.sav")}).code, 2);
}

// What a scan file says of its volume is checked before anything is listed or written, and a
// refusal names the fault without echoing the file's bytes.
TEST_F(DeepCli, ResumeRefusesScanFilesThatDoNotFitTheirVolume) {
  ASSERT_EQ(
      cli({"recover", image, "--deep", "--all", "--out", path("out"), "--save-scan", path("s.sav")}).code, 0);
  const QByteArray saved = read(path("s.sav"));
  auto with_record0 = [&](int field, uint64_t value) {
    QByteArray b = saved;
    for (int i = 0; i < 8; ++i) b[256 + field + i] = static_cast<char>(value >> (8 * i));
    return b;
  };
  const QByteArray text_file =
      QByteArray("root:x:0:0:root:/root:/bin/sh\n").repeated(40);  // not whole sectors
  write(path("passwd"), text_file);
  auto old_format = [&](const QByteArray& device) {
    QByteArray b = device.leftJustified(256, '\0');
    QByteArray r(32, '\0');
    r[16] = 10;  // 10 bytes at offset 0
    r.replace(24, 3, "txt");
    return b + r;
  };
  const QByteArray hostile = (dir.path() + "/\x1b[31mdisk\n").toLocal8Bit();
  QByteArray changed = read(image);
  changed[100] = 'x';

  struct case_s {
    const char* what;
    QByteArray bytes;
    const char* message;
    QByteArray image_bytes;  // what the image holds at resume time; empty: as scanned
  } cases[] = {
      {"a record of size 0", with_record0(16, 0), "size 0", {}},
      {"a record past the end of the volume", with_record0(8, 2 << 20), "past the end", {}},
      {"the image changed since the scan", saved, "first sectors changed", changed},
      {"the image grew since the scan", saved, "bytes", read(image) + QByteArray(4096, '\0')},
      {"a text file instead of a volume",
       old_format(path("passwd").toLocal8Bit()),
       "neither a volume nor a disk image",
       {}},
      {"control bytes in the device path", old_format(hostile), "\\x1b[31mdisk\\x0a", {}},
  };
  const QByteArray original = read(image);
  for (const case_s& c : cases) {
    write(path("bad.sav"), c.bytes);
    if (!c.image_bytes.isEmpty()) write(image, c.image_bytes);
    const run_s r = cli({"resume", path("bad.sav"), "--out", path("bad-out")});
    write(image, original);
    EXPECT_EQ(r.code, 1) << c.what;
    EXPECT_TRUE(r.err.contains(c.message)) << c.what << ": " << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QChar(0x1b))) << c.what;
    EXPECT_TRUE(r.out.isEmpty()) << c.what;
    EXPECT_FALSE(QFile::exists(path("bad-out"))) << c.what;
  }
  // The file as saved still resumes, and a file in the old format (no volume data) still loads.
  EXPECT_EQ(cli({"resume", path("s.sav")}).code, 0);
  QByteArray old = saved;
  old.replace(0, 256, image.toLocal8Bit().leftJustified(256, '\0'));
  write(path("old.sav"), old);
  const run_s listed = cli({"--json", "resume", path("old.sav")});
  EXPECT_EQ(listed.code, 0) << listed.err.toStdString();
  EXPECT_EQ(json_lines(listed.out).size(), 2);
}

// A scan stopped part-way (as by Ctrl-C) and continued from its scan file lists what one
// uninterrupted scan lists; the rows come as they are found, with progress on stderr.
TEST_F(DeepCli, ContinuedScanListsWhatOneScanLists) {
  const run_s whole = cli({"--json", "--quiet", "scan", image, "--deep"});
  ASSERT_EQ(whole.code, 0) << whole.err.toStdString();
  EXPECT_TRUE(whole.err.isEmpty());
  raw_recovery_c::load_config();
  raw_recovery_c first;
  volume_item_s v;
  v.volume_guid_path = QFileInfo(image).canonicalFilePath();
  first.set_volume(v);
  first.set_autosave(QFile::encodeName(path("part.sav")));
  first.set_found_visitor([&](const scan_row_s&) { first.set_state(recovery_stop); });
  first.start();
  ASSERT_TRUE(first.wait(60000));
  ASSERT_EQ(first.records().size(), 1u);

  const run_s resumed = cli({"resume", path("part.sav")});
  EXPECT_EQ(resumed.code, 0);
  EXPECT_TRUE(resumed.err.contains("--continue")) << resumed.err.toStdString();
  const run_s continued =
      cli({"--json", "--progress", "scan", image, "--deep", "--continue", path("part.sav")});
  ASSERT_EQ(continued.code, 0) << continued.err.toStdString();
  EXPECT_EQ(json_lines(continued.out), json_lines(whole.out));
  EXPECT_TRUE(continued.err.contains(" of ") && continued.err.contains("files") &&
              continued.err.contains("left"))
      << continued.err.toStdString();
  EXPECT_EQ(json_lines(cli({"--json", "resume", path("part.sav")}).out), json_lines(whole.out));
  const run_s again = cli({"scan", image, "--deep", "--continue", path("part.sav")});
  EXPECT_EQ(again.code, 1);
  EXPECT_TRUE(again.err.contains("ran to the end")) << again.err.toStdString();
}

// A device that goes away part-way (an unplugged disk: reads fail with ENODEV, which are not bad
// sectors) ends the scan as broken off where it was, never as finished.
TEST_F(DeepCli, ADeviceGoneMidwayIsABrokenOffScan) {
  qputenv(test_faults::device_gone_variable,
          (QFileInfo(image).canonicalFilePath() + ":262144").toLocal8Bit());
  const run_s gone =
      cli({"--quiet", "scan", image, "--deep", "--save-scan", path("gone.sav")}, -1, "tovadrin-cli-faults");
  qunsetenv(test_faults::device_gone_variable);
  EXPECT_EQ(gone.code, 1);
  EXPECT_TRUE(gone.err.contains("could not be read past byte")) << gone.err.toStdString();
}

// Ctrl-C while recover is still scanning: the user stopped it, so nothing is written and the
// command says so; what a stop during the writing keeps is the writer's own test.
TEST_F(DeepCli, AStopDuringTheScanWritesNothing) {
  ASSERT_TRUE(QFile(image).resize(qint64{64} << 30));  // sparse: the scan runs far longer than the test
  QProcess p;
  p.start(TOVADRIN_BINARY_DIR "/bin/tovadrin-cli",
          {"--progress", "recover", image, "--deep", "--all", "--out", path("out")});
  p.setReadChannel(QProcess::StandardError);
  ASSERT_TRUE(p.waitForReadyRead(60000)) << "the scan shows its progress";
  ::kill(static_cast<pid_t>(p.processId()), SIGINT);
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString err = QString::fromUtf8(p.readAllStandardError());
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(err.contains("nothing was written")) << err.toStdString();
  EXPECT_TRUE(QDir(path("out")).isEmpty());
}

}  // namespace
