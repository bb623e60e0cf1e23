// The metadata readers that name carved files, over small files built here after each format's
// published layout, and the names made from what they read.
#include "engines/raw/content/content_meta.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <QDateTime>

#include "engines/raw/content/content_name.h"
#include "engines/raw/content/content_reader.h"

namespace {

// Writes the low `bytes` bytes of `v`, most significant first; higher bits are dropped, so
// be(0x1234, 1) gives the single byte 0x34.
QByteArray be(uint64_t v, int bytes) {
  QByteArray out;
  for (int i = bytes - 1; i >= 0; --i) out += char(v >> (8 * i));
  return out;
}
// The same bytes as `be`, least significant first: le(0x1234, 2) gives 34 12.
QByteArray le(uint64_t v, int bytes) {
  QByteArray out;
  for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i));
  return out;
}
// Lets each builder write one layout for both TIFF byte orders.
QByteArray num(uint64_t v, int bytes, bool big) { return big ? be(v, bytes) : le(v, bytes); }

// Parses as local time, so expected values follow the time zone the test runs in, as the readers'
// local-time results do.
int64_t local(const char* text) {
  return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")).toSecsSinceEpoch();
}

// A TIFF block: IFD0 with Make, Model and DateTime (and a pointer to an EXIF IFD with
// DateTimeOriginal when `original` is given), the texts behind the directories.
QByteArray tiff(bool big, const QByteArray& make, const QByteArray& model, const QByteArray& date_time,
                const QByteArray& original = {}) {
  // Each text is stored with its closing zero byte, which TIFF counts as part of an ASCII value.
  QList<std::pair<uint16_t, QByteArray>> ifd0{{0x010F, make + '\0'}, {0x0110, model + '\0'}};
  if (!date_time.isEmpty()) ifd0.append({0x0132, date_time + '\0'});
  const int entries0 = int(ifd0.size()) + (original.isEmpty() ? 0 : 1);
  // IFD0 starts right after the 8-byte header and takes a 2-byte count, 12 bytes per entry and a
  // 4-byte next-IFD pointer; with Make, Model and the EXIF pointer, entries0 is 3 and the EXIF IFD
  // starts at 8 + 2 + 36 + 4 = 50.
  const uint32_t exif_at = 8 + 2 + 12 * entries0 + 4;
  // Long texts follow all directories: the one-entry EXIF IFD adds 2 + 12 + 4 bytes, so in that
  // example they start at 68.
  uint32_t data_at = exif_at + (original.isEmpty() ? 0 : 2 + 12 + 4);
  QByteArray data, dirs;
  // Texts of up to four bytes stand in the entry itself.
  auto entry = [&](uint16_t tag, const QByteArray& text) {
    // Type 2 is ASCII and the count is the text's length in bytes; the value field holds the text
    // itself or its offset from the start of the TIFF block.
    dirs += num(tag, 2, big) + num(2, 2, big) + num(text.size(), 4, big);
    dirs += text.size() <= 4 ? text.leftJustified(4, '\0') : num(data_at + data.size(), 4, big);
    if (text.size() > 4) data += text;
  };
  dirs += num(entries0, 2, big);
  for (const auto& [tag, text] : ifd0) entry(tag, text);
  if (!original.isEmpty()) {
    // A LONG entry whose value is the EXIF IFD's offset; it is appended last, after the entries in
    // `ifd0`, matching the count written above.
    dirs += num(0x8769, 2, big) + num(4, 2, big) + num(1, 4, big) + num(exif_at, 4, big);
    // IFD0's next-IFD pointer is zero, then the EXIF IFD opens with a count of one.
    dirs += num(0, 4, big) + num(1, 2, big);
    entry(0x9003, original + '\0');
  }
  // Closes the last directory written, IFD0 or the EXIF IFD, with a zero next-IFD pointer.
  dirs += num(0, 4, big);
  // The byte-order mark, then IFD0's offset 8, which is where `dirs` begins.
  return QByteArray(big ? "MM\0*" : "II*\0", 4) + num(8, 4, big) + dirs + data;
}

