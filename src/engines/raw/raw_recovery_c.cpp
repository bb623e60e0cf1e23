#include "engines/raw/raw_recovery_c.h"

#include <QFile>
#include <atomic>
#include <cstring>

#include "engines/raw/scan_file.h"
#include "platform/paths.h"

namespace {

constexpr uint32_t copy_chunk = 8192;

template <class T>
std::atomic_ref<T> shared(T& field) {
  return std::atomic_ref<T>(field);
}

}  // namespace

raw_recovery_c::raw_recovery_c(QObject* parent) : recovery_base_c(parent) {}

void raw_recovery_c::load_config() { sc_load_config(platform::find_data_file("Tovadrin.conf").c_str()); }

void raw_recovery_c::set_volume(const volume_item_s& volume) {
  volume_ = volume;
  device_path_ = volume.volume_guid_path;
  if (device_path_.endsWith(u'\\')) device_path_.chop(1);
}

double raw_recovery_c::get_progress() { return shared(context_.progress).load(std::memory_order_relaxed); }
void raw_recovery_c::set_progress(double progress) { shared(context_.progress).store(progress, std::memory_order_relaxed); }
void raw_recovery_c::set_state(int32_t state) { shared(context_.state).store(state, std::memory_order_relaxed); }
int32_t raw_recovery_c::get_state() { return shared(context_.state).load(std::memory_order_relaxed); }
int32_t raw_recovery_c::get_pause() { return shared(context_.pause).load(std::memory_order_relaxed); }
void raw_recovery_c::set_pause(int32_t pause) { shared(context_.pause).store(pause, std::memory_order_relaxed); }

void raw_recovery_c::reset() {
  set_progress(0.0);
  set_pause(0);
  set_state(0);
  context_.user = nullptr;
  context_.callback = nullptr;
  records_.clear();
  type_index_.clear();
}

void raw_recovery_c::run() {
  reset();
  context_.user = this;
  context_.callback = &raw_recovery_c::found;
  sc_scan(&context_, device_path_.toLocal8Bit().constData());
}

void raw_recovery_c::found(void* user, const char* extension, uint32_t offset_low, uint32_t offset_high,
                           uint32_t size_low, uint32_t size_high) {
  auto* self = static_cast<raw_recovery_c*>(user);
  raw_record_s record;
  record.number = self->records_.size();
  record.offset = uint64_t{offset_high} << 32 | offset_low;
  record.size = uint64_t{size_high} << 32 | size_low;
  std::strncpy(record.extension, extension ? extension : "", 7);
  self->add_record(record);
}

// Records are grouped under their stored (at most 7-character) extension, so a scan and a reload
// of its scan file group alike.
void raw_recovery_c::add_record(const raw_record_s& record) {
  records_.push_back(record);
  type_index_[scan_file::extension_of(record).toStdString()].push_back(record.number);
}

QString raw_recovery_c::listing_name(const raw_record_s& record) {
  return QString::asprintf("%08llu.%s", static_cast<unsigned long long>(record.number),
                           scan_file::extension_of(record).constData());
}

// Reads whole sectors from the boundary at or below the record's offset and writes the record's
// bytes, from its offset on, to the destination.
int32_t raw_recovery_c::recover_file(uint64_t id, QString destination) {
  const uint32_t index = static_cast<uint32_t>(id);
  if (index >= records_.size()) return -1;
  const raw_record_s record = records_[index];
  const uint64_t start = record.offset & ~uint64_t{511};
  uint64_t skip = record.offset - start;
  sc_handle device = sc_open(device_path_.toLocal8Bit().constData());
  if (!device) return -1;
  if (sc_seek(device, static_cast<uint32_t>(start), static_cast<uint32_t>(start >> 32), 0) < 0) {
    sc_close(device);
    return -1;
  }
  QFile file(destination);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    sc_close(device);
    return -1;
  }
  std::vector<char> buffer(copy_chunk);
  uint64_t remaining = record.size;
  bool complete = true;
  while (remaining > 0) {
    int n = sc_read(device, buffer.data(), copy_chunk);
    if (n <= 0) {  // the device ended or failed before the file did
      complete = false;
      break;
    }
    uint64_t used = std::min<uint64_t>(skip, static_cast<uint64_t>(n));
    skip -= used;
    uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n) - used, remaining);
    if (file.write(buffer.data() + used, static_cast<qint64>(take)) != static_cast<qint64>(take)) {
      complete = false;
      break;
    }
    remaining -= take;
  }
  file.close();
  sc_close(device);
  return complete && file.error() == QFileDevice::NoError ? 0 : -1;
}

int32_t raw_recovery_c::save_result(const QByteArray& path) {
  return scan_file::save(path, device_path_.toLocal8Bit(), records_);
}

QString raw_recovery_c::load_result(const QByteArray& path) {
  QByteArray stored;
  std::vector<raw_record_s> loaded;
  if (!scan_file::load(path, &stored, &loaded)) return QString();
  device_path_ = QString::fromLocal8Bit(stored);  // as saved: an image path may be UTF-8
  records_.clear();
  type_index_.clear();
  for (const raw_record_s& r : loaded) add_record(r);
  return device_path_;
}
