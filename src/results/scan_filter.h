#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

#include "engines/scan_row.h"
#include "results/name_pattern.h"
#include "results/scan_table.h"
#include "results/type_group.h"

// What the user narrows a scan's files to. Every part left empty lets every file through.
struct scan_filter_s {
  QString name{};                                  // search text, see name_pattern_c
  QSet<type_group_e> types{};                      // the file's extension group is one of these
  std::optional<uint64_t> min_size{}, max_size{};  // bytes, both ends included
  std::optional<int64_t> since{}, until{};         // modification time, seconds since 1970, both included;
                                                   // a file without a known time fails either bound
  QSet<scan_condition_e> conditions{};             // the file's condition is one of these

  bool empty() const;
};

// Which files of a scan pass a filter, and which folders hold them.
struct filter_result_s {
  QList<qsizetype> files;  // positions in the rows, in row order
  QSet<uint64_t> folders;  // ids of every folder with a passing file at any depth below it
};

// A filter made ready for many rows (its name pattern is made once).
class scan_filter_c {
 public:
  explicit scan_filter_c(const scan_filter_s& filter);
  // Whether a file passes; folders never do.
  bool matches(const scan_row_s& row) const;
  // Every file of `rows` that passes, across all folders.
  filter_result_s apply(const QList<scan_row_s>& rows) const;
  // The positions of every file of `table` that passes, in table order.
  QList<qsizetype> apply(const scan_table_c& table) const;

 private:
  scan_filter_s filter_;
  name_pattern_c pattern_;
};