// An empty `tiff_block` still gives a structurally whole JPEG, whose APP1 carries only the EXIF
// signature.
QByteArray jpeg_with_exif(const QByteArray& tiff_block) {
  const QByteArray body = QByteArray("Exif\0\0", 6) + tiff_block;
  const QByteArray app0 = QByteArray("\xFF\xE0", 2) + be(16, 2) + QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
  // The APP1 length counts its own two bytes but not the marker; the scan segment and 64 bytes of
  // filler precede the end marker.
  return QByteArray("\xFF\xD8", 2) + app0 + QByteArray("\xFF\xE1", 2) + be(body.size() + 2, 2) + body +
         QByteArray("\xFF\xDA\0\x08", 4) + QByteArray(64, '\x11') + QByteArray("\xFF\xD9", 2);
}

// Spreads `n` over four bytes of seven bits each with the top bit clear: 200 becomes 00 00 01 48.
QByteArray syncsafe(uint32_t n) {
  return be((n & 127) | (n >> 7 & 127) << 8 | (n >> 14 & 127) << 16 | (n >> 21 & 127) << 24, 4);
}

// Each frame is text encoding 1 with a little-endian byte order mark; a v2.3 frame size is plain
// big-endian, while the tag size is syncsafe.
QByteArray id3v23_utf16(const QString& artist, const QString& title) {
  QByteArray frames;
  for (const auto& [id, text] : {std::pair{"TPE1", artist}, std::pair{"TIT2", title}}) {
    QByteArray body("\x01\xFF\xFE", 3);
    for (const QChar c : text) body += le(c.unicode(), 2);
    // Frame ID, 4-byte size of the body, 2 zero flag bytes, then the body.
    frames += QByteArray(id) + be(body.size(), 4) + QByteArray(2, '\0') + body;
  }
  // The 400 filler bytes stand after the tag, where audio would follow.
  return QByteArray("ID3\x03\0\0", 6) + syncsafe(uint32_t(frames.size())) + frames + QByteArray(400, '\xAA');
}

// Filler, then a 128-byte tag at the very end: 3 + 30 + 30 + 65. Fields are padded with zeros, not
// cut.
QByteArray id3v1(const QByteArray& title, const QByteArray& artist) {
  return QByteArray(300, '\x55') + "TAG" + title.leftJustified(30, '\0') + artist.leftJustified(30, '\0') +
         QByteArray(65, '\0');
}

// A vendor string of six bytes, then the entry count and each entry with its little-endian length.
QByteArray vorbis_comments(const QList<QByteArray>& entries) {
  QByteArray out = le(6, 4) + "tester" + le(entries.size(), 4);
  for (const QByteArray& e : entries) out += le(e.size(), 4) + e;
  return out;
}

// A STREAMINFO header (type 0, length 34 = 0x22) and a body of ones, then a block header with the
// last-block bit and type 4 for the Vorbis comment, whose length takes three bytes.
QByteArray flac(const QList<QByteArray>& entries) {
  const QByteArray comments = vorbis_comments(entries);
  return "fLaC" + be(0x00000022, 4) + QByteArray(34, '\x01') + QByteArray(1, '\x84') +
         be(comments.size(), 3) + comments + QByteArray(100, '\xFF');
}

// The lacing table splits the packet into 255-byte segments plus a remainder: 600 bytes give FF FF
// 5A, and a multiple of 255 ends with a 0 segment.
QByteArray ogg_page(const QByteArray& packet, int sequence) {
  QByteArray table;
  qsizetype left = packet.size();
  for (; left >= 255; left -= 255) table += '\xFF';
  table += char(left);
  // Only page 0 carries header type 2; every page has serial 7 and its own sequence number.
  return "OggS" + QByteArray(1, '\0') + QByteArray(1, sequence == 0 ? '\x02' : '\0') + QByteArray(8, '\0') +
         le(7, 4) + le(sequence, 4) + QByteArray(4, '\0') + QByteArray(1, char(table.size())) + table +
         packet;
}

// Identification packet, comment packet closed by its framing byte, then an audio page the reader
// has to stop before.
QByteArray ogg(const QList<QByteArray>& entries) {
  return ogg_page("\x01vorbis" + QByteArray(23, '\x02'), 0) +
         ogg_page("\x03vorbis" + vorbis_comments(entries) + '\x01', 1) + ogg_page(QByteArray(300, '\x09'), 2);
}

