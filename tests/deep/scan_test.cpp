#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "scan_collector.h"
#include "test_files.h"

namespace {

// An image file assembled from pieces at given offsets, zeros between them.
class image_file {
 public:
  explicit image_file(const std::string& name) : path_(::testing::TempDir() + "/" + name) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc);
  }
  ~image_file() { std::remove(path_.c_str()); }
  void put(uint64_t offset, const std::string& bytes) {
    std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(static_cast<std::streamoff>(offset));
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void resize(uint64_t size) { ASSERT_EQ(truncate(path_.c_str(), static_cast<off_t>(size)), 0); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class Scan : public ::testing::Test {
 protected:
  void SetUp() override { sc_load_config(TOVADRIN_SOURCE_DIR "/lang/Tovadrin.conf"); }
  // The shipped types and a "blob" type (header "BLOB") whose walker checks nothing.
  void load_with_plain_type() {
    const std::string path = ::testing::TempDir() + "/with-plain.conf";
    std::ifstream shipped(TOVADRIN_SOURCE_DIR "/lang/Tovadrin.conf");
    std::ofstream(path) << shipped.rdbuf() << "blob on 32M plain 424C4F42\n";
    ASSERT_EQ(sc_load_config(path.c_str()), 0);
  }
};

TEST_F(Scan, FindsFilesAtSectorStartsOnlyAndAcrossBlocks) {
  image_file img("sectors.img");
  const std::string png = test_files::png();
  const std::string big = test_files::png(4, 300000);
  const uint64_t block = 4 << 20;
  img.put(3 * 512, png);
  img.put(10 * 512 + 7, png);  // not at a sector start: no file system puts a file there
  img.put(block - 1024, big);  // across the reader's first block boundary
  img.put((5ull << 20) + 512, png);
  img.resize(6 << 20);
  std::vector<carved_file> found = carve(img.path());
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].offset, 3u * 512);
  EXPECT_EQ(found[0].size, png.size());
  EXPECT_EQ(found[0].ext, "png");
  EXPECT_EQ(found[1].offset, block - 1024);
  EXPECT_EQ(found[1].size, big.size());
  EXPECT_EQ(found[2].offset, (5ull << 20) + 512);
}

TEST_F(Scan, GoesOnBehindAValidatedFileButNotBehindAPlainHeader) {
  image_file img("behind.img");
  // A PNG stored in a ZIP whose data starts on a sector boundary, inside a file far larger than
  // the blocks in flight, so the reader jumps; then a PNG right behind the ZIP.
  const std::string inner = test_files::png();
  const std::string content = inner + std::string(12 << 20, 'd');
  const std::string zip = test_files::stored_zip(content, 512);
  img.put(0, zip);
  const uint64_t after = (zip.size() + 511) / 512 * 512;
  img.put(after, inner);
  // A plain header proves nothing about what follows it: the PNG in its reach is found too.
  load_with_plain_type();
  const uint64_t psd = after + 4096;
  img.put(psd, "BLOB");
  img.put(psd + 1024, inner);
  img.resize(psd + (40 << 20));
  std::vector<carved_file> found = carve(img.path());
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].ext, "zip");
  EXPECT_EQ(found[0].size, zip.size());
  EXPECT_EQ(found[1].offset, after);
  EXPECT_EQ(found[2].ext, "blob");
  EXPECT_EQ(found[2].size, 32u << 20);
  EXPECT_EQ(found[3].offset, psd + 1024);
}

TEST_F(Scan, PlainFileEndsAtTheEndOfTheDevice) {
  load_with_plain_type();
  image_file img("tail.img");
  img.put(1024, "BLOB");
  img.resize(4096);
  std::vector<carved_file> found = carve(img.path());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].size, 3072u);
}

TEST_F(Scan, ProgressReachesOneAndUnreadableDevicesReportNothing) {
  image_file img("progress.img");
  img.resize(1 << 20);
  raw_scan_context_s context{};
  EXPECT_TRUE(carve(img.path(), &context).empty());
  EXPECT_EQ(context.progress, 1.0);
  raw_scan_context_s missing{};
  EXPECT_TRUE(carve(img.path() + ".missing", &missing).empty());
  sc_scan(nullptr, img.path().c_str());
  sc_scan(&missing, nullptr);
}

TEST_F(Scan, StopEndsTheScanAndPauseHoldsIt) {
  image_file img("pause.img");
  img.put(0, test_files::png());
  img.resize(64 << 20);
  raw_scan_context_s stopped{};
  stopped.state = 3;
  EXPECT_TRUE(carve(img.path(), &stopped).empty());
  EXPECT_LT(stopped.progress, 1.0);

  raw_scan_context_s paused{};
  paused.pause = 1;
  std::vector<carved_file> found;
  std::atomic<bool> done{false};
  std::thread scan([&] {
    found = carve(img.path(), &paused);
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  EXPECT_FALSE(done);
  EXPECT_TRUE(found.empty());
  std::atomic_ref<int32_t>(paused.state).store(3);  // stop while paused
  scan.join();
  EXPECT_TRUE(found.empty());
  EXPECT_LT(paused.progress, 1.0);
}

TEST(DeviceReads, SeekTakesBothHalvesOfTheOffset) {
  image_file img("far.img");
  const uint64_t far = (5ull << 30) + 1000;
  img.put(far, "marker");
  sc_handle h = sc_open(img.path().c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(sc_seek(h, static_cast<uint32_t>(far), static_cast<uint32_t>(far >> 32), 0), 0);
  char buffer[16] = {};
  EXPECT_EQ(sc_read(h, buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "marker");
  EXPECT_EQ(sc_read(h, buffer, sizeof buffer), 0);
  EXPECT_LT(sc_seek(h, 0, 0, 1), 0);  // only "from the start" is known
  sc_close(h);
  EXPECT_EQ(sc_open((img.path() + ".missing").c_str()), nullptr);
}

}  // namespace
