// Files split in two around other data, and files broken off (tests/fixtures/make_split_images.py):
// each comes back byte-exact from its pieces, or is marked damaged; never unmarked and wrong.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "scan_collector.h"

namespace {

struct split_file {
  uint64_t offset, size;
  std::string ext, name, expect;
};

std::string read_bytes(const std::string& path, uint64_t offset = 0, uint64_t size = UINT64_MAX) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::ostringstream all;
  if (size == UINT64_MAX) {
    all << in.rdbuf();
    return all.str();
  }
  std::string data(size, '\0');
  in.read(data.data(), static_cast<std::streamsize>(size));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

// The bytes the layout the library gives puts together, and whether it marked them damaged.
std::string assemble(const std::string& image, const carved_file& c, bool* damaged) {
  sc_handle h = sc_open(image.c_str());
  sc_layout_s layout{};
  EXPECT_EQ(sc_layout(h, c.ext.c_str(), c.offset, c.size, &layout), 0);
  sc_close(h);
  *damaged = layout.damaged != 0;
  std::string out;
  for (uint32_t i = 0; i < layout.pieces; ++i)
    out += read_bytes(image, layout.piece_offset[i], layout.piece_length[i]);
  EXPECT_EQ(out.size(), c.size);
  return out;
}

TEST(SplitFiles, ComeBackWholeOrMarkedDamaged) {
  const std::string dir = SPLIT_IMAGES_DIR, image = dir + "/split.img";
  std::vector<split_file> files;
  std::ifstream in(dir + "/manifest.tsv");
  for (split_file f; in >> f.offset >> f.size >> f.ext >> f.name >> f.expect;) files.push_back(f);
  ASSERT_GE(files.size(), 6u);
  std::map<uint64_t, carved_file> by_offset;
  for (const carved_file& c : carve(image)) by_offset.emplace(c.offset, c);
  for (const split_file& f : files) {
    SCOPED_TRACE(f.name);
    const std::string original = read_bytes(dir + "/files/" + f.name);
    auto it = by_offset.find(f.offset);
    if (f.expect == "broken" && it == by_offset.end()) continue;  // not reported at all: fine
    ASSERT_NE(it, by_offset.end()) << "not found at " << f.offset;
    EXPECT_EQ(it->second.ext, f.ext);
    bool damaged = false;
    const std::string written = assemble(image, it->second, &damaged);
    if (f.expect == "join") {
      EXPECT_FALSE(damaged);
      EXPECT_EQ(written.size(), original.size());
      EXPECT_TRUE(written == original) << "joined wrongly";
    } else {
      EXPECT_TRUE(damaged || written == original) << "written as whole, but wrong";
    }
  }
}

}  // namespace

namespace {

// Large files written to an ext4 volume with debugfs, then deleted: laid out around the superblock
// copies and descriptor tables of its block groups (tests/fixtures/make_ext4_deleted.py). Each is
// found at its first block and comes back whole from its pieces, or marked damaged.
TEST(SplitFiles, DeletedExt4FilesAreJoinedAroundTheFileSystemsStructures) {
  const std::string dir = EXT4_IMAGE_DIR, image = dir + "/ext4.img";
  if (std::ifstream(dir + "/skipped")) GTEST_SKIP() << "mke2fs, debugfs or pnmtojpeg is not installed";
  std::vector<split_file> files;
  std::ifstream in(dir + "/manifest.tsv");
  for (split_file f; in >> f.offset >> f.size >> f.ext >> f.name;) files.push_back(f);
  ASSERT_GE(files.size(), 5u);
  std::map<uint64_t, carved_file> by_offset;
  for (const carved_file& c : carve(image)) by_offset.emplace(c.offset, c);
  for (const split_file& f : files) {
    SCOPED_TRACE(f.name);
    auto it = by_offset.find(f.offset);
    ASSERT_NE(it, by_offset.end()) << "not found at " << f.offset;
    EXPECT_EQ(it->second.ext, f.ext);
    bool damaged = false;
    const std::string written = assemble(image, it->second, &damaged);
    EXPECT_FALSE(damaged);
    EXPECT_TRUE(written == read_bytes(dir + "/files/" + f.name)) << "joined wrongly";
  }
}

}  // namespace
