#pragma once
#include <QList>
#include <QStringList>

// A table printed as columns padded to their widest cell: every row is measured first, then the
// rows are printed one at a time, so a long listing need not be kept in memory. On stdout.
class cli_table_c {
 public:
  void measure(const QStringList& cells);
  void print(const QStringList& cells) const;
  // Leaves out a column that holds nothing worth showing (measure and print keep it in the cells).
  void hide(int column) { hidden_ = column; }

 private:
  QList<int> widths_;
  int hidden_ = -1;
};

// A cell as the table shows it: control characters as \xNN, characters that reorder the text
// around them as \uNNNN, so a name from a volume cannot act on the terminal or pose as another.
QString cli_visible_cell(const QString& cell);

// Prints rows as columns padded to their widest cell (the first row is the heading), on stdout.
void cli_print_table(const QList<QStringList>& rows);
