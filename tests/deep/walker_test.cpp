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
  // After a jump a view holds a first window; reading on, the windows grow up to max_get.
  uint64_t at = 2 * byte_source::max_get + 3;
  p = s.view(at, byte_source::max_get, &got);
  ASSERT_NE(p, nullptr);
  EXPECT_GT(got, 0u);
  EXPECT_LE(got, byte_source::max_get - 8);
  EXPECT_EQ(memcmp(p, data.data() + at, got), 0);
  size_t previous = got;
  for (at += got; (p = s.view(at, byte_source::max_get, &got)) != nullptr; at += got) {
    EXPECT_EQ(memcmp(p, data.data() + at, got), 0);
    EXPECT_TRUE(got >= previous || at + got == data.size() - 5);
    previous = got;
  }
  EXPECT_EQ(at, data.size() - 5);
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
  // A linearized PDF states its length, which wins over an update behind it; the statement lies
  // past the first 30 bytes, which may be all that is in memory.
  std::string linearized = "%PDF-1.5\n1 0 obj\n<< /Linearized 1 /L 200 /N 1 >>\nendobj\n";
  linearized += std::string(200 - 6 - linearized.size(), ' ') + "%%EOF\n" + "xref\n" + std::string(100, ' ') +
                "%%EOF\n";
  // An update follows the first marker, whose end may be all but the first bytes of it in memory.
  const std::string updated = "%PDF-1.4\nbody\n%%EOF\n2 0 obj\nupdate\n%%EOF\n";
  const struct {
    const char* name;
    sigscan::walker_fn walk;
    const std::string& file;
    size_t split;  // where the part in memory ends
    uint64_t length;
  } cases[] = {{"zip", sigscan::walk_zip, zip, 100, zip.size()},
               {"linearized pdf", sigscan::walk_pdf, linearized, 30, 200},
               {"updated pdf", sigscan::walk_pdf, updated, 22, updated.size()}};
  for (const auto& c : cases) {
    for (size_t in_memory : {size_t{0}, c.split, c.file.size()}) {
      split_source s(c.file, in_memory, c.file.size() + 4096);
      EXPECT_EQ(c.walk(s).length, c.length) << c.name << " " << in_memory;
    }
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
      {"a marker in whatever follows is not looked for",
       plain + "junk %%EOF\n" + std::string(600, 'x') + "%%EOF\n", plain.size()},
  };
  for (const case_s& c : cases) {
    byte_source s(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), c.image.size());
    EXPECT_EQ(sigscan::walk_pdf(s).length, c.length) << c.what;
  }
}

TEST(Walkers, XzIsWalkedBlockByBlockAndACutFileIsNone) {
  // "hello" 1000 times, compressed to one stream of one block: 100 bytes.
  const std::string hex =
      "fd377a585a000004e6d6b4460200210116000000742fe5a3e0138700235d00341949ee8ea9cfaf2dee77a0ade3c41267"
      "ab3bc43996d0d6205423c1cca893ee296c000000c4fb7c7dba6d3bdd00013f8827000000710d0a8ab1c467fb02000000"
      "0004595a";
  std::string xz;
  for (size_t i = 0; i < hex.size(); i += 2)
    xz += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  const struct {
    const char* what;
    std::string image;
    uint64_t length;
  } cases[] = {
      {"whole, then noise", xz + std::string(300, '\x5a'), 100},
      {"cut inside its block", xz.substr(0, 60) + std::string(300, '\0'), 0},
      {"cut inside its index", xz.substr(0, 82), 0},
      {"a block byte changed", xz.substr(0, 13) + '\x7f' + xz.substr(14), 0},
  };
  for (const auto& c : cases) {
    byte_source s(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), c.image.size());
    EXPECT_EQ(sigscan::walk_xz(s).length, c.length) << c.what;
  }
}

TEST(Walkers, PlainTakesTheWholeLimit) {
  std::string data(100, 'x');
  byte_source s(reinterpret_cast<const uint8_t*>(data.data()), data.size(), 64);
  EXPECT_EQ(sigscan::walk_plain(s).length, 64u);
}