// The 4-byte size includes the 8-byte header.
QByteArray box(const char* type, const QByteArray& payload) {
  return be(payload.size() + 8, 4) + type + payload;
}

QByteArray item(const char* type, const QByteArray& text) {
  // The data box's two fields precede the text: type 1, then 0.
  return box(type, box("data", be(1, 4) + be(0, 4) + text));
}

// A movie whose "moov" comes after its media data, as many cameras write it.
QByteArray mp4(uint32_t created_1904, const QByteArray& title = {}, const QByteArray& artist = {}) {
  // A version-0 mvhd: flags, creation and modification times in 32 bits, then the rest zero.
  const QByteArray mvhd =
      box("mvhd", be(0, 4) + be(created_1904, 4) + be(created_1904, 4) + QByteArray(88, '\0'));
  QByteArray moov = mvhd;
  if (!title.isEmpty()) {
    // The string is split after \xA9 because a hex escape takes every hex digit after it, and "A"
    // would join it.
    const QByteArray ilst = box("ilst", item("\xA9nam", title) + item("\xA9"
                                                                      "ART",
                                                                      artist));
    moov += box("udta", box("meta", be(0, 4) + box("hdlr", QByteArray(25, '\0')) + ilst));
  }
  // The 5000-byte mdat comes first, so the reader has to skip over it to reach moov.
  return box("ftyp", "isom" + be(0, 4) + "isommp41") + box("mdat", QByteArray(5000, '\x33')) +
         box("moov", moov);
}

// A HEIF picture: its item info names item 1 "Exif", its item locations put that item in "mdat".
QByteArray heic(const QByteArray& tiff_block) {
  // The Exif item opens with a 4-byte offset to the TIFF header, here zero.
  const QByteArray exif = be(0, 4) + tiff_block;
  const QByteArray ftyp = box("ftyp", "heic" + be(0, 4) + "mif1heic");
  auto meta_with = [&](uint32_t exif_at) {
    const QByteArray iinf =
        box("iinf", be(0, 4) + be(1, 2) + box("infe", be(0x02000000, 4) + be(1, 2) + be(0, 2) + "Exif"));
    const QByteArray iloc = box("iloc", be(0, 4) + QByteArray("\x44\x00", 2) + be(1, 2) + be(1, 2) +
                                            be(0, 2) + be(1, 2) + be(exif_at, 4) + be(exif.size(), 4));
    return box("meta", be(0, 4) + box("hdlr", QByteArray(25, '\0')) + iinf + iloc);
  };
  // iloc's offset field has a fixed width, so a meta built with offset 0 has the final size; the
  // item then starts 8 bytes into mdat, past its header.
  const qsizetype before_mdat = ftyp.size() + meta_with(0).size();
  return ftyp + meta_with(uint32_t(before_mdat + 8)) + box("mdat", exif);
}

