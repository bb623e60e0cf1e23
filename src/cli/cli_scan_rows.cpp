#include "cli/cli_scan_rows.h"

#include <algorithm>

#include "engines/fat/fat_recovery_c.h"
#include "engines/result_table.h"

namespace {

QString extension_of(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

void add_fat_rows(fat_recovery_c& engine, QList<scan_row_s>& rows) {
  for (auto it = engine.entries.cbegin(); it != engine.entries.cend(); ++it) {
    if (it.key() == 0) continue;
    const fat_entry_s& e = it.value();
    scan_row_s row;
    row.id = it.key();
    row.name = entry_name(e);
    if (collect_entry_names(engine.entries, row.id, 0, row.folders)) {
      row.path = u'/' + row.folders.join(u'/');
      row.folders.removeLast();
    }
    row.size = e.size;
    row.modified = e.modified;
    row.created = e.created;
    row.flags = e.attributes;
    row.deleted = e.attributes & fat_deleted;
    row.directory = e.attributes & fat_directory;
    if (!row.directory) row.type = extension_of(row.name);
    rows << row;
  }
}

}  // namespace

// One block per engine kind.
QList<scan_row_s> scan_rows(recovery_base_c& engine) {
  QList<scan_row_s> rows;
  if (auto* fat = dynamic_cast<fat_recovery_c*>(&engine)) add_fat_rows(*fat, rows);
  std::sort(rows.begin(), rows.end(), [](const scan_row_s& a, const scan_row_s& b) {
    return a.path != b.path ? a.path < b.path : a.id < b.id;
  });
  return rows;
}

QJsonObject scan_row_json(const scan_row_s& row) {
  return {{"id", static_cast<qint64>(row.id)},
          {"name", row.name},
          {"path", row.path},
          {"size", static_cast<qint64>(row.size)},
          {"modified", static_cast<qint64>(row.modified)},
          {"created", static_cast<qint64>(row.created)},
          {"flags", static_cast<qint64>(row.flags)},
          {"deleted", row.deleted},
          {"directory", row.directory},
          {"type", row.type}};
}
