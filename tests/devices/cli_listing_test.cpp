// tovadrin-cli drives / volumes over the fixture images, as a script would call it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <cstdio>

#include "test_files.h"

namespace {

// The result of one CLI run. code stays -1 when the pipe cannot be opened or the process does not
// exit normally, so a failed launch can never pass a check for exit code 0 or 2.
struct run_s {
  int code = -1;
  std::string out;
};

// Runs the built tovadrin-cli through the shell with stderr thrown away and collects all of
// stdout. The arguments are pasted in unquoted, so callers wrap each path in single quotes
// themselves.
run_s run_cli(const std::string& arguments) {
  std::string command = std::string(TOVADRIN_BINARY_DIR) + "/bin/tovadrin-cli " + arguments + " 2>/dev/null";
  run_s r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char chunk[4096];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe)) r.out.append(chunk, n);
  // pclose returns a wait status, not an exit code; WIFEXITED and WEXITSTATUS unpack it, so
  // exit(2) gives 2 and a death by signal gives -1.
  int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// The JSON lines whose `key` starts with `prefix` (the listing also holds this machine's disks).
QList<QJsonObject> json_lines(const std::string& out, const char* key, const std::string& prefix) {
  QList<QJsonObject> objects;
  // Every non-empty output line must be a complete JSON object. A line that fails to parse is
  // recorded as a test failure, but the walk goes on to the following lines.
  for (const QByteArray& line : QByteArray::fromStdString(out).split('\n')) {
    if (line.isEmpty()) continue;
    QJsonParseError error;
    QJsonObject object = QJsonDocument::fromJson(line, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    if (object[key].toString().startsWith(QString::fromStdString(prefix))) objects << object;
  }
  return objects;
}

}  // namespace

TEST(cli_listing, json_volumes_of_partitioned_images) {
  std::string mbr = test_files::get().fixture("mbr.img"), gpt = test_files::get().fixture("gpt.img");
  REQUIRE_FIXTURE(test_files::get().fixtures());
  run_s r = run_cli("--json volumes '" + mbr + "' '" + gpt + "#2'");
  ASSERT_EQ(r.code, 0);
  // fixture("") serves as the prefix common to every fixture path, so volumes of the host's own
  // disks are filtered out.
  QList<QJsonObject> volumes = json_lines(r.out, "device_name", test_files::get().fixture(""));
  struct expected_s {
    std::string name;
    const char* file_system;
    const char* label;
    int partition;
    qint64 start, total;
  };
  // Rows are expected GPT first. In the GPT image, #1 starts at sector 2048 and spans 16384
  // sectors (8 MiB), so #2 begins right after it at 2048 + 16384 = 18432. In the MBR image, #5
  // begins at 77824, which is 2048 sectors past the end of #1 at 2048 + 73728.
  const expected_s want[] = {
      {gpt + "#1", "FAT16", "GPTFAT16", 1, 2048, 16384 * 512},
      {gpt + "#2", "NTFS", "GPTNTFS", 2, 18432, 20480 * 512},
      {mbr + "#1", "FAT32", "MBRFAT32", 1, 2048, 73728 * 512},
      {mbr + "#5", "NTFS", "MBRNTFS", 5, 77824, 16384 * 512},
  };
  ASSERT_EQ(volumes.size(), static_cast<int>(std::size(want))) << r.out;
  // Absolute disk numbers depend on the host's disks, so only relative numbers are checked: row 2
  // gives the MBR image's number, and both GPT rows must be exactly one higher.
  int mbr_disk = volumes[2]["disk_number"].toInt();
  for (int i = 0; i < volumes.size(); ++i) {
    const QJsonObject& v = volumes[i];
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(v["device_name"].toString().toStdString(), want[i].name);
    // An image volume has no separate GUID path or display path; all three name fields carry the
    // "image#N" name.
    EXPECT_EQ(v["volume_guid_path"], v["device_name"]);
    EXPECT_EQ(v["display_path"], v["device_name"]);
    EXPECT_EQ(v["file_system"].toString(), want[i].file_system);
    EXPECT_EQ(v["label"].toString(), want[i].label);
    EXPECT_EQ(v["partition_number"].toInt(), want[i].partition);
    EXPECT_EQ(v["start_sector"].toInteger(), want[i].start);
    EXPECT_EQ(v["total_bytes"].toInteger(), want[i].total);
    EXPECT_EQ(v["free_bytes"].toInteger(), 0);
    EXPECT_EQ(v["disk_number"].toInt(), i < 2 ? mbr_disk + 1 : mbr_disk);  // images in argument order
  }
}

TEST(cli_listing, json_drives_and_the_human_table) {
  std::string gpt = test_files::get().fixture("gpt.img");
  REQUIRE_FIXTURE(test_files::get().fixtures());
  run_s r = run_cli("--json drives '" + gpt + "'");
  ASSERT_EQ(r.code, 0);
  QList<QJsonObject> drives = json_lines(r.out, "path", gpt);
  ASSERT_EQ(drives.size(), 1) << r.out;
  // 24 << 20 bytes is 49152 sectors of 512. With 255 heads × 63 sectors = 16065 sectors per
  // cylinder, 49152 / 16065 ≈ 3.06, which rounds up to 4 cylinders.
  EXPECT_EQ(drives[0]["size"].toInteger(), 24 << 20);
  EXPECT_EQ(drives[0]["bytes_per_sector"].toInt(), 512);
  EXPECT_EQ(drives[0]["cylinders"].toInt(), 4);
  EXPECT_EQ(drives[0]["heads"].toInt(), 255);
  EXPECT_EQ(drives[0]["sectors_per_track"].toInt(), 63);

  // Without --json the command prints a table whose first line begins with a "PATH " header.
  r = run_cli("volumes '" + gpt + "'");
  ASSERT_EQ(r.code, 0);
  // rfind starting at position 0 can only match at the very start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind("PATH ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("GPTNTFS"), std::string::npos) << r.out;
}

// A missing image and an unknown option must both exit with 2, kept apart from the 0 of a
// successful listing.
TEST(cli_listing, bad_image_arguments_are_usage_errors) {
  for (const char* arguments :
       {"volumes /nonexistent/disk.img", "drives /nonexistent/disk.img", "volumes --bogus"})
    EXPECT_EQ(run_cli(arguments).code, 2) << arguments;
}
