#include "cli/cli_table.h"

#include "cli/cli_output.h"

namespace {

// Names come from the scanned volume: a control character in one (an escape sequence, a newline)
// must not reach the terminal, so each is shown as \xNN, as --json escapes it.
QString visible(const QString& cell) {
  QString out;
  for (const QChar c : cell) {
    const bool control = c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
    out += control ? QString::asprintf("\\x%02x", c.unicode()) : QString(c);
  }
  return out;
}

}  // namespace

void cli_print_table(const QList<QStringList>& raw_rows) {
  QList<QStringList> rows;
  for (const QStringList& row : raw_rows) {
    QStringList shown;
    for (const QString& cell : row) shown << visible(cell);
    rows << shown;
  }
  QList<int> widths;
  for (const QStringList& row : rows)
    for (int i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths << 0;
      widths[i] = std::max(widths[i], static_cast<int>(row[i].size()));
    }
  for (const QStringList& row : rows) {
    QString line;
    for (int i = 0; i < row.size(); ++i)
      line += i + 1 < row.size() ? row[i].leftJustified(widths[i] + 2) : row[i];
    cli_print_line(line);
  }
}
