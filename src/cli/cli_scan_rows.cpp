#include "cli/cli_scan_rows.h"

#include <algorithm>

#include "engines/fat/fat_recovery_c.h"
#include "engines/ntfs/ntfs_recovery_c.h"
#include "engines/raw/raw_recovery_c.h"
#include "engines/raw/scan_file.h"
#include "engines/result_table.h"

namespace {

QString extension_of(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// Name, folders, path and type of a file-system entry; the caller fills in the rest.
template <class Table>
scan_row_s tree_row(const Table& table, uint64_t id, uint64_t root_key, bool directory) {
  scan_row_s row;
  row.id = id;
  row.name = entry_name(table.value(static_cast<typename Table::key_type>(id)));
  row.directory = directory;
  if (collect_entry_names(table, id, root_key, row.folders)) {
    row.path = u'/' + row.folders.join(u'/');
    row.folders.removeLast();
  }
  if (!directory) row.type = extension_of(row.name);
  return row;
}

void add_fat_rows(const fat_recovery_c& engine, QList<scan_row_s>& rows) {
  for (auto it = engine.entries.cbegin(); it != engine.entries.cend(); ++it) {
    if (it.key() == 0) continue;
    const fat_entry_s& e = it.value();
    scan_row_s row = tree_row(engine.entries, it.key(), 0, e.attributes & fat_directory);
    row.size = e.size;
    row.modified = e.modified;
    row.created = e.created;
    row.flags = e.attributes;
    row.deleted = e.attributes & fat_deleted;
    rows << row;
  }
}

// The volume's own metadata records are never a user's files.
void add_ntfs_rows(const ntfs_recovery_c& engine, QList<scan_row_s>& rows) {
  constexpr uint64_t root_record = ntfs_recovery_c::root_record;
  for (auto it = engine.entries.cbegin(); it != engine.entries.cend(); ++it) {
    if (it.key() <= ntfs_recovery_c::last_reserved_record) continue;
    const ntfs_entry_s& e = it.value();
    const uint32_t flags = e.flags();
    scan_row_s row = tree_row(engine.entries, it.key(), root_record, !(flags & ntfs_entry_s::flag_file));
    row.size = e.size();
    row.modified = e.first_time();
    row.created = e.second_time();
    row.flags = flags;
    row.deleted = flags & ntfs_entry_s::flag_deleted;
    rows << row;
  }
}

// Carved files have no names or folders of their own: each is listed under its number in a folder
// named for its type.
void add_raw_rows(const raw_recovery_c& engine, QList<scan_row_s>& rows) {
  for (const raw_record_s& record : engine.records()) {
    scan_row_s row;
    row.id = record.number;
    row.name = raw_recovery_c::listing_name(record);
    row.type = QString::fromLatin1(scan_file::extension_of(record));
    row.folders = {row.type};
    row.path = u'/' + row.type + u'/' + row.name;
    row.size = record.size;
    row.offset = static_cast<int64_t>(record.offset);
    row.deleted = true;
    rows << row;
  }
}

}  // namespace

// One block per engine kind.
QList<scan_row_s> scan_rows(recovery_base_c& engine) {
  QList<scan_row_s> rows;
  if (auto* fat = dynamic_cast<fat_recovery_c*>(&engine)) add_fat_rows(*fat, rows);
  if (auto* ntfs = dynamic_cast<ntfs_recovery_c*>(&engine)) add_ntfs_rows(*ntfs, rows);
  if (auto* raw = dynamic_cast<raw_recovery_c*>(&engine)) add_raw_rows(*raw, rows);
  std::sort(rows.begin(), rows.end(), [](const scan_row_s& a, const scan_row_s& b) {
    return a.path != b.path ? a.path < b.path : a.id < b.id;
  });
  return rows;
}

QJsonObject scan_row_json(const scan_row_s& row) {
  QJsonObject json{{"id", static_cast<qint64>(row.id)},
                   {"name", row.name},
                   {"path", row.path},
                   {"size", static_cast<qint64>(row.size)},
                   {"modified", static_cast<qint64>(row.modified)},
                   {"created", static_cast<qint64>(row.created)},
                   {"flags", static_cast<qint64>(row.flags)},
                   {"deleted", row.deleted},
                   {"directory", row.directory},
                   {"type", row.type}};
  if (row.offset >= 0) json["offset"] = static_cast<qint64>(row.offset);
  return json;
}
