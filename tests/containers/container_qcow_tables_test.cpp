// The QCOW tables: where each cluster lies, with every offset checked against the file. A small image
// made by qemu-img (4 KiB clusters: data in the first and last cluster, a zero cluster between), then
// cut short or with single fields changed the way a damaged or hostile file has them.
#include "platform/container_qcow_tables.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace {

using place = platform::qcow_tables::place;

// Reads a big-endian 64-bit value, the byte order of QCOW headers and tables; for example, bytes
// 00 00 00 00 00 00 01 00 read as 256.
uint64_t get64(const QByteArray& bytes, qsizetype at) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
  return value;
}

// Writes from the last byte back, shifting 8 bits each step, so the lowest byte of `value` lands
// at `at + 7`.
void put64(QByteArray& bytes, qsizetype at, uint64_t value) {
  for (int i = 7; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value & 0xff);
}

void put32(QByteArray& bytes, qsizetype at, uint32_t value) {
  for (int i = 3; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value & 0xff);
}

// Byte 40 of the header holds the L1 table's file offset, where the version 1 images below keep it
// too.
qsizetype l1_at(const QByteArray& bytes) { return static_cast<qsizetype>(get64(bytes, 40)); }

// Where the L2 entry of `cluster` lies in the file.
qsizetype l2_entry_at(const QByteArray& bytes, uint64_t cluster) {
  // Only the first L1 entry is followed, which is enough because with 4 KiB clusters one L2 table
  // of 512 eight-byte entries covers all 256 clusters of the 1 MiB disk. The mask keeps the table
  // offset and drops the flag bits, so cluster 255's entry lies 2040 bytes into that table.
  return static_cast<qsizetype>((get64(bytes, l1_at(bytes)) & 0x00fffffffffffe00ULL) + cluster * 8);
}

// qemu-img's image, made once: a 1 MiB disk written in clusters 0 and 255, cluster 2 a zero cluster.
const QByteArray& made_image(const QString& format = "qcow2") {
  // Images are cached per format, so qemu runs once per format in a process; an empty array stands
  // for qemu missing or failing, and callers skip on it.
  static std::map<QString, QByteArray> made;
  if (const auto it = made.find(format); it != made.end()) return it->second;
  QTemporaryDir dir;
  const QString path = dir.filePath("image");
  QStringList create{"create", "-q", "-f", format};
  // The 4 KiB cluster size is set only for qcow2; version 1 keeps qemu's default, which is why its
  // test asks the tables for the cluster size.
  if (format == "qcow2")
    create << "-o"
           << "cluster_size=4096";
  // Data goes at 0 and at 1020k, which is cluster 255 of 4 KiB; `write -z 8k` makes cluster 2 a
  // zero cluster, which only qcow2 has.
  QStringList writes{"-c", "write -P 1 0 4k", "-c", "write -P 2 1020k 4k"};
  if (format == "qcow2")
    writes << "-c"
           << "write -z 8k 4k";
  QByteArray bytes;
  if (QProcess::execute("qemu-img", create << path << "1M") == 0 &&
      QProcess::execute("qemu-io", writes << path) == 0) {
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
  }
  // A failed build is cached as empty too, so it is not tried again.
  return made.emplace(format, bytes).first->second;
}

// The tables over a copy of `bytes` they keep (they read their L2 tables as they are asked).
struct opened_s {
  // `bytes` is const and owned here, so the reader always sees the same data however the test's
  // own copy changes.
  explicit opened_s(const QByteArray& file) : bytes(file) {
    const auto reader = [this](uint64_t offset, void* buffer, size_t length) {
      // Comparing the offset first keeps `bytes.size() - offset` from wrapping. Any read outside
      // the file fails the test, so the tables must check every offset against the file before
      // reading.
      if (offset > static_cast<uint64_t>(bytes.size()) || length > bytes.size() - offset) {
        ADD_FAILURE() << "read past the end of the file: " << offset << "+" << length;
        return false;
      }
      std::memcpy(buffer, bytes.constData() + offset, length);
      return true;
    };
    ok = tables.open(reader, static_cast<uint64_t>(bytes.size()), &reason);
  }
  // Copying is refused because the reader stored in `tables` captures `this`, and a copy would
  // read through the old object.
  opened_s(const opened_s&) = delete;
  opened_s& operator=(const opened_s&) = delete;

