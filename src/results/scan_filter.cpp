#include "results/scan_filter.h"

bool scan_filter_s::empty() const {
  return name.isEmpty() && types.isEmpty() && !min_size && !max_size && !since && !until &&
         conditions.isEmpty();
}

scan_filter_c::scan_filter_c(const scan_filter_s& filter) : filter_(filter), pattern_(filter.name) {}

bool scan_filter_c::matches(const scan_row_s& row) const {
  if (row.directory) return false;
  if ((filter_.min_size && row.size < *filter_.min_size) ||
      (filter_.max_size && row.size > *filter_.max_size))
    return false;
  if ((filter_.since || filter_.until) && row.modified == 0) return false;
  if ((filter_.since && row.modified < *filter_.since) || (filter_.until && row.modified > *filter_.until))
    return false;
  if (!filter_.conditions.isEmpty() && !filter_.conditions.contains(row.condition)) return false;
  if (!filter_.types.isEmpty() && !filter_.types.contains(type_group_of(row.type))) return false;
  return pattern_.matches(row.name);
}

filter_result_s scan_filter_c::apply(const QList<scan_row_s>& rows) const {
  filter_result_s result;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    if (!matches(rows[i])) continue;
    result.files << i;
    for (const uint64_t folder : rows[i].folder_ids) result.folders.insert(folder);
  }
  return result;
}
