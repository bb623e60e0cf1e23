#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "byte_source.h"
#include "test_files.h"
#include "walkers.h"

namespace {

using sigscan::byte_source;

// A source whose first bytes are in memory and the rest come through fetch, as on a device.
class split_source : public byte_source {
 public:
  split_source(const std::string& data, size_t in_memory, uint64_t limit)
      : byte_source(reinterpret_cast<const uint8_t*>(data.data()), in_memory, limit), data_(data) {}
  int fetches = 0;

 protected:
  int64_t fetch(uint64_t offset, uint8_t* buffer, size_t n) override {
    ++fetches;
    if (offset >= data_.size()) return 0;
    n = std::min<size_t>(n, data_.size() - offset);
    memcpy(buffer, data_.data() + offset, n);
    return static_cast<int64_t>(n);
  }

 private:
  const std::string& data_;
};

TEST(ByteSource, ReadsAcrossMemoryAndDeviceUpToTheLimit) {
  std::string data(3 * byte_source::max_get, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  split_source s(data, 10, data.size() - 5);
  const uint8_t* p = s.get(8, 4);  // straddles the in-memory prefix
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(memcmp(p, data.data() + 8, 4), 0);
  EXPECT_EQ(s.get(data.size() - 9, 4), s.get(data.size() - 9, 4));
  EXPECT_EQ(s.get(data.size() - 6, 2), nullptr);  // past the limit
  EXPECT_EQ(s.get(0, byte_source::max_get + 1), nullptr);
  size_t got = 0;
  p = s.view(5, 100, &got);
  EXPECT_EQ(got, 5u);  // the rest of the prefix
  p = s.view(2 * byte_source::max_get + 3, byte_source::max_get, &got);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(got, byte_source::max_get - 8);
  EXPECT_EQ(memcmp(p, data.data() + 2 * byte_source::max_get + 3, got), 0);
  EXPECT_EQ(s.view(data.size() - 5, 1, &got), nullptr);
  EXPECT_EQ(got, 0u);
}

TEST(ByteSource, FindsNeedlesAcrossChunkBoundaries) {
  std::string data(2 * byte_source::max_get + 100, 'a');
  const uint64_t at = byte_source::max_get - 2;  // split over two device reads
  data.replace(at, 5, "%%EOF");
  split_source s(data, 0, data.size());
  EXPECT_EQ(sigscan::find_bytes(s, 0, data.size(), "%%EOF"), at);
  EXPECT_EQ(sigscan::find_bytes(s, at + 1, data.size(), "%%EOF"), UINT64_MAX);
  EXPECT_EQ(sigscan::find_bytes(s, 0, at, "%%EOF"), UINT64_MAX);  // a match must start below `to`
}

TEST(Walkers, WalkTheSameThroughMemoryOrDeviceReads) {
  const std::string zip = test_files::stored_zip(std::string(3 * byte_source::max_get, 'z'));
  for (size_t in_memory : {size_t{0}, size_t{100}, zip.size()}) {
    split_source s(zip, in_memory, zip.size() + 4096);
    EXPECT_EQ(sigscan::walk_zip(s).length, zip.size()) << in_memory;
  }
}

TEST(Walkers, PdfEndsAtTheMarkerNoUpdateFollowsAndBeforeTheNextPdf) {
  struct case_s {
    const char* what;
    std::string image;
    size_t length;
  };
  const std::string updated = "%PDF-1.4\nbody\n%%EOF\n2 0 obj\nupdate\n%%EOF\r\n";
  const std::string plain = "%PDF-1.4\nbody\n%%EOF\n";
  const std::string inner = "%PDF-1.4\n(%PDF-1.3)\n%%EOF\r\n xref\n" + std::string(600, ' ') + "%%EOF\n";
  const case_s cases[] = {
      {"an incremental update is part of the file", updated + "\0\0\0", updated.size()},
      {"the next sector starting a PDF ends the search",
       updated + std::string(512 - updated.size(), ' ') + "%PDF-1.5\n2 0 obj\n%%EOF\n", updated.size()},
      {"a \"%PDF-\" off a sector boundary is no other file", inner, inner.size()},
      {"a marker in whatever follows is not looked for", plain + "junk %%EOF\n" + std::string(600, 'x') + "%%EOF\n",
       plain.size()},
  };
  for (const case_s& c : cases) {
    byte_source s(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), c.image.size());
    EXPECT_EQ(sigscan::walk_pdf(s).length, c.length) << c.what;
  }
}

TEST(Walkers, PlainTakesTheWholeLimit) {
  std::string data(100, 'x');
  byte_source s(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 64);
  EXPECT_EQ(sigscan::walk_plain(s).length, 64u);
}

TEST(Walkers, ZipSubtypeNeedsTheMarkerEntries) {
  const std::string z = test_files::stored_zip("just data", 40);
  byte_source s(reinterpret_cast<const uint8_t*>(z.data()), z.size(), z.size());
  sigscan::walk_result r = sigscan::walk_zip(s);
  EXPECT_EQ(r.length, z.size());
  EXPECT_EQ(r.ext, nullptr);
}

}  // namespace
