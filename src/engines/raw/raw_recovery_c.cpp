#include "engines/raw/raw_recovery_c.h"

#include <atomic>
#include <cstring>
#include <memory>

#include "engines/raw/scan_file.h"
#include "platform/output_dir.h"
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
  set_read_source(volume.device_name);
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
  clear_failure();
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
  if (sc_scan(&context_, device_path_.toLocal8Bit().constData()) != 0)
    set_failure(QStringLiteral("the volume %1 cannot be opened for reading").arg(device_path_));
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
// bytes, from its offset on. A record reaching past the end of the volume is written up to the
// end and marked; one starting past the end writes nothing.
int32_t raw_recovery_c::write_data(uint64_t id, int fd, write_outcome_s* outcome) {
  if (isRunning()) return outcome->reason = QStringLiteral("the scan is still running"), -1;
  const uint32_t index = static_cast<uint32_t>(id);
  if (index >= records_.size()) return outcome->reason = QStringLiteral("no such item"), -1;
  const raw_record_s record = records_[index];
  const uint64_t start = record.offset & ~uint64_t{511};
  uint64_t skip = record.offset - start;
  std::unique_ptr<sc_device_s, void (*)(sc_handle)> device(sc_open(device_path_.toLocal8Bit().constData()), sc_close);
  if (!device) return outcome->reason = QStringLiteral("the volume %1 cannot be opened").arg(device_path_), -1;
  if (sc_seek(device.get(), static_cast<uint32_t>(start), static_cast<uint32_t>(start >> 32), 0) < 0)
    return outcome->reason = QStringLiteral("the volume cannot be read at byte %1").arg(start), -1;
  std::vector<char> buffer(copy_chunk);
  uint64_t remaining = record.size;
  while (remaining > 0) {
    const int n = sc_read(device.get(), buffer.data(), copy_chunk);
    if (n < 0) return outcome->reason = QStringLiteral("read error on the source volume"), -1;
    if (n == 0) break;  // the end of the volume
    const uint64_t used = std::min<uint64_t>(skip, static_cast<uint64_t>(n));
    skip -= used;
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n) - used, remaining);
    if (const int error = platform::write_all(fd, buffer.data() + used, take); error != 0)
      return outcome->reason = destination_error_text(error), -1;
    remaining -= take;
    outcome->bytes += take;
  }
  if (remaining == 0) return 0;
  if (outcome->bytes == 0) return outcome->reason = QStringLiteral("it starts past the end of the volume"), -1;
  outcome->truncated = true;
  outcome->note = QStringLiteral("the volume ends after %1 of its %2 bytes").arg(outcome->bytes).arg(record.size);
  return 0;
}

void raw_recovery_c::list_rows(QList<scan_row_s>& rows) const {
  for (const raw_record_s& record : records_) {
    scan_row_s row;
    row.id = record.number;
    row.name = listing_name(record);
    row.type = QString::fromLatin1(scan_file::extension_of(record));
    row.folders = {row.type};
    row.path = u'/' + row.type + u'/' + row.name;
    row.size = record.size;
    row.offset = static_cast<int64_t>(record.offset);
    row.deleted = true;
    rows << row;
  }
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
