// Tags of songs: ID3 in MP3 files, Vorbis comments in FLAC and Ogg (Vorbis, Opus) files.
#include <QStringDecoder>

#include "engines/raw/content/content_reader.h"
#include "engines/raw/content/meta_parsers.h"

namespace content {
namespace {

constexpr uint32_t max_tag = 1 << 20;

uint32_t syncsafe(const QByteArray& b, qint64 at) {
  uint32_t v = 0;
  for (qint64 i = 0; i < 4; ++i) v = v << 7 | (uint8_t(byte_at(b, at + i)) & 0x7F);
  return v;
}

// An ID3v2 text frame: an encoding byte, then the text (the first of several values).
QString id3_text(const QByteArray& frame) {
  if (frame.isEmpty()) return {};
  const char encoding = frame[0];
  const QByteArray body = frame.mid(1);
  QString text;
  if (encoding == 0) {
    text = QString::fromLatin1(body);
  } else if (encoding == 3) {
    text = QString::fromUtf8(body);
  } else if (encoding == 1 || encoding == 2) {
    bool big = encoding == 2;
    qsizetype skip = 0;
    if (body.size() >= 2 && uint8_t(body[0]) == 0xFE && uint8_t(body[1]) == 0xFF) big = true, skip = 2;
    if (body.size() >= 2 && uint8_t(body[0]) == 0xFF && uint8_t(body[1]) == 0xFE) big = false, skip = 2;
    QStringDecoder decode(big ? QStringDecoder::Utf16BE : QStringDecoder::Utf16LE);
    text = decode.decode(body.mid(skip));
  }
  return text.section(QChar(0), 0, 0);
}

// Undoes the unsynchronisation scheme: every 0xFF 0x00 pair loses its 0x00.
QByteArray resync(const QByteArray& in) {
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    out += in[i];
    if (uint8_t(in[i]) == 0xFF && i + 1 < in.size() && in[i + 1] == 0) ++i;
  }
  return out;
}

bool read_id3v2(content_reader_i& file, content_meta_s& meta) {
  const QByteArray header = file.read(0, 10);
  if (header.size() < 10 || !header.startsWith("ID3")) return false;
  const int version = header[3];
  if (version < 2 || version > 4) return false;
  const uint8_t flags = uint8_t(header[5]);
  const uint32_t size = std::min(syncsafe(header, 6), max_tag);
  QByteArray tag = file.read(10, size);
  if (flags & 0x80 && version < 4) tag = resync(tag);
  qint64 at = 0;
  if (flags & 0x40 && version == 3) at = 4 + u32(tag, 0, true);
  if (flags & 0x40 && version == 4) at = syncsafe(tag, 0);
  const int id_size = version == 2 ? 3 : 4, header_size = version == 2 ? 6 : 10;
  while (at + header_size <= tag.size() && tag[at] != 0) {
    const QByteArray id = tag.mid(at, id_size);
    const uint32_t length = version == 2   ? (u32(tag, at + 2, true) & 0xFFFFFF)
                            : version == 4 ? syncsafe(tag, at + 4)
                                           : u32(tag, at + 4, true);
    const uint16_t frame_flags = version == 2 ? 0 : u16(tag, at + 8, true);
    if (length > uint64_t(tag.size() - at - header_size)) break;
    QByteArray frame = tag.mid(at + header_size, length);
    // Compressed or encrypted frames are left alone; an unsynchronised v2.4 frame is undone.
    const bool plain = version == 4 ? (frame_flags & 0x000C) == 0 : (frame_flags & 0x00C0) == 0;
    if (version == 4 && (frame_flags & 0x0002)) frame = resync(frame);
    if (version == 4 && (frame_flags & 0x0001)) frame = frame.mid(4);  // data length indicator
    if (plain) {
      if (id == "TIT2" || id == "TT2") meta.title = id3_text(frame);
      if (id == "TPE1" || id == "TP1") meta.artist = id3_text(frame);
      if (id == "TPE2" && meta.artist.isEmpty()) meta.artist = id3_text(frame);
    }
    at += header_size + length;
  }
  return !meta.title.isEmpty();
}

void read_id3v1(content_reader_i& file, content_meta_s& meta) {
  if (file.size() < 128) return;
  const QByteArray tag = file.read(file.size() - 128, 128);
  if (!tag.startsWith("TAG")) return;
  auto field = [&](int at) {
    const QByteArray bytes = tag.mid(at, 30);
    const qsizetype end = bytes.indexOf('\0');
    return guess_text(end < 0 ? bytes : bytes.left(end)).trimmed();
  };
  meta.title = field(3);
  meta.artist = field(33);
}

// A Vorbis comment list: vendor text, then "KEY=value" entries, all lengths little-endian.
void read_vorbis_comments(const QByteArray& block, content_meta_s& meta) {
  qint64 at = 4 + qint64(u32(block, 0, false));
  const uint32_t count = std::min<uint32_t>(u32(block, at, false), 4096);
  at += 4;
  for (uint32_t i = 0; i < count && at + 4 <= block.size(); ++i) {
    const uint32_t length = u32(block, at, false);
    if (length > uint64_t(block.size() - at - 4)) return;
    const QString entry = QString::fromUtf8(block.mid(at + 4, length));
    at += 4 + qint64(length);
    const QString key = entry.section(u'=', 0, 0).toUpper(), value = entry.section(u'=', 1);
    if (key == QLatin1String("TITLE") && meta.title.isEmpty()) meta.title = value;
    if (key == QLatin1String("ARTIST") && meta.artist.isEmpty()) meta.artist = value;
    if (key == QLatin1String("ALBUMARTIST") && meta.artist.isEmpty()) meta.artist = value;
  }
}

}  // namespace

