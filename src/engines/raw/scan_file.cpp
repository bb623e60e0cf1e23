#include "engines/raw/scan_file.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

namespace scan_file {
namespace {

// 32 million records: far more than any disk yields, and a bound on what a crafted file can make
// this process allocate.
constexpr qint64 max_body = qint64{1} << 30;

void to_disk(const raw_record_s& r, char* out) {
  qToLittleEndian<quint64>(r.number, out);
  qToLittleEndian<quint64>(r.offset, out + 8);
  qToLittleEndian<quint64>(r.size, out + 16);
  std::memcpy(out + 24, r.extension, 8);
}

// A stored extension becomes part of a file name when the files are written out, so anything but
// letters and digits (a '/', a dot, a control byte in a damaged or crafted file) is replaced.
raw_record_s from_disk(const char* in, uint64_t index) {
  raw_record_s r;
  r.number = index;
  r.offset = qFromLittleEndian<quint64>(in + 8);
  r.size = qFromLittleEndian<quint64>(in + 16);
  for (int i = 0; i < 7 && in[24 + i] != '\0'; ++i) {
    char c = in[24 + i];
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    r.extension[i] = plain ? c : '_';
  }
  return r;
}

}  // namespace

QByteArray extension_of(const raw_record_s& record) {
  return QByteArray(record.extension, static_cast<int>(strnlen(record.extension, 7)));
}

int save(const QByteArray& path, const QByteArray& device_path, const std::vector<raw_record_s>& records) {
  if (records.empty() || device_path.size() > header_size - 1) return -1;
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
  QByteArray data(header_size + 32 * static_cast<qint64>(records.size()), '\0');
  std::memcpy(data.data(), device_path.constData(), static_cast<size_t>(device_path.size()));
  for (size_t i = 0; i < records.size(); ++i) to_disk(records[i], data.data() + header_size + 32 * i);
  bool written = file.write(data) == data.size();
  file.close();
  return written && file.error() == QFileDevice::NoError ? 0 : -1;
}

bool load(const QByteArray& path, QByteArray* device_path, std::vector<raw_record_s>* records) {
  QFile file(QString::fromLocal8Bit(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const qint64 body = file.size() - header_size;
  if (body < 32 || body % 32 != 0 || body > max_body) return false;
  const QByteArray header = file.read(header_size);
  const QByteArray data = file.read(body);
  if (header.size() != header_size || data.size() != body) return false;
  *device_path = QByteArray(header.constData(), static_cast<int>(strnlen(header.constData(), header_size)));
  records->clear();
  records->reserve(static_cast<size_t>(body / 32));
  for (qint64 i = 0; i < body / 32; ++i) records->push_back(from_disk(data.constData() + 32 * i, static_cast<uint64_t>(i)));
  return true;
}

}  // namespace scan_file
