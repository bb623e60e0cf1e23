#include "cli/cli_table.h"

#include <algorithm>

#include "cli/cli_output.h"
#include "text/bidi_control.h"

namespace {

bool is_control(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0); }
bool escaped(QChar c) { return is_control(c) || is_bidi_control(c.unicode()); }

}  // namespace

// Names come from the scanned volume: a control character in one (an escape sequence, a newline)
// must not reach the terminal, so each is shown as \xNN; a character that reorders the text around
// it as \uNNNN, as --json escapes it.
QString cli_visible_cell(const QString& cell) {
  if (std::none_of(cell.begin(), cell.end(), escaped)) return cell;
  QString out;
  for (const QChar c : cell)
    out += is_control(c)                  ? QString::asprintf("\\x%02x", c.unicode())
           : is_bidi_control(c.unicode()) ? QString::asprintf("\\u%04x", c.unicode())
                                          : QString(c);
  return out;
}

void cli_table_c::measure(const QStringList& cells) {
  for (int i = 0; i < cells.size(); ++i) {
    if (widths_.size() <= i) widths_ << 0;
    widths_[i] = std::max(widths_[i], static_cast<int>(cli_visible_cell(cells[i]).size()));
  }
}

void cli_table_c::print(const QStringList& cells) const {
  QString line;
  const int last = hidden_ == cells.size() - 1 ? hidden_ - 1 : int(cells.size()) - 1;
  for (int i = 0; i <= last; ++i) {
    if (i == hidden_) continue;
    const QString cell = cli_visible_cell(cells[i]);
    line += i < last ? cell.leftJustified(i < widths_.size() ? widths_[i] + 2 : 0) : cell;
  }
  cli_print_line(line);
}

void cli_print_table(const QList<QStringList>& rows) {
  cli_table_c table;
  for (const QStringList& row : rows) table.measure(row);
  for (const QStringList& row : rows) table.print(row);
}