  const QByteArray bytes;
  bool ok = false;
  std::string reason;
  platform::qcow_tables tables;
};

}  // namespace

TEST(qcow_tables, every_cluster_is_placed_inside_the_file_or_missing) {
  const QByteArray& image = made_image();
  if (image.isEmpty()) GTEST_SKIP() << "qemu-img or qemu-io not installed";
  const qsizetype size = image.size();
  // Bit 62 of a QCOW2 L2 entry marks a compressed cluster.
  const uint64_t compressed = 1ULL << 62;
  const auto entry = [](uint64_t cluster, uint64_t value) {
    return [=](QByteArray& b) { put64(b, l2_entry_at(b, cluster), value); };
  };
  // A compressed cluster of `sectors` 512-byte sectors at `offset` (4 KiB clusters: the count in
  // bits 58 to 61).
  const auto compressed_at = [&](qsizetype offset, uint64_t sectors) {
    // The field holds the count less one, so one sector sets it to 0. The cases expect a stream at
    // size - 100 to fit with one sector and to run past the end with two.
    return compressed | (sectors - 1) << 58 | static_cast<uint64_t>(offset);
  };
  const struct {
    const char* name;
    std::function<void(QByteArray&)> change;
    // Only the clusters listed are checked; the others in a case may lie anywhere.
    std::vector<std::pair<uint64_t, place>> places;  // clusters and where they lie
  } cases[] = {
      {"whole",
       {},
       {{0, place::data}, {1, place::absent}, {2, place::zero}, {255, place::data}, {256, place::absent}}},
      {"last 2 KiB cut off", [&](QByteArray& b) { b.chop(2048); }, {{0, place::data}, {255, place::missing}}},
      {"cut after the L1 table, its L2 table gone",
       [&](QByteArray& b) { b.truncate(l2_entry_at(b, 0)); },
       {{0, place::missing}, {1, place::missing}, {255, place::missing}}},
      {"an entry with a reserved bit", entry(0, 0x0100000000000000ULL | 20480), {{0, place::missing}}},
      {"an entry past the end", entry(0, 1ULL << 40), {{0, place::missing}, {255, place::data}}},
      {"an entry inside no cluster",
       entry(0, get64(image, l2_entry_at(image, 0)) + 512),
       {{0, place::missing}}},
      {"an L1 entry with a reserved bit",
       [&](QByteArray& b) { put64(b, l1_at(b), get64(b, l1_at(b)) | 1ULL << 60); },
       {{0, place::missing}, {255, place::missing}}},
      {"compressed, ending at the end", entry(0, compressed_at(size - 100, 1)), {{0, place::compressed}}},
      {"compressed, a sector past the end", entry(0, compressed_at(size - 100, 2)), {{0, place::missing}}},
      // A file not padded to a whole sector after its last compressed cluster, as qemu-io leaves it.
      {"compressed, in the last partial sector",
       [&](QByteArray& b) {
         // The stream starts exactly at the old end of the file.
         put64(b, l2_entry_at(b, 0), compressed_at(size, 1));
         // With 79 bytes added, the sector holding that offset exists in part, and the tables
         // accept it; the next case, left unpadded, expects missing.
         b.append(79, 'x');
       },
       {{0, place::compressed}}},
      {"compressed, starting at the end", entry(0, compressed_at(size, 1)), {{0, place::missing}}},
      {"a zero flag in version 2",
       [](QByteArray& b) { put32(b, 4, 2); },
       {{0, place::data}, {2, place::missing}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes its own copy, so `image` stays whole for the next one.
    QByteArray bytes = image;
    if (c.change) c.change(bytes);
    opened_s opened(bytes);
    // Every one of these damaged files still opens, and its damage shows per cluster instead of
    // refusing the whole image.
    ASSERT_TRUE(opened.ok) << opened.reason;
    // The disk size comes from the header, so cutting the file or changing entries leaves it at 1
    // MiB.
    EXPECT_EQ(opened.tables.disk_size(), 1u << 20);
    for (const auto& [cluster, where] : c.places)
      EXPECT_EQ(static_cast<int>(opened.tables.locate(cluster).where), static_cast<int>(where))
          << "cluster " << cluster;
  }
}

TEST(qcow_tables, headers_it_cannot_read_safely_are_refused_with_the_reason) {
  const QByteArray& image = made_image();
  if (image.isEmpty()) GTEST_SKIP() << "qemu-img or qemu-io not installed";
  const struct {
    const char* name;
    std::function<void(QByteArray&)> change;
    const char* reason;
  } cases[] = {
      {"cut inside the L1 table", [](QByteArray& b) { b.truncate(l1_at(b) + 4); }, "L1 table (bytes"},
      {"cut inside the header", [](QByteArray& b) { b.truncate(300); }, "too short"},
      {"an L1 table too small for the disk", [](QByteArray& b) { put32(b, 36, 0); }, "too small"},
      {"an L1 table past the end", [](QByteArray& b) { put64(b, 40, 1ULL << 40); }, "cut off"},
      {"encrypted", [](QByteArray& b) { put32(b, 32, 1); }, "encrypted"},
      {"subclusters", [](QByteArray& b) { put64(b, 72, 16); }, "subclusters"},
      {"a separate data file", [](QByteArray& b) { put64(b, 72, 4); }, "separate data file"},
      {"an unknown feature", [](QByteArray& b) { put64(b, 72, 1ULL << 40); }, "features"},
      {"a backing file name past the end",
       [](QByteArray& b) {
         // The backing name's offset is set 10 bytes before the end and its length to 100, so the
         // name runs 90 bytes past the file.
         put64(b, 8, static_cast<uint64_t>(b.size() - 10));
         put32(b, 16, 100);
       },
       "backing file name"},
      {"version 4", [](QByteArray& b) { put32(b, 4, 4); }, "version 4"},
      {"a cluster size out of range", [](QByteArray& b) { put32(b, 20, 30); }, "cluster size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes = image;
    c.change(bytes);
    const opened_s opened(bytes);
    // Each of these headers must be refused with a reason that contains the case's words.
    EXPECT_FALSE(opened.ok);
    EXPECT_NE(opened.reason.find(c.reason), std::string::npos) << opened.reason;
  }
}

TEST(qcow_tables, version_1_images_are_placed_too) {
  const QByteArray& image = made_image("qcow");
  if (image.isEmpty()) GTEST_SKIP() << "qemu-img or qemu-io not installed";
  for (const qsizetype cut : {qsizetype{0}, qsizetype{2048}}) {
    SCOPED_TRACE(cut);
    opened_s opened(image.left(image.size() - cut));
    ASSERT_TRUE(opened.ok) << opened.reason;
    EXPECT_EQ(opened.tables.version(), 1u);
    // The last cluster index comes from the cluster size read from the file; at 4096 bytes it
    // would be 255.
    const uint64_t last = (1u << 20) / opened.tables.cluster_size() - 1;
    EXPECT_EQ(opened.tables.locate(0).where, place::data);
    EXPECT_EQ(opened.tables.locate(1).where, place::absent);
    // The test expects a 2048-byte cut to reach the last data cluster and leave the first one
    // whole.
    EXPECT_EQ(opened.tables.locate(last).where, cut ? place::missing : place::data);
  }
  // A compressed cluster of no bytes (bit 63 alone over an offset) is no stream: libqcow crashed on it.
  QByteArray empty_stream = image;
  // In version 1, bit 63 marks a compressed cluster; with no size bits, the entry names a stream
  // of no bytes at 0x1000. The image must still open, with only that cluster missing.
  put64(empty_stream, l2_entry_at(empty_stream, 0), 1ULL << 63 | 0x1000);
  opened_s opened(empty_stream);
  ASSERT_TRUE(opened.ok) << opened.reason;
  EXPECT_EQ(opened.tables.locate(0).where, place::missing);
}
