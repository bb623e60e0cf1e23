// Which files are containers (by their signature, whatever their name), and where a parent named
// inside one is looked for.
#include "platform/container_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <string>

#include "platform/container_formats.h"
#include "platform/device.h"

using platform::container_kind;

namespace {

container_kind kind_of(const std::string& bytes) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("image").toStdString();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  const container_kind kind = platform::detect_container(fd);
  close(fd);
  return kind;
}

}  // namespace

TEST(container_image, kind_comes_from_the_signature) {
  const std::string sector(512, '\0');
  const struct {
    std::string bytes;
    container_kind kind;
  } cases[] = {
      {std::string("EVF\x09\x0d\x0a\xff\x00", 8) + sector, container_kind::ewf},
      {std::string("QFI\xfb\x00\x00\x00\x03", 8) + sector, container_kind::qcow},
      {"KDMV" + sector, container_kind::vmdk},
      {"# Disk DescriptorFile\nversion=1\n", container_kind::vmdk},
      {"vhdxfile" + sector, container_kind::vhdx},
      {"conectix" + sector, container_kind::vhd},  // dynamic: the footer copy first
      // Fixed: the raw disk with the footer after it, read as raw.
      {sector + "conectix" + std::string(504, '\0'), container_kind::none},
      {"\xeb\x58\x90mkfs.fat" + sector, container_kind::none},
      {sector + "conectix", container_kind::none},  // not where a footer stands
      {"EVF", container_kind::none},                // too short to be anything
      {"", container_kind::none},
  };
  for (const auto& c : cases) EXPECT_EQ(kind_of(c.bytes), c.kind) << c.bytes.substr(0, 21);
}

TEST(container_image, a_parent_is_found_as_named_or_beside_the_image) {
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString(), present = folder + "/base.img";
  close(open(present.c_str(), O_WRONLY | O_CREAT, 0600));
  ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
  close(open((folder + "/sub/deep.img").c_str(), O_WRONLY | O_CREAT, 0600));
  const struct {
    std::string named, found;
  } cases[] = {
      {present, present},                                     // absolute and there
      {"/elsewhere/gone/base.img", folder + "/base.img"},     // absolute, moved with the image
      {"base.img", folder + "/base.img"},                     // relative
      {"sub/deep.img", folder + "/sub/deep.img"},             // relative, in a folder of its own
      {"gone/deep.img", folder + "/deep.img"},                // a folder not there
      {"C:\\VMs\\disk\\parent.vhd", folder + "/parent.vhd"},  // a Windows path
      {"..\\parent.vhdx", folder + "/parent.vhdx"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(platform::locate_parent(folder + "/top.qcow2", c.named), c.found) << c.named;
}

TEST(container_image, a_library_error_reads_as_its_first_cause) {
  EXPECT_EQ(platform::library_reason("libcfile_file_open_with_error_code: no such file: /x/a.E01.\n"
                                     "libbfio_file_open: unable to open file.\n"),
            "no such file: /x/a.E01");
  EXPECT_EQ(platform::library_reason(""), "damaged or not readable");
}

TEST(container_image, a_raw_image_is_no_container) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("raw.img").toStdString();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_EQ(ftruncate(fd, 1 << 20), 0);
  close(fd);
  const auto device = platform::device::open_path(path, 0, 0);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->container(), nullptr);
  EXPECT_EQ(device->size(), 1u << 20);
}
