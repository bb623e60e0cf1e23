// Containers as they come from the field, damaged or set up in ways the readers must survive: cut
// off, a backing file or extent that is a FIFO or a folder, a QCOW2 over a raw backing file, VMDK
// extents named with a folder. Made at test time with qemu-img, truncate and mkfifo; read behind
// tovadrin-cli, with qemu-img as the oracle of what a disk holds.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include "cli_run.h"
#include "imaging/rescue_map.h"

namespace {

using cli_test::cli;

bool have_qemu() {
  static const bool found =
      QProcess::execute("qemu-img", {"--version"}) == 0 && QProcess::execute("qemu-io", {"--version"}) == 0;
  return found;
}

#define REQUIRE_QEMU() \
  if (!have_qemu()) GTEST_SKIP() << "qemu-img or qemu-io not installed"

// Runs a tool; the test fails with its output when it does not succeed.
void tool(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, arguments);
  const bool ended = p.waitForFinished(120000);
  ASSERT_TRUE(ended && p.exitCode() == 0) << program.toStdString() << " " << arguments.join(' ').toStdString()
                                          << ": " << p.readAll().toStdString();
}

// A disk of `size` bytes, different in every sector and compressible (text with a byte of noise).
QByteArray disk_bytes(qsizetype size) {
  QByteArray bytes;
  for (qsizetype sector = 0; bytes.size() < size; ++sector) {
    QByteArray line = QByteArray("sector ") + QByteArray::number(sector) + " ";
    bytes += line.repeated(512 / line.size()).leftJustified(512, static_cast<char>(sector * 7 + 1));
  }
  return bytes.left(size);
}

// The bytes qemu reads of a container's disk.
QByteArray qemu_disk(const QString& container, const QString& scratch) {
  QFile::remove(scratch);
  tool("qemu-img", {"convert", "-O", "raw", container, scratch});
  return cli_test::read(scratch);
}

// A VMDK descriptor of one flat extent of 1 MiB, named `extent` as written.
bool write_flat_descriptor(const QString& path, const QString& extent) {
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  QTextStream(&out) << "# Disk DescriptorFile\nversion=1\nCID=94f6b8ea\nparentCID=ffffffff\n"
                       "createType=\"monolithicFlat\"\n\n# Extent description\nRW 2048 FLAT \""
                    << extent << "\" 0\n\n# The Disk Data Base\n#DDB\n\nddb.virtualHWVersion = \"4\"\n";
  return true;
}

struct imaged_s {
  cli_test::run_s run;
  QByteArray image;
  rescue_map_c map;
  qint64 unreadable = -1;  // from the JSON report
};

imaged_s image_of(const QString& container, const QString& out) {
  imaged_s r;
  QFile::remove(out + ".img");
  QFile::remove(out + ".map");
  r.run = cli({"--json", "image", container, out + ".img", "--map", out + ".map"});
  r.image = cli_test::read(out + ".img");
  QString ignored;
  r.map.parse(cli_test::read(out + ".map"), static_cast<uint64_t>(r.image.size()), &ignored);
  const QJsonObject report = QJsonDocument::fromJson(r.run.out.toUtf8()).object();
  if (report.contains("unreadable")) r.unreadable = report["unreadable"].toInteger();
  return r;
}

}  // namespace

