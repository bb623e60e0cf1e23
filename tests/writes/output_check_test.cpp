// The one check every output path passes: never what is being read, never the command's other
// output, and on the volume being recovered only when allowed.
#include "results/output_check.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "devices/volume_item.h"
#include "fixture_script.h"

namespace {

using platform::output_clash_e;

void make_file(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(4096, 'x'));
}

QString run(const QString& program, const QStringList& arguments, int* code) {
  QProcess p;
  p.start(program, arguments);
  *code = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(OutputCheck, RefusesTheSourceUnderEveryNameAndTheOtherOutput) {
  QTemporaryDir dir;
  const QString image = dir.filePath("disk.img");
  make_file(image);
  ASSERT_TRUE(QFile::link(image, dir.filePath("link.img")));
  ASSERT_EQ(
      ::link(QFile::encodeName(image).constData(), QFile::encodeName(dir.filePath("hard.img")).constData()),
      0);
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  volume_item_s volume;
  volume.device_name = volume.volume_guid_path = volume.display_path = image;
  const output_source_s source = output_source_of_volume(volume);
  const struct {
    QString path;
    QStringList others;
    QByteArray key;  // empty: allowed
  } cases[] = {
      {image, {}, "output_is_source"},
      {dir.filePath("link.img"), {}, "output_is_source"},
      {dir.filePath("hard.img"), {}, "output_is_source"},
      {dir.filePath("sub/../disk.img"), {}, "output_is_source"},
      {dir.filePath("new.sav"), {}, ""},
      {dir.filePath("new.sav"), {dir.filePath("sub/../new.sav")}, "output_is_other_output"},
      {dir.filePath("new.sav"), {dir.filePath("other.csv")}, ""},
      {dir.filePath("link.img"), {dir.filePath("elsewhere")}, "output_is_source"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    const failure_s refused = output_refusal(c.path, source, c.others);
    EXPECT_EQ(refused.key, c.key) << refused.reason.toStdString();
    if (!c.key.isEmpty()) {
      EXPECT_TRUE(refused.reason.contains(c.path)) << refused.reason.toStdString();
    }
  }
}

TEST(OutputCheck, AFolderOnTheVolumeIsRefusedUnlessAllowed) {
  QTemporaryDir mount;
  volume_item_s volume;
  volume.device_name = volume.volume_guid_path = "/dev/nonexistent-test-volume";
  volume.display_path = mount.path();
  const output_source_s source = output_source_of_volume(volume);
  EXPECT_EQ(output_refusal(mount.filePath("out/a"), source).key, "recovery_same_volume_warning");
  EXPECT_FALSE(output_refusal(mount.filePath("out/a"), source, {}, true).failed());
}

// Loop devices: imaging the loop device onto its own backing file, and writing into a file
// system mounted from the image being recovered. Needs root and loop devices.
TEST(OutputCheck, LoopBackingFileAndMountedImage) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for loop devices";
  if (!missing_tool({"mkfs.fat", "losetup"}).isEmpty())
    GTEST_SKIP() << "mkfs.fat or losetup is not installed";
  QTemporaryDir dir;
  const QString image = dir.filePath("fat.img");
  int code = 0;
  run("truncate", {"-s", "8M", image}, &code);
  REQUIRE_FIXTURE(run_fixture("mkfs.fat", {image}));
  const QString loop = run("losetup", {"-f", "--show", image}, &code);
  if (code != 0 || loop.isEmpty()) GTEST_SKIP() << "no loop device here";
  EXPECT_EQ(output_refusal(image, output_source_of_drive(loop), {}).key, "output_is_source");
  const QString mount = dir.filePath("mnt");
  QDir().mkpath(mount);
  run("mount", {loop, mount}, &code);
  if (code == 0) {
    volume_item_s volume;
    volume.device_name = volume.volume_guid_path = volume.display_path = image;  // recovered from the file
    EXPECT_EQ(output_refusal(mount + "/out", output_source_of_volume(volume)).key,
              "recovery_same_volume_warning");
    run("umount", {mount}, &code);
  }
  run("losetup", {"-d", loop}, &code);
}
