#include "engines/raw/scan_file.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstdint>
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

// The block behind the path's NUL: magic, flags, volume size, head checksum, position, (in the
// newer block) the record count, and a checksum of the bytes before it so stray bytes there are
// not taken for it.
constexpr char info_magic[4] = {'T', 'v', 'S', 'c'};
constexpr char names_magic[4] = {'T', 'v', 'S', 'n'};
constexpr qint64 old_info_size = 36;
constexpr uint32_t flag_finished = 1;
// A names entry: index, source, folder count, name bytes, modified, created (24 bytes), then the
// name and each folder behind a 16-bit length.
constexpr qint64 name_entry_size = 24;
constexpr int max_name_bytes = 1024;
constexpr int max_folders = 64;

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

// The newer block with the record count, or (`named` false) the older one without it.
void write_info(const scan_file_info_s& info, bool named, uint64_t record_count, char* out) {
  std::memcpy(out, named ? names_magic : info_magic, 4);
  qToLittleEndian<quint32>(info.finished ? flag_finished : 0, out + 4);
  qToLittleEndian<quint64>(info.volume_size, out + 8);
  qToLittleEndian<quint64>(info.head_checksum, out + 16);
  qToLittleEndian<quint64>(info.position, out + 24);
  if (named) qToLittleEndian<quint64>(record_count, out + 32);
  const int summed = named ? 40 : 32;
  qToLittleEndian<quint32>(static_cast<quint32>(fnv1a64(out, summed)), out + summed);
}

// The block at `in` (`room` bytes, at least old_info_size): absent, or read into *info, with the
// record count of a file that may carry names in *record_count (-1 for older files). False when it
// is there but damaged or says something impossible.
bool read_info(const char* in, qint64 room, scan_file_info_s* info, int64_t* record_count, QString* reason) {
  *record_count = -1;
  const bool named = std::memcmp(in, names_magic, 4) == 0;
  if (!named && std::memcmp(in, info_magic, 4) != 0) return true;  // a file from before the block existed
  if (named && room < info_size) return true;
  const int summed = named ? 40 : 32;
  if (qFromLittleEndian<quint32>(in + summed) != static_cast<quint32>(fnv1a64(in, summed)))
    return *reason = QStringLiteral("its volume data is damaged"), false;
  if (named)
    *record_count = static_cast<int64_t>(std::min<quint64>(qFromLittleEndian<quint64>(in + 32), INT64_MAX));
  info->has_info = true;
  info->finished = (qFromLittleEndian<quint32>(in + 4) & flag_finished) != 0;
  info->volume_size = qFromLittleEndian<quint64>(in + 8);
  info->head_checksum = qFromLittleEndian<quint64>(in + 16);
  info->position = qFromLittleEndian<quint64>(in + 24);
  if (info->position > info->volume_size || (!info->finished && info->position % 512 != 0))
    return *reason = QStringLiteral("its scan position lies outside the volume"), false;
  return true;
}

// A scan finds files in the order of their first bytes, each inside the volume; a record that
// repeats or goes back before the one before it, or reaches past the volume's end, was not written
// by a scan. Holding records to that bounds what a crafted file can make a resume hold in memory
// and write out by the size of the volume.
bool check_record(const raw_record_s& r, const raw_record_s* before, const scan_file_info_s& info,
                  QString* reason) {
  if (r.size == 0) return *reason = QStringLiteral("record %1 has size 0").arg(r.number), false;
  if (info.has_info && r.offset >= info.volume_size)
    return *reason = QStringLiteral("record %1 starts at byte %2, past the end of the volume (%3 bytes)")
                         .arg(r.number)
                         .arg(r.offset)
                         .arg(info.volume_size),
           false;
  if (info.has_info && r.size > info.volume_size - r.offset)
    return *reason = QStringLiteral(
                         "record %1 (%2 bytes from byte %3) reaches past the end of the volume "
                         "(%4 bytes)")
                         .arg(r.number)
                         .arg(r.size)
                         .arg(r.offset)
                         .arg(info.volume_size),
           false;
  if (before && r.offset <= before->offset)
    return *reason = QStringLiteral(
                         "record %1 starts at byte %2, not after record %3 (byte %4): its "
                         "records repeat or are out of order")
                         .arg(r.number)
                         .arg(r.offset)
                         .arg(before->number)
                         .arg(before->offset),
           false;
  return true;
}

// The most bytes one names entry takes: its fixed part, then the name and each folder behind its
// length. A names block longer than this for each record names something twice or is not one.
constexpr qint64 max_name_entry = name_entry_size + (1 + max_folders) * (2 + max_name_bytes);

bool fail(QString* reason, const QString& text) {
  if (reason) *reason = text;
  return false;
}

void put_text(QByteArray& out, const QString& text) {
  const QByteArray bytes = text.toUtf8().left(max_name_bytes);
  char length[2];
  qToLittleEndian<quint16>(static_cast<quint16>(bytes.size()), length);
  out.append(length, 2).append(bytes);
}

QByteArray names_block(const QHash<uint32_t, carved_name_s>& names, size_t record_count) {
  QByteArray out;
  for (auto it = names.constBegin(); it != names.constEnd(); ++it) {
    if (it.key() >= record_count || it->name.isEmpty()) continue;
    char entry[name_entry_size];
    qToLittleEndian<quint32>(it.key(), entry);
    entry[4] = static_cast<char>(it->source);
    entry[5] = static_cast<char>(std::min<qsizetype>(it->folders.size(), max_folders));
    qToLittleEndian<quint16>(0, entry + 6);
    qToLittleEndian<qint64>(it->modified, entry + 8);
    qToLittleEndian<qint64>(it->created, entry + 16);
    out.append(entry, name_entry_size);
    put_text(out, it->name);
    for (qsizetype f = 0; f < it->folders.size() && f < max_folders; ++f) put_text(out, it->folders[f]);
  }
  if (out.size() % 32) out.append(32 - out.size() % 32, '\0');
  return out;
}

