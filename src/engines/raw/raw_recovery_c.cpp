#include "engines/raw/raw_recovery_c.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>

#include "engines/engine_factory.h"
#include "engines/raw/carved_reader_c.h"
#include "engines/raw/content/content_meta.h"
#include "engines/raw/content/content_name.h"
#include "engines/raw/volume_identity.h"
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
void raw_recovery_c::set_progress(double progress) {
  shared(context_.progress).store(progress, std::memory_order_relaxed);
}
void raw_recovery_c::set_state(int32_t state) {
  shared(context_.state).store(state, std::memory_order_relaxed);
}
int32_t raw_recovery_c::get_state() { return shared(context_.state).load(std::memory_order_relaxed); }
int32_t raw_recovery_c::get_pause() { return shared(context_.pause).load(std::memory_order_relaxed); }
void raw_recovery_c::set_pause(int32_t pause) {
  shared(context_.pause).store(pause, std::memory_order_relaxed);
}

void raw_recovery_c::reset() {
  clear_failure();
  set_progress(0.0);
  set_pause(0);
  set_state(0);
  context_.user = nullptr;
  context_.callback = nullptr;
  records_.clear();
  type_index_.clear();
  names_.clear();
  taken_names_.clear();
  info_ = {};
  continue_ = false;
  read_bytes_.store(0, std::memory_order_relaxed);
  found_count_.store(0, std::memory_order_relaxed);
}

// A fresh scan starts from nothing; a continued one keeps the loaded records and goes on from
// the loaded position, on the same volume only.
void raw_recovery_c::run() {
  const bool go_on = std::exchange(continue_, false);
  clear_failure();
  set_progress(0.0);
  set_pause(0);
  set_state(0);
  autosave_error_.clear();
  volume_identity_s identity;
  QString why;
  if (!read_volume_identity(device_path_, &identity, &why))
    return set_failure(QStringLiteral("the volume %1 %2").arg(device_path_, why));
  if (go_on && !check_volume(&why)) return set_failure(QStringLiteral("cannot continue: %1").arg(why));
  if (!go_on) {
    records_.clear();
    type_index_.clear();
    names_.clear();
    taken_names_.clear();
  }
  collect_record_names();
  const uint64_t start = go_on ? info_.position : 0;
  info_ = {true, identity.size, identity.head_checksum, start, false};
  read_bytes_.store(start, std::memory_order_relaxed);
  found_count_.store(records_.size(), std::memory_order_relaxed);
  context_.user = this;
  context_.callback = &raw_recovery_c::found;
  last_save_ = std::chrono::steady_clock::now();
  const std::unique_ptr<sc_device_s, void (*)(sc_handle)> content(
      sc_open(device_path_.toLocal8Bit().constData()), sc_close);
  content_device_ = content.get();
  const int scanned =
      get_state() != 0
          ? 0
          : sc_scan_from(&context_, device_path_.toLocal8Bit().constData(), static_cast<uint32_t>(start),
                         static_cast<uint32_t>(start >> 32), &raw_recovery_c::reached);
  content_device_ = nullptr;
  record_names_.clear();
  if (scanned == -1)
    return set_failure(QStringLiteral("the volume %1 cannot be opened for reading").arg(device_path_));
  if (scanned != 0)
    set_failure(QStringLiteral("the volume %1 could not be read past byte %2 (was it unplugged?); what was "
                               "found before is listed")
                    .arg(device_path_)
                    .arg(info_.position));
  info_.finished = info_.position >= info_.volume_size;
  autosave(true);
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
  self->name_record(record);
  self->found_count_.store(self->records_.size(), std::memory_order_relaxed);
  if (self->found_visitor_) self->found_visitor_(self->row_of(record));
}

void raw_recovery_c::reached(void* user, uint32_t position_low, uint32_t position_high) {
  auto* self = static_cast<raw_recovery_c*>(user);
  self->info_.position = uint64_t{position_high} << 32 | position_low;
  self->read_bytes_.store(self->info_.position, std::memory_order_relaxed);
  self->autosave(false);
}

