#include "engines/raw/scan_file.h"

#include <QFile>
#include <QtEndian>
#include <cstring>

#include "engines/raw/volume_identity.h"
#include "platform/whole_file.h"

namespace scan_file {
namespace {

// 32 million records: far more than any disk yields, and a bound on what a crafted file can make
// this process allocate.
constexpr qint64 max_body = qint64{1} << 30;
// Records are read in pieces of this many, so loading needs no second copy of the file.
constexpr qint64 chunk_records = 2048;

// The block behind the path's NUL: magic, flags, volume size, head checksum, position, and a
// checksum of those 32 bytes so stray bytes there are not taken for it.
constexpr char info_magic[4] = {'T', 'v', 'S', 'c'};
constexpr uint32_t flag_finished = 1;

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

void write_info(const scan_file_info_s& info, char* out) {
  std::memcpy(out, info_magic, 4);
  qToLittleEndian<quint32>(info.finished ? flag_finished : 0, out + 4);
  qToLittleEndian<quint64>(info.volume_size, out + 8);
  qToLittleEndian<quint64>(info.head_checksum, out + 16);
  qToLittleEndian<quint64>(info.position, out + 24);
  qToLittleEndian<quint32>(static_cast<quint32>(fnv1a64(out, 32)), out + 32);
}

// The block at `in` (info_size bytes): absent, or read into *info. False when it is there but
// damaged or says something impossible.
bool read_info(const char* in, scan_file_info_s* info, QString* reason) {
  if (std::memcmp(in, info_magic, 4) != 0) return true;  // a file from before the block existed
  if (qFromLittleEndian<quint32>(in + 32) != static_cast<quint32>(fnv1a64(in, 32)))
    return *reason = QStringLiteral("its volume data is damaged"), false;
  info->has_info = true;
  info->finished = (qFromLittleEndian<quint32>(in + 4) & flag_finished) != 0;
  info->volume_size = qFromLittleEndian<quint64>(in + 8);
  info->head_checksum = qFromLittleEndian<quint64>(in + 16);
  info->position = qFromLittleEndian<quint64>(in + 24);
  if (info->position > info->volume_size || (!info->finished && info->position % 512 != 0))
    return *reason = QStringLiteral("its scan position lies outside the volume"), false;
  return true;
}

bool check_record(const raw_record_s& r, const scan_file_info_s& info, QString* reason) {
  if (r.size == 0) return *reason = QStringLiteral("record %1 has size 0").arg(r.number), false;
  if (info.has_info && r.offset >= info.volume_size)
    return *reason = QStringLiteral("record %1 starts at byte %2, past the end of the volume (%3 bytes)")
                         .arg(r.number)
                         .arg(r.offset)
                         .arg(info.volume_size),
           false;
  return true;
}

bool fail(QString* reason, const QString& text) {
  if (reason) *reason = text;
  return false;
}

}  // namespace

QByteArray extension_of(const raw_record_s& record) {
  return QByteArray(record.extension, static_cast<int>(strnlen(record.extension, 7)));
}

QString printable(const QByteArray& text) {
  QString out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += b >= 0x20 && b < 0x7f ? QString(QChar(b)) : QString::asprintf("\\x%02x", b);
  }
  return out;
}

int save(const QByteArray& path, const QByteArray& device, const scan_file_info_s& info,
         const std::vector<raw_record_s>& records, QString* reason) {
  if (records.empty()) return fail(reason, QStringLiteral("no files were found")), -1;
  const qint64 longest = info.has_info ? max_device_path : header_size - 1;
  if (device.size() > longest || device.contains('\0'))
    return fail(reason, QStringLiteral("the device path is longer than %1 bytes").arg(longest)), -1;
  platform::whole_file file(path.toStdString());
  int error = file.open();
  QByteArray header(header_size, '\0');
  std::memcpy(header.data(), device.constData(), static_cast<size_t>(device.size()));
  if (info.has_info) write_info(info, header.data() + device.size() + 1);
  if (error == 0) error = file.write(header.constData(), header_size);
  QByteArray chunk;
  for (size_t i = 0; error == 0 && i < records.size(); i += chunk_records) {
    const size_t n = std::min<size_t>(chunk_records, records.size() - i);
    chunk.resize(static_cast<qsizetype>(32 * n));
    for (size_t k = 0; k < n; ++k) to_disk(records[i + k], chunk.data() + 32 * k);
    error = file.write(chunk.constData(), static_cast<size_t>(chunk.size()));
  }
  if (error == 0) error = file.commit();
  return error == 0 ? 0 : (fail(reason, QString::fromStdString(platform::error_text(error))), -1);
}

bool load(const QByteArray& path, contents_s* contents, QString* reason, const header_check& check) {
  QFile file(QFile::decodeName(path));
  if (!file.open(QIODevice::ReadOnly))
    return fail(reason, QStringLiteral("cannot be opened (%1)").arg(file.errorString()));
  const qint64 body = file.size() - header_size;
  if (body < 32 || body % 32 != 0)
    return fail(reason, QStringLiteral("not a scan file (not a header and whole records)"));
  if (body > max_body) return fail(reason, QStringLiteral("more records than any scan makes"));
  const QByteArray header = file.read(header_size);
  if (header.size() != header_size) return fail(reason, QStringLiteral("cannot be read"));
  contents_s loaded;
  loaded.device_path =
      QByteArray(header.constData(), static_cast<int>(strnlen(header.constData(), header_size)));
  if (loaded.device_path.isEmpty()) return fail(reason, QStringLiteral("names no volume"));
  const qint64 info_at = loaded.device_path.size() + 1;
  QString why;
  if (info_at + info_size <= header_size && !read_info(header.constData() + info_at, &loaded.info, &why))
    return fail(reason, why);
  if (check && !check(loaded.device_path, loaded.info, &why)) return fail(reason, why);
  const qint64 count = body / 32;
  loaded.records.reserve(static_cast<size_t>(count));
  for (qint64 i = 0; i < count; i += chunk_records) {
    const qint64 n = std::min(chunk_records, count - i);
    const QByteArray chunk = file.read(32 * n);
    if (chunk.size() != 32 * n) return fail(reason, QStringLiteral("cannot be read"));
    for (qint64 k = 0; k < n; ++k) {
      loaded.records.push_back(from_disk(chunk.constData() + 32 * k, static_cast<uint64_t>(i + k)));
      if (!check_record(loaded.records.back(), loaded.info, &why)) return fail(reason, why);
    }
  }
  *contents = std::move(loaded);
  return true;
}

}  // namespace scan_file