// A container cut off at its end or in its middle: a command may refuse it with the reason, or
// read it as a failing disk whose missing parts are unreadable, but never read them as data.
TEST(container_damage, a_cut_container_never_reads_its_missing_part_as_data) {
  REQUIRE_QEMU();
  QTemporaryDir dir;
  const QString raw = dir.filePath("disk.raw");
  const QByteArray disk = disk_bytes(16 << 20);
  ASSERT_TRUE(cli_test::write(raw, disk));
  const struct {
    const char* file;
    QStringList convert;  // qemu-img convert options
  } formats[] = {
      {"disk.qcow2", {"-O", "qcow2"}},
      {"compressed.qcow2", {"-c", "-O", "qcow2"}},
      {"small-clusters.qcow2", {"-O", "qcow2", "-o", "cluster_size=4096"}},
      {"disk.qcow", {"-O", "qcow"}},
      {"disk.vmdk", {"-O", "vmdk"}},
      {"stream.vmdk", {"-O", "vmdk", "-o", "subformat=streamOptimized"}},
      {"disk.vhdx", {"-O", "vhdx"}},
  };
  for (const auto& f : formats) {
    const QString whole = dir.filePath(f.file);
    tool("qemu-img", QStringList{"convert", "-f", "raw"} + f.convert + QStringList{raw, whole});
    const qint64 size = QFileInfo(whole).size();
    for (const qint64 cut : {qint64{2048}, size / 2}) {
      const QString path = dir.filePath(QString("cut%1-%2").arg(cut).arg(f.file));
      SCOPED_TRACE(path.toStdString());
      ASSERT_TRUE(QFile::copy(whole, path));
      ASSERT_TRUE(QFile::resize(path, size - cut));
      const imaged_s r = image_of(path, dir.filePath("out"));
      ASSERT_TRUE(r.run.code == 0 || r.run.code == 1) << "ended by a signal: " << r.run.err.toStdString();
      if (r.run.code == 1) {
        EXPECT_TRUE(r.run.err.contains(path)) << r.run.err.toStdString();
        continue;
      }
      // Every byte the map calls copied is the disk's; what the file lost is listed unreadable.
      ASSERT_EQ(r.image.size(), disk.size());
      for (const rescue_map_c::block_s& b : r.map.blocks()) {
        if (b.state != rescue_map_c::finished) continue;
        const auto at = static_cast<qsizetype>(b.pos), length = static_cast<qsizetype>(b.size);
        EXPECT_TRUE(r.image.mid(at, length) == disk.mid(at, length)) << "bytes " << b.pos << "+" << b.size;
      }
      EXPECT_EQ(r.map.bytes_in(rescue_map_c::finished) + static_cast<uint64_t>(r.unreadable),
                static_cast<uint64_t>(disk.size()));
    }
  }
  // A QCOW2 whose last data cluster lost its last 2 KiB: that cluster, and only it, is unreadable;
  // scanning a partition of it ends with a reason or a result, never a crash.
  const QString qcow = dir.filePath("cut2048-disk.qcow2");
  const imaged_s r = image_of(qcow, dir.filePath("qcow-out"));
  EXPECT_EQ(r.run.code, 0) << r.run.err.toStdString();
  EXPECT_EQ(r.unreadable, 65536);
  EXPECT_TRUE(r.image.left(disk.size() - 65536) == disk.left(disk.size() - 65536));
  const cli_test::run_s scan = cli({"scan", qcow + "#1"});
  EXPECT_TRUE(scan.code == 0 || scan.code == 1) << scan.err.toStdString();
}

// Opening a FIFO waits for a writer for ever: a backing file, parent or extent that is no regular
// file or block device is refused, with its name, before anything opens it.
TEST(container_damage, a_backing_file_or_extent_that_is_no_disk_image_is_refused) {
  REQUIRE_QEMU();
  QTemporaryDir dir;
  const QString raw = dir.filePath("base.raw");
  ASSERT_TRUE(cli_test::write(raw, disk_bytes(1 << 20)));
  tool("qemu-img", {"create", "-q", "-f", "qcow2", "-b", "base.raw", "-F", "raw", dir.filePath("top.qcow2")});
  tool("qemu-img", {"convert", "-f", "raw", "-O", "vmdk", raw, dir.filePath("parent.vmdk")});
  tool("qemu-img",
       {"create", "-q", "-f", "vmdk", "-b", "parent.vmdk", "-F", "vmdk", dir.filePath("child.vmdk")});
  ASSERT_TRUE(write_flat_descriptor(dir.filePath("flat.vmdk"), "extent.raw"));
  const struct {
    const char* file;
    const char* replaced;  // made a FIFO, or a folder
    bool folder;
    const char* what;
  } cases[] = {
      {"top.qcow2", "base.raw", false, "its backing file base.raw"},
      {"child.vmdk", "parent.vmdk", false, "its parent image parent.vmdk"},
      {"flat.vmdk", "extent.raw", false, "its extent extent.raw"},
      {"top.qcow2", "base.raw", true, "its backing file base.raw"},
  };
  for (const auto& c : cases) {
    const QString file = dir.filePath(c.file), replaced = dir.filePath(c.replaced);
    SCOPED_TRACE(file.toStdString() + " over " + (c.folder ? "a folder" : "a FIFO"));
    QFile::remove(replaced);
    QDir(replaced).removeRecursively();
    if (c.folder)
      ASSERT_TRUE(QDir().mkdir(replaced));
    else
      ASSERT_EQ(mkfifo(QFile::encodeName(replaced).constData(), 0600), 0);
    const cli_test::run_s r = cli({"volumes", file});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(file)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.what)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(c.folder ? "is a folder" : "is a FIFO")) << r.err.toStdString();
  }
}

