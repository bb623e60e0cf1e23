// The device layer's read policy over an image whose sectors fail through the device faults.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>

#include "bad_sector_image.h"
#include "platform/device.h"

namespace {

using platform::unreadable_range_s;

bool same(const std::vector<unreadable_range_s>& got, const std::vector<unreadable_range_s>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].start != want[i].start || got[i].length != want[i].length || got[i].error != want[i].error)
      return false;
  return true;
}

class DeviceReadPolicy : public ::testing::Test {
 protected:
  void SetUp() override {
    image = dir.filePath("disk.img");
    source = patterned_sectors(4096);
    ASSERT_TRUE(write_file(image, source));
  }
  std::unique_ptr<platform::device> open() { return platform::device::open(image.toStdString()); }

  QTemporaryDir dir;
  QString image;
  QByteArray source;
};

}  // namespace

TEST_F(DeviceReadPolicy, BadSectorsReadAsZerosAndAreRecordedTheRestIsIntact) {
  bad_sectors_c bad(image, {{10, 3}, {40, 1}});
  auto dev = open();
  ASSERT_TRUE(dev);
  QByteArray got(64 * 512, 'x');
  platform::zero_filled_bytes() = 0;
  ASSERT_EQ(dev->read(0, got.data(), got.size()), got.size());
  QByteArray want = source.left(64 * 512);
  want.replace(10 * 512, 3 * 512, QByteArray(3 * 512, '\0'));
  want.replace(40 * 512, 512, QByteArray(512, '\0'));
  EXPECT_EQ(got, want);
  EXPECT_EQ(platform::zero_filled_bytes(), 4u * 512);
  EXPECT_TRUE(same(dev->unreadable(), {{10 * 512, 3 * 512, EIO}, {40 * 512, 512, EIO}}));
  // The same ranges through the name the engines report with, and a window inside the file.
  EXPECT_TRUE(same(platform::unreadable_ranges_of(image.toStdString()), dev->unreadable()));
  auto window = platform::device::open_path(image.toStdString(), 8 * 512, 8 * 512);
  EXPECT_TRUE(same(window->unreadable(), {{2 * 512, 3 * 512, EIO}}));
}

TEST_F(DeviceReadPolicy, ASectorFoundDeadIsNotReadAgainByAnyDeviceOnTheFile) {
  {
    bad_sectors_c bad(image, {{7, 1}});
    char sector[512];
    ASSERT_EQ(open()->read(7 * 512, sector, 512), 512);
    unsetenv(test_faults::bad_sectors_variable);  // the sector would read now
    auto again = open();
    QByteArray got(512, 'x');
    ASSERT_EQ(again->read(7 * 512, got.data(), 512), 512);
    EXPECT_EQ(got, QByteArray(512, '\0')) << "read again although known dead";
    ASSERT_EQ(again->read_raw(7 * 512, got.data(), 512), 512);
    EXPECT_EQ(got, source.mid(7 * 512, 512));
  }
}

TEST_F(DeviceReadPolicy, ALongDeadAreaIsSkippedInGrowingStepsAndTheReadsGoOnAfterIt) {
  bad_sectors_c bad(image, {{100, 200}});
  auto reads = std::make_shared<std::atomic<uint64_t>>(0);
  platform::set_device_faults_factory([reads](const std::string& path) {
    platform::device_faults_s faults = test_faults::from_environment(path);
    faults.reads = reads;
    return faults;
  });
  auto dev = open();
  *reads = 0;  // the reads of finding out what the file holds are not counted
  QByteArray got(source.size(), 'x');
  for (qsizetype at = 0; at < got.size(); at += 65536)
    ASSERT_EQ(dev->read(at, got.data() + at, 65536), 65536);
  test_faults::install();
  // Read in 128-sector pieces: sectors 100-115 fail one by one, then 64 KiB are passed over (to
  // sector 244), which fails too, so 128 KiB more (to 501), where the reads go on. Each piece
  // the dead area touches is read sector by sector: 1 + 100 + 16 reads in the first, 1 in the
  // second, none in the third, 11 in the fourth, then one read for each of the 28 others.
  EXPECT_TRUE(same(dev->unreadable(), {{100 * 512, 401 * 512, EIO}}));
  EXPECT_EQ(reads->load(), 157u);
  EXPECT_EQ(got.left(100 * 512), source.left(100 * 512));
  EXPECT_EQ(got.mid(100 * 512, 401 * 512), QByteArray(401 * 512, '\0'));
  EXPECT_EQ(got.mid(501 * 512), source.mid(501 * 512));
}

// Each error of the medium reads as zeros and is recorded with its code; any other error fails the read.
TEST_F(DeviceReadPolicy, EveryMediaErrorReadsAsZerosAndOtherErrorsFail) {
  const struct {
    int error;
    bool media;
  } cases[] = {{EIO, true},       {ENODATA, true},   {EBADMSG, true}, {EILSEQ, true},
               {ETIMEDOUT, true}, {EREMOTEIO, true}, {ENXIO, false},  {EACCES, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    bad_sectors_c bad(image, {{20, 2}}, c.error);
    auto dev = open();
    QByteArray got(8 * 512, 'x');
    errno = 0;
    if (!c.media) {
      EXPECT_EQ(dev->read(16 * 512, got.data(), got.size()), -1);
      EXPECT_EQ(errno, c.error);
      EXPECT_TRUE(dev->unreadable().empty());
      continue;
    }
    ASSERT_EQ(dev->read(16 * 512, got.data(), got.size()), got.size());
    QByteArray want = source.mid(16 * 512, 8 * 512);
    want.replace(4 * 512, 2 * 512, QByteArray(2 * 512, '\0'));
    EXPECT_EQ(got, want);
    EXPECT_TRUE(same(dev->unreadable(), {{20 * 512, 2 * 512, c.error}}));
  }
}

TEST_F(DeviceReadPolicy, RawReadsAndWritableDevicesSeeEveryFailure) {
  bad_sectors_c bad(image, {{5, 1}});
  char buffer[4096];
  errno = 0;
  EXPECT_EQ(open()->read_raw(0, buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EIO);
  auto writable = platform::device::open(image.toStdString(), platform::open_mode::read_write);
  EXPECT_EQ(writable->read(0, buffer, sizeof buffer), -1);
  EXPECT_TRUE(open()->unreadable().empty()) << "nothing recorded by reads without the policy";
  EXPECT_EQ(open()->read(6 * 512, buffer, 512), 512) << "a good sector beside a bad one";
}