// Each file has a 64-bit size that wraps the walk round to an earlier, crafted structure from
// which it would go on to a plausible end (or, in the simplest case, round in a circle for ever).
TEST(Walkers, SizesThatWrapRoundAreNoFile) {
  using test_files::put_be32;
  using test_files::put_le;
  // MP4: a box of 2^64 - 16 bytes at 24 leads back to 8, where the ftyp's brands read as a
  // 64-byte "moov" box that ends the file.
  std::string mp4;
  put_be32(mp4, 24);
  mp4 += std::string("ftyp\0\0\0\x40moov", 12) + "isomisom";
  put_be32(mp4, 1);
  mp4 += "skip";
  for (int i = 7; i >= 0; --i) mp4 += static_cast<char>((~uint64_t{0} - 15) >> (8 * i));
  mp4.resize(72, '\0');

  // ZIP: a stored entry whose data holds another local header; the ZIP64 entry behind it leads
  // back to that header, whose size leads past the ZIP64 entry to the central directory.
  auto local = [](uint16_t extra, uint32_t size) {
    std::string h = "PK\x03\x04";
    put_le(h, 20, 2), put_le(h, 0, 2), put_le(h, 0, 2), put_le(h, 0, 4), put_le(h, 0, 4);
    put_le(h, size, 4), put_le(h, size, 4), put_le(h, 1, 2), put_le(h, extra, 2);
    return h + "n";
  };
  const size_t inner_at = 31, wrapping_at = 31 + 31;  // the outer entry's data is the inner header
  const size_t wrapping_data = wrapping_at + 31 + 20, central = wrapping_data;
  std::string zip =
      local(0, 31) + local(0, static_cast<uint32_t>(central - (inner_at + 31))) + local(20, 0xFFFFFFFF);
  put_le(zip, 1, 2), put_le(zip, 16, 2), put_le(zip, 0, 8);
  put_le(zip, ~uint64_t{0} - (wrapping_data - inner_at) + 1, 8);
  zip += "PK\x05\x06" + std::string(18, '\0');

  // RAR 4: a file block whose data holds another block; the large file block behind it leads
  // back to that block, whose data leads past the large one to the end-of-archive block.
  auto block = [](uint8_t type, uint16_t flags, uint16_t size, uint32_t data) {
    std::string b;
    put_le(b, 0, 2), put_le(b, type, 1), put_le(b, flags, 2), put_le(b, size, 2), put_le(b, data, 4);
    return b + std::string(size - 11, '\0');
  };
  const uint64_t inner = 7 + 13 + 11, large = inner + 11, after = large + 40;
  std::string rar = std::string("Rar!\x1A\x07\0", 7) + block(0x73, 0, 13, 0);
  rar += block(0x74, 0x8000, 11, 11) + block(0x7A, 0x8000, 11, static_cast<uint32_t>(after - (inner + 11)));
  const uint64_t back = ~uint64_t{0} - (after - inner) + 1;
  std::string large_block = block(0x74, 0x8100, 40, static_cast<uint32_t>(back));
  for (int i = 0; i < 4; ++i) large_block[32 + i] = static_cast<char>(back >> (32 + 8 * i));
  rar += large_block + std::string("\0\0\x7B\0\x40\x07\0", 7);

  const struct {
    const char* name;
    sigscan::walker_fn walk;
    const std::string& file;
  } cases[] = {
      {"mp4", sigscan::walk_mp4, mp4}, {"zip", sigscan::walk_zip, zip}, {"rar", sigscan::walk_rar, rar}};
  for (const auto& c : cases) {
    byte_source s(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), c.file.size());
    EXPECT_EQ(c.walk(s).length, 0u) << c.name;
  }
}

// A crafted TIFF can list the same large arrays of offsets from every entry of a directory; the
// walk must read a bounded amount of them, not every listing again (here, 1000 reloads of 1 MiB).
TEST(Walkers, TiffReadsABoundedAmountOfValues) {
  const uint32_t count = byte_source::max_get / 4, far = 2 * byte_source::max_get;
  std::string tiff = std::string("II*\0", 4);
  test_files::put_le(tiff, 8, 4);
  test_files::put_le(tiff, 1000, 2);
  for (int i = 0; i < 1000; ++i) {
    // Strip offsets and lengths in turn, each array out of reach of the window the other is in.
    test_files::put_le(tiff, i % 2 ? 279 : 273, 2), test_files::put_le(tiff, 4, 2);
    test_files::put_le(tiff, count, 4), test_files::put_le(tiff, i % 2 ? far : 16384, 4);
  }
  test_files::put_le(tiff, 0, 4);
  tiff.resize(far + byte_source::max_get, '\0');
  split_source s(tiff, 0, tiff.size());
  sigscan::walk_tiff(s);
  EXPECT_LT(s.fetches, 40);
}

