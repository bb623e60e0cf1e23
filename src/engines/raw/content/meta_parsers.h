#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

#include "engines/raw/content/content_meta.h"

class content_reader_i;

// The readers of each kind of file behind read_content_meta, and what they share. Every one
// bounds-checks what it reads: a carved file is anyone's bytes.
namespace content {

// The byte at `at`, 0 outside `b`.
inline char byte_at(const QByteArray& b, qint64 at) { return at >= 0 && at < b.size() ? b[at] : '\0'; }

// Numbers at `at` in `b`, little- or big-endian; 0 when they lie outside `b`.
uint16_t u16(const QByteArray& b, qint64 at, bool big);
uint32_t u32(const QByteArray& b, qint64 at, bool big);
uint64_t u64(const QByteArray& b, qint64 at, bool big);

// Text made fit for a file name part: control characters dropped, runs of white space one space,
// trimmed. Empty for text that holds no letter or digit.
QString clean_text(const QString& text);
// Text in an unknown 8-bit encoding: UTF-8 when it is valid UTF-8, else Latin-1.
QString guess_text(const QByteArray& bytes);
// A local date and time from its parts; 0 when they name no real moment.
int64_t local_seconds(int year, int month, int day, int hour, int minute, int second);

void read_tiff(content_reader_i& file, uint64_t base, content_meta_s& meta);  // EXIF in TIFF form
void read_jpeg(content_reader_i& file, content_meta_s& meta);
void read_id3(content_reader_i& file, content_meta_s& meta);        // MP3: ID3v2, else ID3v1
void read_flac(content_reader_i& file, content_meta_s& meta);       // Vorbis comment block
void read_ogg(content_reader_i& file, content_meta_s& meta);        // Vorbis or Opus comment packet
void read_iso_media(content_reader_i& file, content_meta_s& meta);  // MP4, MOV, M4A, 3GP, HEIC
void read_pdf(content_reader_i& file, content_meta_s& meta);
void read_zip_document(content_reader_i& file, content_meta_s& meta);  // Office Open XML, OpenDocument
void read_mail(content_reader_i& file, content_meta_s& meta);

}  // namespace content
