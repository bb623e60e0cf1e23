// The corpus image made by tests/fixtures/make_carve_corpus.py: every file is carved at its place,
// with its type, byte-identical, and nothing else is reported.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "byte_source.h"
#include "scan_collector.h"
#include "type_table.h"

namespace {

struct placed_file {
  uint64_t offset, size;
  std::string ext, name;
};

std::vector<placed_file> manifest() {
  std::vector<placed_file> files;
  std::ifstream in(CARVE_CORPUS_DIR "/manifest.tsv");
  placed_file f;
  while (in >> f.offset >> f.size >> f.ext >> f.name) files.push_back(f);
  return files;
}

std::string read_file(const std::string& path, uint64_t offset = 0, uint64_t size = UINT64_MAX) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string data;
  if (size == UINT64_MAX) {
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  data.resize(size);
  in.read(data.data(), static_cast<std::streamsize>(size));
  data.resize(static_cast<size_t>(in.gcount()));
  return data;
}

TEST(CarveCorpus, EveryFileIsCarvedWholeAndNothingElse) {
  const std::string image = CARVE_CORPUS_DIR "/corpus.img";
  std::vector<placed_file> files = manifest();
  ASSERT_GE(files.size(), 40u) << "corpus manifest missing or short";
  std::vector<carved_file> found = carve(image);
  std::map<uint64_t, carved_file> by_offset;
  for (const carved_file& c : found) by_offset.emplace(c.offset, c);

  std::map<std::string, int> types;
  for (const placed_file& f : files) {
    SCOPED_TRACE(f.name);
    ++types[f.ext];
    auto it = by_offset.find(f.offset);
    ASSERT_NE(it, by_offset.end()) << "not found at " << f.offset;
    EXPECT_EQ(it->second.ext, f.ext);
    EXPECT_EQ(it->second.size, f.size);
    EXPECT_EQ(read_file(image, f.offset, it->second.size), read_file(CARVE_CORPUS_DIR "/files/" + f.name));
    by_offset.erase(it);
  }
  for (const auto& [offset, c] : by_offset) ADD_FAILURE() << "false file: " << c.ext << " at " << offset;
  EXPECT_GE(types.size(), 35u);
}

// A file cut short fails its structure check. Where an earlier point is itself a valid end (the
// whole frames of a bare mp3 stream, the whole lines of a mail, an earlier revision of a PDF, a
// document or archive whose closing line end or zero padding was cut), that shorter file may be
// reported, never the cut copy.
TEST(CarveCorpus, TruncatedFilesAreNotReported) {
  const sigscan::type_table& table = sigscan::type_table::builtin();
  // Whether only line ends, blanks or zero bytes follow `from` in the whole file.
  auto only_filler = [](const std::string& data, uint64_t from) {
    return data.find_first_not_of(std::string(" \t\r\n\0", 5), from) == std::string::npos;
  };
  for (const placed_file& f : manifest()) {
    SCOPED_TRACE(f.name);
    std::string data = read_file(CARVE_CORPUS_DIR "/files/" + f.name);
    // Which walker takes the whole file decides which one must refuse the cut copy.
    for (const sigscan::file_type& t : table.types) {
      if (t.walk == sigscan::walk_plain) continue;
      sigscan::byte_source whole(reinterpret_cast<const uint8_t*>(data.data()), data.size(), data.size());
      if (t.walk(whole).length != data.size()) continue;
      for (size_t keep : {data.size() - 1, data.size() * 3 / 4, data.size() / 3}) {
        sigscan::byte_source cut(reinterpret_cast<const uint8_t*>(data.data()), keep, keep);
        uint64_t got = t.walk(cut).length;
        if (t.walker_name == "mp3") {
          EXPECT_LT(got, keep);
        } else if (t.walker_name == "mail" && got) {  // the whole lines before the cut
          EXPECT_LE(got, keep);
          EXPECT_EQ(data[got - 1], '\n');
        } else if (t.walker_name == "pdf" && got) {  // an earlier revision, ending at its marker
          EXPECT_LE(got, keep);
          EXPECT_GE(data.rfind("%%EOF", got), got - 7);
        } else if (got) {
          EXPECT_TRUE(only_filler(data, got)) << t.walker_name << " kept " << keep << " reported " << got;
        }
      }
    }
  }
}

// A FLAC stream is walked frame to frame by the frame headers' sync code, CRC-8 and running number,
// and ends where the last frame's CRC-16 holds: a broken header in the middle, or a changed byte
// in the last frame, leaves no file.
TEST(CarveCorpus, FlacNeedsEveryFrameHeaderAndTheLastFramesChecksum) {
  std::string flac;
  for (const placed_file& f : manifest()) {
    if (f.ext == "flac") flac = read_file(CARVE_CORPUS_DIR "/files/" + f.name);
  }
  ASSERT_GT(flac.size(), 4096u);
  auto walk = [](const std::string& data) {
    sigscan::byte_source s(reinterpret_cast<const uint8_t*>(data.data()), data.size(), data.size());
    return sigscan::walk_flac(s).length;
  };
  EXPECT_EQ(walk(flac + std::string(600, '\xff')), flac.size());
  // The second frame header: the first sync code after the first frame's.
  const size_t first = flac.find("\xff\xf8"), second = flac.find("\xff\xf8", first + 2);
  ASSERT_NE(second, std::string::npos);
  std::string broken_header = flac;
  broken_header[second + 4] ^= 0x01;  // the frame number: the CRC-8 no longer holds
  EXPECT_EQ(walk(broken_header), 0u);
  std::string broken_last = flac;
  broken_last[flac.size() - 3] ^= 0x10;
  EXPECT_EQ(walk(broken_last), 0u);
}

}  // namespace