// A name part from a file made safe: no separator, NUL or control character, not "." or "..".
QString safe_part(const QByteArray& bytes) {
  QString text = QString::fromUtf8(bytes);
  for (QChar& c : text)
    if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
  if (text == u"." || text == u"..") text = QStringLiteral("_");
  return text;
}

bool take_text(const QByteArray& block, qint64* at, QString* text) {
  if (*at + 2 > block.size()) return false;
  const quint16 length = qFromLittleEndian<quint16>(block.constData() + *at);
  if (length == 0 || length > max_name_bytes || *at + 2 + length > block.size()) return false;
  *text = safe_part(block.mid(*at + 2, length));
  *at += 2 + length;
  return true;
}

// The names behind `count` records; false when an entry does not fit or names no record.
bool read_names(const QByteArray& block, uint64_t count, QHash<uint32_t, carved_name_s>* names,
                QString* reason) {
  qint64 at = 0;
  while (at + name_entry_size <= block.size() && block[at + 4] != 0) {
    const char* e = block.constData() + at;
    const uint32_t index = qFromLittleEndian<quint32>(e);
    const uint8_t source = static_cast<uint8_t>(e[4]), folders = static_cast<uint8_t>(e[5]);
    carved_name_s name;
    name.modified = qFromLittleEndian<qint64>(e + 8);
    name.created = qFromLittleEndian<qint64>(e + 16);
    at += name_entry_size;
    bool ok = index < count && folders <= max_folders &&
              (source == uint8_t(name_source_e::metadata) || source == uint8_t(name_source_e::record)) &&
              take_text(block, &at, &name.name);
    for (int f = 0; ok && f < folders; ++f) {
      QString folder;
      ok = take_text(block, &at, &folder);
      name.folders << folder;
    }
    if (!ok || names->contains(index)) return *reason = QStringLiteral("its list of names is damaged"), false;
    name.source = static_cast<name_source_e>(source);
    names->insert(index, name);
  }
  for (; at < block.size(); ++at)
    if (block[at] != 0) return *reason = QStringLiteral("its list of names is damaged"), false;
  return true;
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
         const std::vector<raw_record_s>& records, QString* reason,
         const QHash<uint32_t, carved_name_s>* names) {
  if (records.empty()) return fail(reason, QStringLiteral("no files were found")), -1;
  const qint64 longest = info.has_info ? max_device_path_unnamed : header_size - 1;
  if (device.size() > longest || device.contains('\0'))
    return fail(reason, QStringLiteral("the device path is longer than %1 bytes").arg(longest)), -1;
  // A device path too long for the newer block leaves the names out, not the scan.
  const bool named = info.has_info && device.size() <= max_device_path;
  platform::whole_file file(path.toStdString());
  int error = file.open();
  QByteArray header(header_size, '\0');
  std::memcpy(header.data(), device.constData(), static_cast<size_t>(device.size()));
  if (info.has_info) write_info(info, named, records.size(), header.data() + device.size() + 1);
  if (error == 0) error = file.write(header.constData(), header_size);
  QByteArray chunk;
  for (size_t i = 0; error == 0 && i < records.size(); i += chunk_records) {
    const size_t n = std::min<size_t>(chunk_records, records.size() - i);
    chunk.resize(static_cast<qsizetype>(32 * n));
    for (size_t k = 0; k < n; ++k) to_disk(records[i + k], chunk.data() + 32 * k);
    error = file.write(chunk.constData(), static_cast<size_t>(chunk.size()));
  }
  // Names need the record count of the volume block to be found again.
  if (error == 0 && names && named) {
    const QByteArray block = names_block(*names, records.size());
    error = file.write(block.constData(), static_cast<size_t>(block.size()));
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
  int64_t record_count = -1;
  if (info_at + old_info_size <= header_size &&
      !read_info(header.constData() + info_at, header_size - info_at, &loaded.info, &record_count, &why))
    return fail(reason, why);
  if (record_count == 0 || record_count > body / 32)
    return fail(reason, QStringLiteral("its record count does not fit its size"));
  if (check && !check(loaded.device_path, loaded.info, &why)) return fail(reason, why);
  const qint64 count = record_count > 0 ? record_count : body / 32;
  loaded.records.reserve(static_cast<size_t>(count));
  for (qint64 i = 0; i < count; i += chunk_records) {
    const qint64 n = std::min(chunk_records, count - i);
    const QByteArray chunk = file.read(32 * n);
    if (chunk.size() != 32 * n) return fail(reason, QStringLiteral("cannot be read"));
    for (qint64 k = 0; k < n; ++k) {
      loaded.records.push_back(from_disk(chunk.constData() + 32 * k, static_cast<uint64_t>(i + k)));
      const auto& records = loaded.records;
      if (!check_record(records.back(), records.size() > 1 ? &records[records.size() - 2] : nullptr,
                        loaded.info, &why))
        return fail(reason, why);
    }
  }
  if (body - 32 * count > count * max_name_entry + 31)
    return fail(reason, QStringLiteral("its list of names is larger than %1 records can have").arg(count));
  if (count < body / 32 &&
      !read_names(file.read(body - 32 * count), static_cast<uint64_t>(count), &loaded.names, &why))
    return fail(reason, why);
  *contents = std::move(loaded);
  return true;
}

}  // namespace scan_file