// Runs on the scan thread between two finds, so the file always holds exactly the records found
// before the position it names.
void raw_recovery_c::autosave(bool force) {
  if (autosave_path_.isEmpty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && (now - last_save_ < autosave_interval_ || records_.empty())) return;
  last_save_ = now;
  QString why;
  if (scan_file::save(autosave_path_, device_path_.toLocal8Bit(), info_, records_, &why, &names_) != 0)
    autosave_error_ = why;
  else
    autosave_error_.clear();
}

void raw_recovery_c::set_autosave(const QByteArray& path, int interval_seconds) {
  autosave_path_ = path;
  autosave_interval_ = std::chrono::seconds(std::max(1, interval_seconds));
}

// Records are grouped under their stored (at most 7-character) extension, so a scan and a reload
// of its scan file group alike.
void raw_recovery_c::add_record(const raw_record_s& record) {
  records_.push_back(record);
  type_index_[scan_file::extension_of(record).toStdString()].push_back(static_cast<uint32_t>(record.number));
}

QString raw_recovery_c::listing_name(const raw_record_s& record) {
  return QString::asprintf("%08llu.%s", static_cast<unsigned long long>(record.number),
                           scan_file::extension_of(record).constData());
}

// Reads whole sectors from the boundary at or below the piece's offset and writes the piece's
// bytes, from its offset on. False with the reason on a read or write error; at the end of the
// volume it stops short (outcome->bytes tells how far it got).
bool raw_recovery_c::copy_piece(sc_handle device, uint64_t offset, uint64_t length, int fd,
                                write_outcome_s* outcome) {
  const uint64_t start = offset & ~uint64_t{511};
  uint64_t skip = offset - start;
  if (sc_seek(device, static_cast<uint32_t>(start), static_cast<uint32_t>(start >> 32), 0) < 0)
    return outcome->reason = QStringLiteral("the volume cannot be read at byte %1").arg(start), false;
  std::vector<char> buffer(copy_chunk);
  uint64_t remaining = length;
  while (remaining > 0) {
    const int n = sc_read(device, buffer.data(), copy_chunk);
    if (n < 0) return outcome->reason = QStringLiteral("read error on the source volume"), false;
    if (n == 0) break;  // the end of the volume
    const uint64_t used = std::min<uint64_t>(skip, static_cast<uint64_t>(n));
    skip -= used;
    const uint64_t take = std::min<uint64_t>(static_cast<uint64_t>(n) - used, remaining);
    if (!put_block(fd, buffer.data() + used, take, outcome)) return false;
    remaining -= take;
  }
  return true;
}

// The signature library works out where the record's bytes lie (a file split around other data
// is joined from its pieces) and whether they pass the file's own checks: a file that fails them
// is written from its offset and marked damaged with the reason. A record reaching past the end of
// the volume is written up to the end and marked; one starting past the end writes nothing.
int32_t raw_recovery_c::write_data(uint64_t id, int fd, write_outcome_s* outcome) {
  if (isRunning()) return outcome->reason = QStringLiteral("the scan is still running"), -1;
  const uint32_t index = static_cast<uint32_t>(id);
  if (index >= records_.size()) return outcome->reason = QStringLiteral("no such item"), -1;
  const raw_record_s record = records_[index];
  std::unique_ptr<sc_device_s, void (*)(sc_handle)> device(sc_open(device_path_.toLocal8Bit().constData()),
                                                           sc_close);
  if (!device)
    return outcome->reason = QStringLiteral("the volume %1 cannot be opened").arg(device_path_), -1;
  sc_layout_s layout{};
  if (sc_layout(device.get(), scan_file::extension_of(record).constData(), record.offset, record.size,
                &layout) != 0)
    return outcome->reason = QStringLiteral("the record is not valid"), -1;
  for (uint32_t i = 0; i < layout.pieces; ++i) {
    const uint64_t before = outcome->bytes;
    if (!copy_piece(device.get(), layout.piece_offset[i], layout.piece_length[i], fd, outcome)) return -1;
    if (outcome->bytes - before < layout.piece_length[i]) break;  // the end of the volume
  }
  if (layout.damaged)
    outcome->damage = QStringLiteral("its content fails its own check from byte %1 on: %2")
                          .arg(layout.damaged_at)
                          .arg(QString::fromUtf8(layout.reason));
  if (outcome->bytes == record.size) return 0;
  if (outcome->bytes == 0)
    return outcome->reason = QStringLiteral("it starts past the end of the volume"), -1;
  outcome->truncated = true;
  outcome->note =
      QStringLiteral("the volume ends after %1 of its %2 bytes").arg(outcome->bytes).arg(record.size);
  return 0;
}

