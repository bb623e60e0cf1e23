// The rows of a finished FAT scan, made one at a time from the table in tree order, so listing
// them keeps nothing but the folders above the current one.
#include "engines/fat/fat_recovery_c.h"
#include "engines/result_table.h"

namespace {

// Sizes, dates, flags and condition: what the tree does not give.
void fill_row(const fat_entry_s& e, scan_row_s& row) {
  row.size = e.size;
  row.modified = e.modified;
  row.created = e.created;
  row.accessed = e.accessed;
  row.short_name = QString::fromUtf16(e.short_name);
  row.flags = e.attributes;
  row.deleted = e.attributes & fat_deleted;
  row.condition = e.condition;
}

}  // namespace

void fat_recovery_c::order_rows() { unreached_ = order_tree(entries, 0); }

bool fat_recovery_c::for_each_row(const row_visitor& visit) const {
  for_each_tree_row(
      entries, 0, unreached_, [](uint64_t) { return true; }, fill_row, visit);
  return true;
}

void fat_recovery_c::list_rows(QList<scan_row_s>& rows) const {
  for_each_row([&rows](const scan_row_s& row) { rows << row; });
}
