#include "cli/cli_table.h"

#include "cli/cli_output.h"

void cli_print_table(const QList<QStringList>& rows) {
  QList<int> widths;
  for (const QStringList& row : rows)
    for (int i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths << 0;
      widths[i] = std::max(widths[i], static_cast<int>(row[i].size()));
    }
  for (const QStringList& row : rows) {
    QString line;
    for (int i = 0; i < row.size(); ++i) line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
    cli_print_line(line);
  }
}
