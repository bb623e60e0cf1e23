#include "block_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

using sigscan::block_reader;

// A 10-block image whose every 4-byte word holds its own offset, so any block shows where it
// came from.
class BlockReader : public ::testing::Test {
 protected:
  static constexpr size_t block = 4096;
  void SetUp() override {
    path_ = ::testing::TempDir() + "/blocks.img";
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    for (uint32_t at = 0; at < 10 * block; at += 4) out.write(reinterpret_cast<const char*>(&at), 4);
    out.close();
    device_ = platform::device::open(path_);
    ASSERT_TRUE(device_);
  }
  void TearDown() override { std::remove(path_.c_str()); }
  static uint32_t word(const block_reader::block& b, uint64_t offset) {
    uint32_t v;
    std::memcpy(&v, b.data + (offset - b.offset), 4);
    return v;
  }
  std::string path_;
  std::unique_ptr<platform::device> device_;
};

TEST_F(BlockReader, FindsBlocksAheadWithinItsDepthAndReadsOnFromAJump) {
  block_reader reader(*device_, block, 3);
  block_reader::block b;
  // Blocks on their way are waited for; one further ahead than three blocks can hold is not.
  ASSERT_TRUE(reader.find(2 * block + 8, &b));
  EXPECT_EQ(b.offset, 2 * block);
  EXPECT_EQ(word(b, 2 * block + 8), 2 * block + 8);
  EXPECT_FALSE(reader.find(3 * block, &b));
  // Released blocks make room for the next ones.
  reader.release_before(block + 512);
  ASSERT_TRUE(reader.find(3 * block + 4, &b));
  EXPECT_EQ(word(b, 3 * block + 4), 3 * block + 4);
  EXPECT_FALSE(reader.find(0, &b));
  // A jump past everything read goes on from exactly there, not from a block boundary.
  reader.release_before(7 * block + 1024);
  EXPECT_FALSE(reader.find(7 * block, &b));
  ASSERT_TRUE(reader.find(7 * block + 1024, &b));
  EXPECT_EQ(b.offset, 7 * block + 1024);
  ASSERT_TRUE(reader.find(9 * block + 1024, &b));
  EXPECT_EQ(b.length, block - 1024);  // the device's last bytes
  EXPECT_EQ(word(b, 10 * block - 4), 10 * block - 4);
  EXPECT_FALSE(reader.find(10 * block, &b));
  // Bytes outside the blocks come from the device.
  uint32_t v = 0;
  EXPECT_EQ(reader.read_device(16, reinterpret_cast<uint8_t*>(&v), 4), 4);
  EXPECT_EQ(v, 16u);
}

}  // namespace