scan_row_s raw_recovery_c::row_of(const raw_record_s& record) const {
  scan_row_s row;
  row.id = record.number;
  row.name = listing_name(record);
  row.type = QString::fromLatin1(scan_file::extension_of(record));
  row.folders = {row.type};
  row.name_source = name_source_e::number;
  if (const auto named = names_.constFind(static_cast<uint32_t>(record.number)); named != names_.constEnd()) {
    row.name = named->name;
    row.folders += named->folders;
    row.name_source = named->source;
    row.modified = named->modified;
    row.created = named->created;
  }
  row.path = u'/' + row.folders.join(u'/') + u'/' + row.name;
  row.size = record.size;
  row.offset = static_cast<int64_t>(record.offset);
  row.deleted = true;
  return row;
}

// The volume's own file system is scanned by its engine first; every file it sees, live or
// deleted, names what is carved from where its data starts. Where several name one place, a
// live file's name wins over a deleted one's (the data there is the live file's), then the
// later-written one's.
void raw_recovery_c::collect_record_names() {
  record_names_.clear();
  const engine_kind_e kind = engine_kind_for(volume_.file_system, false);
  std::unique_ptr<recovery_base_c> engine = kind == engine_kind_e::none ? nullptr : make_engine(kind);
  std::unordered_map<uint64_t, start_entry_s> starts;
  const auto better = [](const start_entry_s& a, const start_entry_s& b) {
    return a.deleted != b.deleted ? !a.deleted : a.modified > b.modified;
  };
  if (!engine || !engine->set_start_visitor([&](const start_entry_s& s) {
        if (s.size == 0 || s.name.isEmpty()) return;
        const auto [it, added] = starts.try_emplace(s.first_byte, s);
        if (!added && better(s, it->second)) it->second = s;
      }))
    return;
  engine->reset();
  engine->set_volume(volume_);
  engine->start();
  // Pause and stop reach the file-system scan as they would the carving.
  while (!engine->wait(100)) {
    engine->set_pause(get_pause());
    if (get_state() != 0) engine->set_state(get_state());
  }
  QList<scan_row_s> rows;
  engine->list_rows(rows);
  QHash<uint64_t, QStringList> folders;
  for (const scan_row_s& row : rows)
    if (row.directory && !row.path.isEmpty()) folders.insert(row.id, row.folders + QStringList{row.name});
  for (const auto& [first_byte, s] : starts)
    record_names_[first_byte] = {s.name, folders.value(s.parent), name_source_e::record, s.modified,
                                 s.created};
}

void raw_recovery_c::name_record(const raw_record_s& record) {
  const QByteArray extension = scan_file::extension_of(record);
  const auto known = record_names_.find(record.offset);
  const bool recorded = known != record_names_.end();
  // A record's name wins; its dates too, unless it has none.
  content_meta_s meta;
  if (content_device_ && has_content_meta(extension) && (!recorded || !known->second.modified)) {
    carved_reader_c reader(content_device_, record.offset, record.size);
    meta = read_content_meta(extension, reader);
  }
  carved_name_s named;
  if (recorded) {
    named = known->second;
    if (!named.modified) named.modified = content_date(meta);
  } else if (const QString name = content_name(meta); !name.isEmpty()) {
    named = {name + u'.' + QString::fromLatin1(extension),
             {},
             name_source_e::metadata,
             content_date(meta),
             meta.created};
  } else {
    return;
  }
  named.name = claim_name(record, named);
  names_.insert(static_cast<uint32_t>(record.number), named);
}

// A second file of one name gets " (2)", " (3)", ...; one named by its metadata keeps its number
// instead, so two pictures taken in the same second read "... 00000012.jpg".
QString raw_recovery_c::claim_name(const raw_record_s& record, const carved_name_s& named) {
  const QString folder =
      QString::fromLatin1(scan_file::extension_of(record)) + u'/' + named.folders.join(u'/') + u'/';
  const auto key = [&](const QString& n) { return (folder + n).toCaseFolded(); };
  const QString& name = named.name;
  QString chosen = name;
  if (taken_names_.contains(key(chosen)) && named.source == name_source_e::metadata)
    chosen =
        name_with_suffix(name, QString::asprintf(" %08llu", static_cast<unsigned long long>(record.number)));
  for (int n = 2; taken_names_.contains(key(chosen)); ++n)
    chosen = name_with_suffix(name, QStringLiteral(" (%1)").arg(n));
  taken_names_.insert(key(chosen));
  return chosen;
}

