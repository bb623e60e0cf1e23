// Feeds arbitrary bytes as a ".sav" scan file to the deep-scan engine. A file that does not load
// (wrong size, a record of size 0 or past the volume its header describes, a damaged volume block)
// changes nothing and says why in plain text; any other loads as records numbered by position
// (and the names a newer file keeps behind them, as safe path parts),
// with safe extensions, grouped by type, that save and load back unchanged. A few records are then
// written out (into the scratch folder) from the input itself standing in as the device, whatever
// their offsets and sizes.
#include <cstdint>
#include <cstring>
#include <string>

#include "devices/volume_item.h"
#include "engines/raw/raw_recovery_c.h"
#include "scratch_dir.h"

namespace {

uint64_t le64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// The engine's callback, as the library calls it, to give the engine a record before the load.
class engine : public raw_recovery_c {
 public:
  void add(const char* ext, uint64_t offset, uint64_t size) {
    found_callback()(this, ext, static_cast<uint32_t>(offset), static_cast<uint32_t>(offset >> 32),
                     static_cast<uint32_t>(size), static_cast<uint32_t>(size >> 32));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray path = QByteArray::fromStdString(fuzz::write_scratch("input.sav", data, size));
  engine e;
  volume_item_s kept;
  kept.volume_guid_path = "/dev/kept";
  e.set_volume(kept);
  e.add("kept", 512, 1);
  const QString device = e.load_result(path);
  const bool whole = size >= 256 + 32 && (size - 256) % 32 == 0;
  if (device.isEmpty()) {
    if (e.records().size() != 1 || e.device_path() != "/dev/kept" || e.load_error().isEmpty())
      __builtin_trap();
    for (const QChar c : e.load_error())
      if (c.unicode() < 0x20 || c.unicode() >= 0x7f) __builtin_trap();
    return 0;
  }
  const auto& records = e.records();
  const auto& info = e.scan_info();
  // A file of the newer block may carry names behind its records.
  const size_t units = (size - 256) / 32;
  if (!whole || device != e.device_path() || records.size() > units ||
      (records.size() < units && !e.scan_info().has_info))
    __builtin_trap();
  for (auto it = e.names().constBegin(); it != e.names().constEnd(); ++it) {
    const QStringList parts = it->folders + QStringList{it->name};
    if (it.key() >= records.size() || it->source == name_source_e::number ||
        it->source == name_source_e::none)
      __builtin_trap();
    for (const QString& part : parts)
      if (part.isEmpty() || part == "." || part == ".." || part.contains(u'/') || part.contains(QChar(0)))
        __builtin_trap();
  }
  if (info.has_info && info.position > info.volume_size) __builtin_trap();
  size_t indexed = 0;
  for (const auto& [ext, numbers] : e.type_index()) {
    for (uint64_t n : numbers) {
      if (n >= records.size() || ext != records[n].extension) __builtin_trap();
    }
    indexed += numbers.size();
  }
  if (indexed != records.size()) __builtin_trap();
  for (size_t i = 0; i < records.size(); ++i) {
    const raw_record_s& r = records[i];
    const uint8_t* stored = data + 256 + 32 * i;
    if (r.number != i || r.offset != le64(stored + 8) || r.size != le64(stored + 16) ||
        r.extension[7] != '\0')
      __builtin_trap();
    if (r.size == 0 || (info.has_info && r.offset >= info.volume_size)) __builtin_trap();
    for (const char* c = r.extension; *c; ++c) {
      if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_'))
        __builtin_trap();
    }
    if (raw_recovery_c::listing_name(r).contains('/')) __builtin_trap();
  }

  // Saved again, the records load back as they are (a device path that no longer fits the header
  // in the local encoding is refused rather than cut).
  const QByteArray again = QByteArray::fromStdString(std::string(fuzz::scratch_dir()) + "/again.sav");
  if (e.save_result(again) == 0) {
    engine reloaded;
    if (reloaded.load_result(again) != e.device_path() || reloaded.records().size() != records.size())
      __builtin_trap();
    const auto& back = reloaded.scan_info();
    if (back.has_info != info.has_info || back.volume_size != info.volume_size ||
        back.position != info.position || back.head_checksum != info.head_checksum ||
        back.finished != info.finished)
      __builtin_trap();
    for (size_t i = 0; i < records.size(); ++i) {
      if (std::memcmp(&reloaded.records()[i], &records[i], sizeof(raw_record_s)) != 0) __builtin_trap();
    }
    const bool names_kept = e.device_path().toLocal8Bit().size() <= scan_file::max_device_path;
    for (auto it = e.names().constBegin(); names_kept && it != e.names().constEnd(); ++it) {
      const carved_name_s back_name = reloaded.names().value(it.key());
      if (back_name.name != it->name || back_name.folders != it->folders ||
          back_name.modified != it->modified)
        __builtin_trap();
    }
  } else if (e.device_path().toLocal8Bit().size() <=
             (info.has_info ? scan_file::max_device_path_unnamed : 255)) {
    __builtin_trap();
  }

  volume_item_s input;
  input.volume_guid_path = QString::fromLocal8Bit(path);
  e.set_volume(input);
  const QString out = QString::fromLocal8Bit(fuzz::scratch_dir()) + QStringLiteral("/out");
  for (uint64_t id = 0; id < records.size() && id < 4; ++id) e.recover_file(id, out);
  return 0;
}
