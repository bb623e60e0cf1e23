/*
 * Gives a finished scan's rows three ways: sorted by path then id, streamed in the engine's own
 * order when it can, and narrowed to the file rows a write should take, where a named folder id
 * brings in every file whose folder_ids contain it.
 */
#include "results/scan_rows.h"

#include <algorithm>

#include "engines/recovery_base_c.h"

QList<scan_row_s> scan_rows(const recovery_base_c& engine) {
  QList<scan_row_s> rows;
  engine.list_rows(rows);
  std::sort(rows.begin(), rows.end(), [](const scan_row_s& a, const scan_row_s& b) {
    return a.path != b.path ? a.path < b.path : a.id < b.id;
  });
  return rows;
}

void for_each_scan_row(const recovery_base_c& engine, const std::function<void(const scan_row_s&)>& visit) {
  if (engine.for_each_row(visit)) return;
  for (const scan_row_s& row : scan_rows(engine)) visit(row);
}

QList<scan_row_s> rows_to_write(const QList<scan_row_s>& rows, const QSet<uint64_t>& ids, bool all,
                                QString* error) {
  // Every named id must appear somewhere in the rows; of those, the directories are kept to match
  // against each file's folder ids.
  QSet<uint64_t> missing = ids, folders;
  for (const scan_row_s& row : rows)
    if (missing.remove(row.id) && row.directory) folders.insert(row.id);
  if (!missing.isEmpty()) {
    *error = QString("no item with id %1 in the scan").arg(*missing.begin());
    return {};
  }
  QList<scan_row_s> chosen;
  for (const scan_row_s& row : rows) {
    if (row.directory) continue;
    const bool below = std::any_of(row.folder_ids.begin(), row.folder_ids.end(),
                                   [&](uint64_t folder) { return folders.contains(folder); });
    if (all || ids.contains(row.id) || below) chosen << row;
  }
  return chosen;
}
