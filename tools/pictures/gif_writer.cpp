#include "gif_writer.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>

namespace {

// LZW in its simplest valid form: literal codes only, with a clear code before the table would
// need 10-bit codes, so every code is 9 bits wide. Larger than a real encoder, trivially correct.
QByteArray lzw_literals(const QImage& indexed) {
  QByteArray out;
  uint32_t bits = 0;
  int bit_count = 0;
  auto put = [&](int code) {
    bits |= uint32_t(code) << bit_count;
    bit_count += 9;
    while (bit_count >= 8) {
      out.append(char(bits & 0xff));
      bits >>= 8;
      bit_count -= 8;
    }
  };
  const int clear = 256, end = 257;
  int since_clear = 0;
  put(clear);
  for (int y = 0; y < indexed.height(); ++y) {
    const uchar* line = indexed.constScanLine(y);
    for (int x = 0; x < indexed.width(); ++x) {
      if (since_clear == 250) {
        put(clear);
        since_clear = 0;
      }
      put(line[x]);
      ++since_clear;
    }
  }
  put(end);
  if (bit_count > 0) out.append(char(bits & 0xff));
  return out;
}

void put16(QByteArray& out, int value) {
  out.append(char(value & 0xff));
  out.append(char((value >> 8) & 0xff));
}

}  // namespace

bool write_gif(const QString& path, const QList<QImage>& frames, int delay_cs) {
  if (frames.isEmpty()) return false;
  // One palette for all frames: the frames stacked into one picture, reduced to 256 colours.
  const QImage& first = frames.first();
  QImage strip(first.width(), first.height() * int(frames.size()), QImage::Format_RGB32);
  for (qsizetype i = 0; i < frames.size(); ++i) {
    const QImage frame = frames[i].convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < first.height(); ++y) {
      std::copy_n(reinterpret_cast<const QRgb*>(frame.constScanLine(y)), first.width(),
                  reinterpret_cast<QRgb*>(strip.scanLine(int(i) * first.height() + y)));
    }
  }
  QList<QRgb> table = strip.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).colorTable();
  while (table.size() < 256) table.append(qRgb(0, 0, 0));
  table.resize(256);

  QByteArray out("GIF89a");
  put16(out, first.width());
  put16(out, first.height());
  out.append(char(0xf7));  // global table of 256 entries, 8 bits per colour
  out.append(char(0));
  out.append(char(0));
  for (QRgb c : table) {
    out.append(char(qRed(c)));
    out.append(char(qGreen(c)));
    out.append(char(qBlue(c)));
  }
  out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop for ever
  for (const QImage& frame : frames) {
    QImage indexed = frame.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    out.append("\x21\xf9\x04\x00", 4);
    put16(out, delay_cs);
    out.append(char(0));
    out.append(char(0));
    out.append(char(0x2c));
    put16(out, 0);
    put16(out, 0);
    put16(out, indexed.width());
    put16(out, indexed.height());
    out.append(char(0));
    out.append(char(8));  // minimum code size
    QByteArray data = lzw_literals(indexed);
    for (qsizetype at = 0; at < data.size(); at += 255) {
      QByteArray block = data.mid(at, 255);
      out.append(char(block.size()));
      out.append(block);
    }
    out.append(char(0));
  }
  out.append(char(0x3b));
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}