TEST(Walkers, StreamedZipEntriesEndWhereTheirDeflateStreamEnds) {
  std::string content;
  for (int i = 0; i < 3000; ++i)
    content += "line " + std::to_string(i * 7919 % 1000) + " of a streamed entry\n";
  const std::string zip = test_files::streamed_zip(content);
  struct {
    const char* what;
    std::string image;
    uint64_t length;
  } cases[] = {
      {"whole, then zeros", zip + std::string(4096, '\0'), zip.size()},
      {"cut inside the data", zip.substr(0, zip.size() / 2) + std::string(4096, '\0'), 0},
      {"descriptor with a wrong size", zip, 0},
  };
  // The descriptor's compressed size stands 77 bytes before the end (central directory 47, end record 22).
  cases[2].image[zip.size() - 77] ^= 1;
  for (const auto& c : cases) {
    byte_source s(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), c.image.size());
    EXPECT_EQ(sigscan::walk_zip(s).length, c.length) << c.what;
  }
}

// The ends of the text formats, and structures that look whole but are not. Real files of every
// type, whole and cut, are in the carve corpus; these are the cases it does not show.
TEST(Walkers, TextFormatsEndWhereTheirStructureCloses) {
  const std::string mail_head =
      "From: a@example.org\nDate: Wed, 1 Jan 2020 10:00:00 +0000\nContent-Type: multipart/mixed;\n "
      "boundary=\"XY\"\n\n";
  const std::string multipart = mail_head + "--XY\nContent-Type: text/plain\n\nhello\n--XY--\n";
  const std::string xml = "<?xml version=\"1.0\"?>\n<a x='>'><!-- </a> --><a/><a>t</a><![CDATA[</a>]]></a>\n";
  std::string utf16;  // little-endian without a byte order mark
  for (char c : xml) utf16 += std::string(1, c) + '\0';
  const std::string html = "<!DOCTYPE html>\n<HTML><body><p>x</body></Html >\r\n";
  const struct {
    const char* what;
    sigscan::walker_fn walk;
    std::string image;
    uint64_t length;
  } cases[] = {
      {"a closed multipart message, then random text and a line end", sigscan::walk_mail,
       multipart + "q\xff\n" + std::string(4, '\0'), multipart.size()},
      {"a multipart message whose closing boundary is missing", sigscan::walk_mail,
       mail_head + "--XY\n\nhello\n" + std::string(4, '\0'), 0},
      {"header lines that are no header fields", sigscan::walk_mail, "From: a\nnot a field\n\nbody\n", 0},
      {"XML: '>' quoted, end tags in a comment and CDATA", sigscan::walk_markup, xml + "<b/>", xml.size()},
      {"XML in UTF-16 spelt without a byte order mark", sigscan::walk_markup, utf16 + std::string(4, '\0'),
       utf16.size()},
      {"XML whose root does not close", sigscan::walk_markup,
       xml.substr(0, xml.size() - 6) + std::string(4, '\0'), 0},
      {"HTML to its closing tag in any case", sigscan::walk_markup, html + "<p>more", html.size()},
      {"HTML without its closing tag", sigscan::walk_markup, "<html><body>x</body>" + std::string(4, '\0'),
       0},
      {"PostScript without %%EOF or trailer", sigscan::walk_ps,
       "%!PS-Adobe-3.0\nshowpage\n" + std::string(4, '\0'), 0},
      {"Sun audio of unknown length", sigscan::walk_au,
       std::string(".snd\0\0\0\x18\xff\xff\xff\xff\0\0\0\x03\0\0\x1f\x40\0\0\0\x01", 24) +
           std::string(600, 'a'),
       0},
  };
  for (const auto& c : cases) {
    byte_source s(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), c.image.size());
    EXPECT_EQ(c.walk(s).length, c.length) << c.what;
  }
}

