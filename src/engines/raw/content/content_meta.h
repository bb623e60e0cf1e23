#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

class content_reader_i;

// What a file says about itself: the texts and times a carved file is named and dated by.
struct content_meta_s {
  QString title;         // document or song title, e-mail subject
  QString artist;        // of a song
  QString camera;        // "Xiaomi Mi A3": maker and model of the camera that took a picture
  int64_t captured = 0;  // when a picture was taken or a video made, seconds since 1970
  int64_t modified = 0;  // last saved (documents) or sent (e-mail), seconds since 1970
  int64_t created = 0;   // first saved (documents)
  bool empty() const { return title.isEmpty() && artist.isEmpty() && !captured && !modified && !created; }
};

// Reads the metadata of a carved file of type `extension` (the scan's type name: "jpg", "mp3",
// "docx", ...): EXIF of pictures and camera raw files, ID3 and Vorbis tags, MP4 and QuickTime
// movie headers and tags, PDF document information, the core properties of Office and
// OpenDocument files, e-mail headers. Anything missing, unknown or damaged is left empty.
content_meta_s read_content_meta(const QByteArray& extension, content_reader_i& file);
// Whether read_content_meta reads anything from files of this type.
bool has_content_meta(const QByteArray& extension);