void read_id3(content_reader_i& file, content_meta_s& meta) {
  if (!read_id3v2(file, meta)) read_id3v1(file, meta);
}

// Metadata blocks after "fLaC": a header byte (last-block flag, type) and a 24-bit length each.
void read_flac(content_reader_i& file, content_meta_s& meta) {
  if (file.read(0, 4) != "fLaC") return;
  uint64_t at = 4;
  for (int n = 0; n < 64; ++n) {
    const QByteArray header = file.read(at, 4);
    if (header.size() < 4) return;
    const uint32_t length = u32(header, 0, true) & 0xFFFFFF;
    if ((header[0] & 0x7F) == 4)
      return read_vorbis_comments(file.read(at + 4, std::min(length, max_tag)), meta);
    if (header[0] & 0x80) return;
    at += 4 + uint64_t(length);
  }
}

// The comment packet is the second packet of the stream; the packets of the first pages are
// joined from their segments.
void read_ogg(content_reader_i& file, content_meta_s& meta) {
  QByteArray packets;
  uint64_t at = 0;
  for (int page = 0; page < 16 && packets.size() < qsizetype(max_tag); ++page) {
    const QByteArray header = file.read(at, 27);
    if (header.size() < 27 || !header.startsWith("OggS")) break;
    const uint8_t segments = uint8_t(header[26]);
    const QByteArray table = file.read(at + 27, segments);
    if (table.size() < segments) break;
    uint32_t body = 0;
    for (const char s : table) body += uint8_t(s);
    packets += file.read(at + 27 + segments, body);
    at += 27u + segments + body;
    for (const QByteArray& marker : {QByteArray("\x03vorbis"), QByteArray("OpusTags")}) {
      const qsizetype found = packets.indexOf(marker);
      // The whole comment list is there once a later page has begun after it.
      if (found >= 0 && page >= 2) return read_vorbis_comments(packets.mid(found + marker.size()), meta);
    }
  }
  for (const QByteArray& marker : {QByteArray("\x03vorbis"), QByteArray("OpusTags")})
    if (const qsizetype found = packets.indexOf(marker); found >= 0)
      return read_vorbis_comments(packets.mid(found + marker.size()), meta);
}

}  // namespace content