void raw_recovery_c::index_names() {
  taken_names_.clear();
  for (auto it = names_.constBegin(); it != names_.constEnd(); ++it) {
    if (it.key() >= records_.size()) continue;
    const QString folder = QString::fromLatin1(scan_file::extension_of(records_[it.key()])) + u'/' +
                           it->folders.join(u'/') + u'/';
    taken_names_.insert((folder + it->name).toCaseFolded());
  }
}

void raw_recovery_c::list_rows(QList<scan_row_s>& rows) const {
  for (const raw_record_s& record : records_) rows << row_of(record);
}

bool raw_recovery_c::for_each_row(const row_visitor& visit) const {
  for (const raw_record_s& record : records_) visit(row_of(record));
  return true;
}

int32_t raw_recovery_c::save_result(const QByteArray& path) {
  return scan_file::save(path, device_path_.toLocal8Bit(), info_, records_, nullptr, &names_);
}

QString raw_recovery_c::load_result(const QByteArray& path, const scan_file::header_check& check) {
  scan_file::contents_s loaded;
  if (!scan_file::load(path, &loaded, &load_error_, check)) return QString();
  load_error_.clear();
  device_path_ = QString::fromLocal8Bit(loaded.device_path);  // as saved: an image path may be UTF-8
  info_ = loaded.info;
  continue_ = false;
  records_ = std::move(loaded.records);
  names_ = std::move(loaded.names);
  index_records();
  index_names();
  return device_path_;
}

void raw_recovery_c::index_records() {
  // Each type's list is sized before it is filled, so the index holds 4 bytes per record.
  std::map<std::string, size_t> counts;
  for (const raw_record_s& r : records_) ++counts[scan_file::extension_of(r).toStdString()];
  type_index_.clear();
  for (const auto& [ext, n] : counts) type_index_[ext].reserve(n);
  for (const raw_record_s& r : records_)
    type_index_[scan_file::extension_of(r).toStdString()].push_back(static_cast<uint32_t>(r.number));
  read_bytes_.store(info_.position, std::memory_order_relaxed);
  found_count_.store(records_.size(), std::memory_order_relaxed);
}

void raw_recovery_c::set_continue(bool go_on) {
  continue_ = go_on;
  if (go_on) drop_records_from(info_.position);
}

void raw_recovery_c::drop_records_from(uint64_t position) {
  // The scan goes on from `position` and finds again what starts there or later.
  const auto past = std::remove_if(records_.begin(), records_.end(),
                                   [position](const raw_record_s& r) { return r.offset >= position; });
  if (past == records_.end()) return;
  records_.erase(past, records_.end());
  QHash<uint32_t, carved_name_s> names;
  for (size_t i = 0; i < records_.size(); ++i) {
    if (const auto named = names_.constFind(static_cast<uint32_t>(records_[i].number));
        named != names_.constEnd())
      names.insert(static_cast<uint32_t>(i), *named);
    records_[i].number = i;
  }
  names_ = std::move(names);
  index_records();
  index_names();
}

bool raw_recovery_c::check_volume(QString* reason) const {
  volume_identity_s now;
  if (!read_volume_identity(device_path_, &now, reason)) return false;
  if (!now.volume_like) return *reason = QStringLiteral("it is neither a volume nor a disk image"), false;
  if (info_.has_info && now.size != info_.volume_size)
    return *reason = QStringLiteral("it holds %1 bytes, but the scan was made on %2 bytes")
                         .arg(now.size)
                         .arg(info_.volume_size),
           false;
  if (info_.has_info && now.head_checksum != info_.head_checksum)
    return *reason = QStringLiteral("its first sectors changed since the scan"), false;
  for (const raw_record_s& r : records_)
    if (r.offset >= now.size)
      return *reason = QStringLiteral("record %1 starts past its end (byte %2 of %3)")
                           .arg(r.number)
                           .arg(r.offset)
                           .arg(now.size),
             false;
  return true;
}