QByteArray deflate_raw(const QByteArray& in) {
  z_stream z{};
  // Negative window bits give raw deflate data without a zlib header or trailer, as ZIP method 8
  // stores it.
  deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound sizes the buffer so one Z_FINISH call ends the stream; the unused tail is cut to
  // total_out.
  QByteArray out(int(deflateBound(&z, uLong(in.size()))), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.truncate(qsizetype(z.total_out));
  deflateEnd(&z);
  return out;
}

// A ZIP of one other part and the property part, stored or deflated.
QByteArray zip(const QByteArray& name, const QByteArray& content, bool deflated) {
  // The first entry is always stored, so the entry under test is never first in the archive.
  const QByteArray first = "mimetype", first_data = "application/octet-stream";
  const QByteArray data = deflated ? deflate_raw(content) : content;
  auto local = [](const QByteArray& n, const QByteArray& d, int method, uint32_t size) {
    // Version 20, no flags, the method, then eight zero bytes covering time, date and CRC, then
    // packed and unpacked sizes and the name length.
    return "PK\x03\x04" + le(20, 2) + le(0, 2) + le(method, 2) + le(0, 8) + le(d.size(), 4) + le(size, 4) +
           le(n.size(), 2) + le(0, 2) + n + d;
  };
  auto central = [](const QByteArray& n, qsizetype packed, int method, uint32_t size, uint32_t at) {
    // After the sizes come the name length, six zero bytes for extra and comment lengths and start
    // disk, six for attributes, then the local header's offset.
    return "PK\x01\x02" + le(20, 2) + le(20, 2) + le(0, 2) + le(method, 2) + le(0, 8) + le(packed, 4) +
           le(size, 4) + le(n.size(), 2) + le(0, 6) + le(0, 6) + le(at, 4) + n;
  };
  const QByteArray part1 = local(first, first_data, 0, first_data.size());
  const QByteArray part2 = local(name, data, deflated ? 8 : 0, uint32_t(content.size()));
  // The second local header starts right after the first, at part1.size().
  const QByteArray dir = central(first, first_data.size(), 0, first_data.size(), 0) +
                         central(name, data.size(), deflated ? 8 : 0, uint32_t(content.size()), part1.size());
  // End record: disk numbers 0, two entries on this disk and in all, then the directory's size and
  // its offset right after both parts.
  return part1 + part2 + dir + "PK\x05\x06" + le(0, 4) + le(2, 2) + le(2, 2) + le(dir.size(), 4) +
         le(part1.size() + part2.size(), 4) + le(0, 2);
}

struct case_s {
  const char* what;
  const char* type;
  QByteArray file;
  QString title, artist, camera;
  int64_t captured = 0, modified = 0, created = 0;
  // Expected `content_name`; empty when the metadata is not enough to name the file.
  QString name;  // content_name
};

TEST(ContentMeta, EachReaderFindsTheNameAndDatesOfItsFiles) {
  const int64_t taken = local("2019-12-24 23:48:46");
  // Entities must be decoded in the title, and the "Z" times are UTC: 2021-06-01T08:00:00Z is
  // 1622534400.
  const QByteArray core_xml =
      "<?xml version=\"1.0\"?><cp:coreProperties xmlns:dc=\"x\"><dc:title>Plan &amp; Budget &#x2013; "
      "2021</dc:title><dcterms:created xsi:type=\"W3CDTF\">2021-05-31T10:00:00Z</dcterms:created>"
      "<dcterms:modified xsi:type=\"W3CDTF\">2021-06-01T08:00:00Z</dcterms:modified></cp:coreProperties>";
  // The ODT times have no zone, so they are read as local time and their fractions of a second are
  // dropped.
  const QByteArray meta_xml =
      "<office:document-meta><office:meta><dc:title>Minutes</dc:title><meta:creation-date>"
      "2020-02-02T10:11:12.123456789</meta:creation-date><dc:date>2020-02-03T10:11:12.5</dc:date>"
      "</office:meta></office:document-meta>";
  // The subject mixes B and Q encoded words over a folded line; the Date at +0100 gives 22:48:46
  // UTC, 1577227726, and the second Subject after the blank line is body text.
  const QByteArray mail =
      "Received: from x\r\nSubject: =?UTF-8?B?R3LDvMOfZQ==?= aus\r\n =?ISO-8859-1?Q?M=FCnchen_und?= Wien\r\n"
      "Date: Tue, 24 Dec 2019 23:48:46 +0100\r\nFrom: a@b.c\r\n\r\nSubject: not this\r\n";
  // The trailer's /Info leads to object 1: its hex title carries a byte order mark and is read as
  // UTF-16, its +02'00' time gives 10:00 UTC, 1577872800, and object 11's title is not used.
  const QByteArray pdf_scanned =
      "%PDF-1.7\n1 0 obj\n<< /Producer (x) /Title <FEFF00C4006E0064> /CreationDate (D:20200101120000+02'00') "
      ">>\nendobj\n11 0 obj\n<< /Title (wrong) >>\nendobj\ntrailer\n<< /Info 1 0 R >>\n%%EOF\n";
  // The cases pin down these rules: DateTimeOriginal wins over DateTime, a model that already
  // holds the maker is used alone, a camera without a capture time gives no name, a title's
  // slashes stay in the title but become "_" in the name, and a "png" holding JPEG bytes gives
  // nothing.
  const QList<case_s> cases{
      {"JPEG, little-endian EXIF",
       "jpg",
       jpeg_with_exif(tiff(false, "Xiaomi", "Mi A3", {}, "2019:12:24 23:48:46")),
       {},
       {},
       "Xiaomi Mi A3",
       taken,
       0,
       0,
       "2019-12-24 23-48-46 Xiaomi Mi A3"},
      {"JPEG, big-endian EXIF, model holding the maker",
       "jpg",
       jpeg_with_exif(tiff(true, "Canon", "Canon EOS 5D", "2001:01:01 00:00:00", "2019:12:24 23:48:46")),
       {},
       {},
       "Canon EOS 5D",
       taken,
       0,
       0,
       "2019-12-24 23-48-46 Canon EOS 5D"},
      {"JPEG without EXIF", "jpg", jpeg_with_exif({}).replace("Exif", "Nope"), {}, {}, {}, 0, 0, 0, {}},
      {"JPEG, unset capture time",
       "jpg",
       jpeg_with_exif(tiff(false, "X", "Y", {}, "0000:00:00 00:00:00")),
       {},
       {},
       "X Y",
       0,
       0,
       0,
       {}},
      {"TIFF, only the file's date and time",
       "tif",
       tiff(true, "NIKON CORPORATION", "NIKON D750", "2019:12:24 23:48:46"),
       {},
       {},
       "NIKON D750",
       taken,
       0,
       0,
       "2019-12-24 23-48-46 NIKON D750"},
      {"HEIF, EXIF item",
       "heic",
       heic(tiff(false, "Apple", "iPhone 12", {}, "2019:12:24 23:48:46")),
       {},
       {},
       "Apple iPhone 12",
       taken,
       0,
       0,
       "2019-12-24 23-48-46 Apple iPhone 12"},
      {"MP3, ID3v2.3 in UTF-16",
       "mp3",
       id3v23_utf16("Björk", "Jóga"),
       "Jóga",
       "Björk",
       {},
       0,
       0,
       0,
       "Björk - Jóga"},
      {"MP3, ID3v1 only",
       "mp3",
       id3v1("Title One", "Band"),
       "Title One",
       "Band",
       {},
       0,
       0,
       0,
       "Band - Title One"},
      {"FLAC, Vorbis comment",
       "flac",
       flac({"title=Song/Part 2", "ARTIST=AC/DC"}),
       "Song/Part 2",
       "AC/DC",
       {},
       0,
       0,
       0,
       "AC_DC - Song_Part 2"},
      {"Ogg Vorbis",
       "ogg",
       ogg({"TITLE=Ogg song", "ALBUMARTIST=Choir"}),
       "Ogg song",
       "Choir",
       {},
       0,
       0,
       0,
       "Choir - Ogg song"},
      {"MP4, moov behind mdat",
       "mp4",
       mp4(2082844800u + 1577231326u),
       {},
       {},
       {},
       1577231326,
       0,
       0,
       QDateTime::fromSecsSinceEpoch(1577231326).toString("yyyy-MM-dd HH-mm-ss")},
      {"M4A, tags", "m4a", mp4(0, "Tagged", "Singer"), "Tagged", "Singer", {}, 0, 0, 0, "Singer - Tagged"},
      {"PDF, Info found without a cross-reference table",
       "pdf",
       pdf_scanned,
       "Änd",
       {},
       {},
       0,
       0,
       1577872800,
       "Änd"},
      {"DOCX, deflated core properties",
       "docx",
       zip("docProps/core.xml", core_xml, true),
       "Plan & Budget – 2021",
       {},
       {},
       0,
       1622534400,
       1622455200,
       "Plan & Budget – 2021"},
      {"ODT, stored meta.xml, local times",
       "odt",
       zip("meta.xml", meta_xml, false),
       "Minutes",
       {},
       {},
       0,
       local("2020-02-03 10:11:12"),
       local("2020-02-02 10:11:12"),
       "Minutes"},
      {"E-mail, encoded and folded subject",
       "eml",
       mail,
       "Grüße aus München und Wien",
       {},
       {},
       0,
       1577227726,
       0,
       "Grüße aus München und Wien"},
      {"A type without metadata",
       "png",
       jpeg_with_exif(tiff(false, "X", "Y", {}, "2019:12:24 23:48:46")),
       {},
       {},
       {},
       0,
       0,
       0,
       {}},
  };
  // The type label, not the bytes, chooses the reader.
  for (const case_s& c : cases) {
    memory_reader_c file(c.file);
    const content_meta_s m = read_content_meta(c.type, file);
    EXPECT_EQ(m.title, c.title) << c.what;
    EXPECT_EQ(m.artist, c.artist) << c.what;
    EXPECT_EQ(m.camera, c.camera) << c.what;
    EXPECT_EQ(m.captured, c.captured) << c.what;
    EXPECT_EQ(m.modified, c.modified) << c.what;
    EXPECT_EQ(m.created, c.created) << c.what;
    EXPECT_EQ(content_name(m), c.name) << c.what;
  }
}

// Cut off or lying files give what they can, never more than they hold.
TEST(ContentMeta, DamagedFilesGiveNothingTheyDoNotHold) {
  const QByteArray exif = jpeg_with_exif(tiff(false, "Xiaomi", "Mi A3", {}, "2019:12:24 23:48:46"));
  QByteArray lying_segment = exif;
  // SOI and APP0 take 20 bytes and the APP1 marker 2, so byte 22 is the high byte of the APP1
  // length, which becomes at least 0xFF00.
  lying_segment[22] = '\xFF';  // the APP1 length reaches past the end
  QByteArray huge_ifd = exif;
  // 20 bytes of SOI and APP0, 4 of APP1 marker and length, 6 of "Exif\0\0" and the 8-byte TIFF
  // header put byte 38 at the low byte of IFD0's entry count.
  huge_ifd[4 + 16 + 4 + 6 + 8] = '\xFF';  // IFD0 claims 65535 entries
  QByteArray looping_box = mp4(2082844800u + 1577231326u);
  looping_box.replace(0, 4, be(0, 4));  // "ftyp" to the end of the file
  const struct {
    const char* what;
    const char* type;
    QByteArray file;
  } cases[] = {
      {"APP1 past the end", "jpg", lying_segment},
      {"IFD with too many entries", "jpg", huge_ifd},
      {"JPEG cut in its EXIF", "jpg", exif.left(40)},
      {"ID3 tag larger than the file", "mp3", QByteArray("ID3\x04\0\0\x7F\x7F\x7F\x7FTIT2", 14)},
      {"MP4 box to the end", "mp4", looping_box},
      {"PDF naming a missing object", "pdf", "%PDF-1.4\ntrailer << /Info 9 0 R >>\nstartxref\n99999\n%%EOF"},
      {"ZIP directory past the end", "docx",
       "PK\x05\x06" + le(0, 8) + le(0xFFFFFF, 4) + le(0xFFFFFFF0, 4) + le(0, 2)},
  };
  for (const auto& c : cases) {
    memory_reader_c file(c.file);
    const content_meta_s m = read_content_meta(c.type, file);
    EXPECT_TRUE(m.title.isEmpty() && m.artist.isEmpty() && !m.modified) << c.what;
    // Title, artist and modified time must stay empty; only JPEG may still name the file from
    // whatever camera or time survives before the damage.
    EXPECT_TRUE(content_name(m).isEmpty() || c.type == QByteArray("jpg")) << c.what;
  }
}

// Characters not allowed in file names become "_", leading dots and trailing dots or blanks are
// dropped, and names are cut to max_name_length without splitting a surrogate pair: the emoji that
// would cross the limit is left out whole.
TEST(ContentMeta, NamesAreShortAndSafe) {
  const struct {
    QString title;
    QString name;
  } cases[] = {
      {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {"..hidden. ", "hidden"},
      {QString(100, u'x'), QString(max_name_length, u'x')},
      {QString(max_name_length - 1, u'x') + QString::fromUtf16(u"\U0001F600"),
       QString(max_name_length - 1, u'x')},
  };
  for (const auto& c : cases) {
    content_meta_s m;
    m.title = c.title;
    EXPECT_EQ(content_name(m), c.name) << c.title.toStdString();
  }
  // The suffix goes before the last extension, or at the end when there is none.
  EXPECT_EQ(name_with_suffix("a.jpg", " (2)"), "a (2).jpg");
  EXPECT_EQ(name_with_suffix("archive", " 00000003"), "archive 00000003");
}

}  // namespace