// A QCOW2 over a raw backing file (a common QEMU set-up), and chains through QCOW2 to one, read
// as qemu reads them: the image's own clusters (stored or compressed), the backing file's bytes
// where it has none, zeros where it has a zero cluster and past the end of a shorter backing file.
TEST(container_damage, a_qcow2_reads_through_its_raw_backing_file) {
  REQUIRE_QEMU();
  QTemporaryDir dir;
  ASSERT_TRUE(cli_test::write(dir.filePath("base.raw"), disk_bytes(4 << 20)));
  ASSERT_TRUE(cli_test::write(dir.filePath("short.raw"), disk_bytes(1 << 20)));
  const auto create = [&](const char* file, const char* backing, const char* format, QStringList writes) {
    QStringList args{"create", "-q", "-f", "qcow2", "-b", backing, "-F", format, dir.filePath(file)};
    if (QString(backing) == "short.raw") args << "4M";
    tool("qemu-img", args);
    QStringList io;
    for (const QString& w : writes) io << "-c" << w;
    if (!io.isEmpty()) tool("qemu-io", io << dir.filePath(file));
  };
  create("top.qcow2", "base.raw", "raw",
         {"write -P 0xab 1M 64k", "write -z 2M 64k", "write -c -P 0x44 3M 64k"});
  create("mid.qcow2", "base.raw", "raw", {"write -P 0x11 0 4k"});
  create("chain.qcow2", "mid.qcow2", "qcow2", {"write -P 0x22 3M 4k", "write -c -P 0x55 1M 64k"});
  create("over-short.qcow2", "short.raw", "raw", {"write -P 0x33 512k 4k"});
  // A chain of QCOW2 images alone, which the library reads through.
  tool("qemu-img",
       {"convert", "-f", "raw", "-O", "qcow2", dir.filePath("base.raw"), dir.filePath("base.qcow2")});
  create("qcow-chain.qcow2", "base.qcow2", "qcow2", {"write -P 0x66 2M 4k", "write -c -P 0x77 1M 64k"});
  for (const char* file : {"top.qcow2", "chain.qcow2", "over-short.qcow2", "qcow-chain.qcow2"}) {
    const QString path = dir.filePath(file);
    SCOPED_TRACE(path.toStdString());
    const QByteArray want = qemu_disk(path, dir.filePath("want.raw"));
    ASSERT_EQ(want.size(), 4 << 20);
    const imaged_s r = image_of(path, dir.filePath("out"));
    EXPECT_EQ(r.run.code, 0) << r.run.err.toStdString();
    EXPECT_EQ(r.unreadable, 0);
    EXPECT_TRUE(r.image == want);
  }
}

// Extents named with a folder, or by a long name, are found and named whole in messages.
TEST(container_damage, vmdk_extents_are_found_and_named_whole) {
  QTemporaryDir dir;
  const QByteArray disk = disk_bytes(1 << 20);
  ASSERT_TRUE(QDir().mkpath(dir.filePath("extents")));
  const QString name =
      "extents/a-flat-extent-with-a-long-name-that-goes-on-well-past-sixty-four-characters.raw";
  ASSERT_TRUE(cli_test::write(dir.filePath(name), disk));
  ASSERT_TRUE(write_flat_descriptor(dir.filePath("relative.vmdk"), name));
  ASSERT_TRUE(write_flat_descriptor(dir.filePath("absolute.vmdk"), dir.filePath(name)));
  for (const char* file : {"relative.vmdk", "absolute.vmdk"}) {
    SCOPED_TRACE(file);
    const imaged_s r = image_of(dir.filePath(file), dir.filePath("out"));
    EXPECT_EQ(r.run.code, 0) << r.run.err.toStdString();
    EXPECT_TRUE(r.image == disk);
  }
  const QString gone = name + "-gone";
  ASSERT_TRUE(write_flat_descriptor(dir.filePath("missing.vmdk"), gone));
  const cli_test::run_s r = cli({"volumes", dir.filePath("missing.vmdk")});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains("its extent " + gone + " is missing")) << r.err.toStdString();
}
