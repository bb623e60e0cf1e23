/*
 * Decides which file rows pass a scan filter, for full rows and for a scan table's rows, through
 * one shared check; the type group comes as a callable so it is worked out only for a row that
 * reaches that check.
 */
#include "results/scan_filter.h"

bool scan_filter_s::empty() const {
  return name.isEmpty() && types.isEmpty() && !min_size && !max_size && !since && !until &&
         conditions.isEmpty();
}

scan_filter_c::scan_filter_c(const scan_filter_s& filter) : filter_(filter), pattern_(filter.name) {}

// The checks of a row with its type group, whichever way the row is kept.
template <class Row, class Group>
bool passes(const scan_filter_s& filter, const name_pattern_c& pattern, const Row& row, Group group,
            QStringView name) {
  // Folder rows fail before any other check.
  if (row.directory) return false;
  if ((filter.min_size && row.size < *filter.min_size) || (filter.max_size && row.size > *filter.max_size))
    return false;
  // With either date bound set, an unknown time (0) fails, though 0 would otherwise satisfy an
  // until bound.
  if ((filter.since || filter.until) && row.modified == 0) return false;
  if ((filter.since && row.modified < *filter.since) || (filter.until && row.modified > *filter.until))
    return false;
  if (!filter.conditions.isEmpty() && !filter.conditions.contains(row.condition)) return false;
  if (!filter.types.isEmpty() && !filter.types.contains(group())) return false;
  return pattern.matches(name);
}

bool scan_filter_c::matches(const scan_row_s& row) const {
  return passes(
      filter_, pattern_, row, [&] { return type_group_of(row.type); }, row.name);
}

filter_result_s scan_filter_c::apply(const QList<scan_row_s>& rows) const {
  filter_result_s result;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (!matches(rows[i])) continue;
    result.files << i;
    // Each passing file marks every folder on its chain, so a folder shows when any file below it
    // passes.
    for (const uint64_t folder : rows[i].folder_ids) result.folders.insert(folder);
  }
  return result;
}

QList<qsizetype> scan_filter_c::apply(const scan_table_c& table) const {
  QList<qsizetype> files;
  for (qsizetype i = 0; i < table.size(); ++i) {
    const scan_table_c::row_s& row = table.row(i);
    if (passes(
            filter_, pattern_, row, [&] { return row.group; }, QStringView(row.name)))
      files << i;
  }
  return files;
}