TEST(Walkers, TarNeedsSoundHeadersAndTheEndBlocks) {
  // One member of 600 bytes, then the two zero blocks and zero padding to the 10 KiB record.
  std::string header(512, '\0');
  header.replace(0, 5, "f.txt");
  header.replace(100, 7, "0000644");
  header.replace(124, 11, "00000001130");  // 600 in octal
  header[156] = '0';
  header.replace(257, 8,
                 std::string("ustar\0"
                             "00",
                             8));
  header.replace(148, 8, "        ");
  unsigned sum = 0;
  for (unsigned char c : header) sum += c;
  char octal[8];
  snprintf(octal, sizeof octal, "%06o", sum);
  header.replace(148, 7, std::string(octal, 6) + '\0');
  const std::string tar = header + std::string(1024, 'd') + std::string(1024, '\0');  // data: 2 blocks
  std::string bad_sum = tar;
  bad_sum[0] = 'g';
  const struct {
    const char* what;
    std::string image;
    uint64_t length;
  } cases[] = {
      {"padding up to the record", tar + std::string(20 * 512, '\0'), 10240},
      {"padding broken off by other data", tar + std::string(512, '\0') + std::string(512, 'x'),
       tar.size() + 512},
      {"a header whose checksum is wrong", bad_sum + std::string(20 * 512, '\0'), 0},
      {"one zero block only", tar.substr(0, tar.size() - 512) + std::string(512, 'x'), 0},
  };
  for (const auto& c : cases) {
    byte_source s(reinterpret_cast<const uint8_t*>(c.image.data()), c.image.size(), c.image.size());
    EXPECT_EQ(sigscan::walk_tar(s).length, c.length) << c.what;
  }
}

TEST(Walkers, ZipSubtypeNeedsTheMarkerEntries) {
  const std::string z = test_files::stored_zip("just data", 40);
  byte_source s(reinterpret_cast<const uint8_t*>(z.data()), z.size(), z.size());
  sigscan::walk_result r = sigscan::walk_zip(s);
  EXPECT_EQ(r.length, z.size());
  EXPECT_EQ(r.ext, nullptr);
}

// Plain text: taken to zero slack (a last line without its line end included) or to its last whole
// line before other data, named by its first lines; short, one-line, word-poor runs, and runs the
// source cuts short, are none; text that other data interrupts mid-line is marked damaged.
TEST(Walkers, TextIsTakenToAPlausibleEndAndNamedByItsLines) {
  const std::string pad(600, '\0');
  const std::string lines = "first line of the note\nsecond line of the note\nthird line, the last\n";
  struct case_s {
    std::string bytes;
    uint64_t length;
    const char* ext;
    bool damaged;
  } cases[] = {
      {lines + pad, lines.size(), "txt", false},
      {lines + "no line end" + pad, lines.size() + 11, "txt", false},
      {lines + "cut here\x01\x02" + pad, lines.size(), "txt", true},
      {lines + "\x01\x02" + pad, lines.size(), "txt", false},
      {lines + std::string("tail\0 not zero slack", 21) + pad, lines.size(), "txt", true},
      {lines, 0, nullptr, false},                        // the source ends inside the text
      {"short\nlines\n" + pad, 0, nullptr, false},       // too short
      {std::string(100, 'x') + pad, 0, nullptr, false},  // one line
      {std::string(50, '-') + "\n" + std::string(50, '=') + "\n" + pad, 0, nullptr, false},  // no words
      {"#!/bin/sh\necho copying the photos\ncp -r /media/photos /backup\necho done with all\n" + pad, 0, "sh",
       false},
      {"#!/usr/bin/env python3\nimport sys\nprint(sys.argv)\nprint(len(sys.argv))\n" + pad, 0, "py", false},
      {"1\n00:00:01,000 --> 00:00:02,500\nHello there, friend.\n\n2\n00:00:03,000 --> 00:00:04,000\nBye.\n" +
           pad,
       0, "srt", false},
      {"[main]\nname=photos\npath=/media/disk\n; comment\n[more]\nsize=100\ncount=7\n" + pad, 0, "ini",
       false},
      {"id,name,size\n1,alpha,300\n2,beta,4000\n3,gamma,51\n4,delta,77\n5,epsilon,8\n" + pad, 0, "csv",
       false},
      {"We went north, then west, then home.\nIt rained, we slept, it was fine.\nThe end, "
       "at last, came soon.\n" +
           pad,
       0, "txt", false},  // prose with commas is no table
      {"# Trip\n\nWe drove along the coast for hours.\nThen we stopped for lunch.\n" + pad, 0, "md", false},
      {"#include <stdio.h>\nint main(void) {\n  puts(\"hello\");\n  return 0;\n}\n" + pad, 0, "c", false},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.bytes.substr(0, 30));
    sigscan::byte_source s(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), c.bytes.size());
    const sigscan::walk_result r = sigscan::walk_text(s);
    if (!c.ext) {
      EXPECT_EQ(r.length, 0u);
      continue;
    }
    if (c.length) {
      EXPECT_EQ(r.length, c.length);
    }
    EXPECT_GT(r.length, 0u);
    EXPECT_STREQ(r.ext, c.ext);
    EXPECT_EQ(r.damage != nullptr, c.damaged);
  }
}

}  // namespace
